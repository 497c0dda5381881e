/*
 * Picks a family by exact byte comparison with one name, then has fontconfig turn a family into a
 * file path and a face index. The two steps are independent: the caller feeds the result of the
 * first into the second.
 */
#include "host/media/FaceMap.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace media {

std::string_view FamilyForFace(std::string_view gbk_face)
{
    if (gbk_face == "楷体_GB2312")
        return kKaiFamily;
    return kDefaultFamily; // "宋体", "黑体", "System" and everything else
}

namespace {

struct PatternFree
{
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

} // namespace

std::optional<FontFile> FindFontFile(std::string_view family)
{
    if (!FcInit())
        return std::nullopt;
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return std::nullopt;
    // The string belongs to the match pattern, so it is copied into the FontFile before match is
    // destroyed.
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    return FontFile { reinterpret_cast<const char*>(file), index };
}

} // namespace media
