/*
 * Answers lookups of bitmap files and palette colours against one loaded ini. A load sets the path
 * and the parsed ini together and clear empties both, so the lookups test the ini alone to learn
 * whether a skin is present. Bitmap lookups send each candidate name through the same check and
 * search below the skin folder; colour lookups pass the ini text to the triple parser.
 */
#include "platform/SkinCatalog.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <array>
#include <charconv>

namespace platform {

namespace {

constexpr std::string_view kBitmapSection = "BitmapResource";
constexpr std::string_view kPaletteSection = "Palette";

} // namespace

bool SkinCatalog::load(const std::string& skin_ini)
{
    // Cleared before any check, so a failed load leaves no skin rather than the previous one.
    clear();
    if (!is_file(skin_ini))
        return false;
    std::optional<IniFile> ini = IniFile::load(skin_ini);
    if (!ini)
        return false;
    m_skin_ini = skin_ini;
    m_ini = std::move(ini);
    return true;
}

std::string SkinCatalog::folder() const
{
    return parent_folder(m_skin_ini);
}

void SkinCatalog::clear()
{
    m_skin_ini.clear();
    m_ini.reset();
}

SkinCatalog::BitmapFile SkinCatalog::find_file(std::string_view gbk_name) const
{
    std::optional<RelativeName> name = RelativeName::from_outside(gbk_name);
    if (!name)
        return { Lookup::Refused, {} };
    std::optional<std::string> file = find_below(folder(), *name);
    if (!file || !is_file(*file))
        return { Lookup::Missing, {} };
    return { Lookup::Found, *file };
}

SkinCatalog::BitmapFile SkinCatalog::bitmap_file(std::string_view name) const
{
    if (!m_ini)
        return { Lookup::NoSkin, {} };
    if (name.empty())
        return { Lookup::Refused, {} };
    BitmapFile named { Lookup::Missing, {} };
    // An absent or empty value leaves `named` at Missing and the search goes on to the plain name,
    // as it does when the value's file is not found.
    if (std::optional<std::string> value = m_ini->find(kBitmapSection, name); value && !value->empty()) {
        named = find_file(*value);
        if (named.lookup == Lookup::Found)
            return named;
    }
    BitmapFile plain = find_file(std::string(name) + ".bmp");
    if (plain.lookup == Lookup::Found)
        return plain;
    // A refused ini value is the finding worth reporting over a plain miss.
    return named.lookup == Lookup::Refused ? named : plain;
}

std::optional<std::uint32_t> SkinCatalog::palette_colour(std::string_view key) const
{
    if (!m_ini)
        return std::nullopt;
    std::optional<std::string> value = m_ini->find(kPaletteSection, key);
    if (!value)
        return std::nullopt;
    return parse_rgb_triple(*value);
}

std::optional<std::uint32_t> parse_rgb_triple(std::string_view text)
{
    std::array<unsigned, 3> channels {};
    std::size_t at = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const char* begin = text.data() + at;
        const char* end = text.data() + text.size();
        // from_chars skips no blanks and takes no sign for an unsigned type, so "-1" fails here,
        // as does a number too large for the type.
        auto [next, error] = std::from_chars(begin, end, channels[i]);
        if (error != std::errc() || next == begin || channels[i] > 255)
            return std::nullopt;
        at = static_cast<std::size_t>(next - text.data());
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at != text.size())
        return std::nullopt;
    // Red goes in the lowest byte: "12 34 56" gives 0x38220C.
    return channels[0] | channels[1] << 8 | channels[2] << 16;
}

} // namespace platform
