/*
 * Keeps the given path unchanged when the case-insensitive search finds nothing.
 */
#include "engine/base/AssetPath.h"

#include "platform/Paths.h"

namespace engine {

std::string ResolveAssetPath(std::string_view gbk_path)
{
    return platform::find_ignoring_case(gbk_path).value_or(std::string(gbk_path));
}

} // namespace engine
