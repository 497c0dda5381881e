/*
 * Holds one process-wide factory that supplies glyph sources on request, with a null result until
 * a factory is installed.
 */
#include "engine/text/GlyphSource.h"

#include <utility>

namespace engine {

namespace {

GlyphSourceFactory& Factory()
{
    static GlyphSourceFactory factory;
    return factory;
}

} // namespace

void SetGlyphSourceFactory(GlyphSourceFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<GlyphSource> MakeGlyphSource()
{
    return Factory() ? Factory()() : nullptr;
}

} // namespace engine
