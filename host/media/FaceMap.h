#pragma once
// Which Linux font stands in for each face name the game asks for: "宋体", "System" and "黑体"
// are WenQuanYi Zen Hei, "楷体_GB2312" is AR PL UKai; any other name is WenQuanYi Zen Hei too.
// Of Zen Hei the Mono face is taken: its Latin letters are half as wide as its Chinese ones, as
// in the game's own fonts, so they fit the half-size cells the renderer gives single bytes.
// fontconfig then finds the file (and the face inside a collection) of that family.

#include <optional>
#include <string>
#include <string_view>

namespace media {

inline constexpr std::string_view kDefaultFamily = "WenQuanYi Zen Hei Mono";
inline constexpr std::string_view kKaiFamily = "AR PL UKai CN";

// The family for a GBK face name.
std::string_view FamilyForFace(std::string_view gbk_face);

struct FontFile
{
    std::string path;
    int index { 0 }; // face inside a collection
};

// The file fontconfig picks for the family (the best match when the family is not installed);
// nullopt when fontconfig knows no font at all.
std::optional<FontFile> FindFontFile(std::string_view family);

} // namespace media
