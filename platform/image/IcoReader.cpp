/*
 * Turns an icon or cursor file into one decoded picture. The whole directory is read into entries,
 * these are sorted by preference, and they are tried in turn until one decodes. An entry's
 * declared size and depth serve only to rank it: the reader that builds the picture gets just the
 * entry's data and the limits.
 */
#include "platform/image/IcoReader.h"

#include "platform/ByteReader.h"
#include "platform/image/BmpReader.h"
#include "platform/image/PngReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace platform::image {
namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kIcon = 1;
constexpr std::uint16_t kCursor = 2;

// A directory entry, in file order: width (1, 0 = 256), height (1, 0 = 256), colour count (1),
// reserved (1), planes or hot spot x (2), bit count or hot spot y (2), size (4), offset (4).
struct Entry
{
    unsigned width { 0 };
    unsigned height { 0 };
    unsigned bits { 0 };
    std::uint32_t size { 0 };
    std::uint32_t offset { 0 };
    std::size_t order { 0 };
};

Entry read_entry(ByteReader& in, std::uint16_t type, std::size_t order)
{
    Entry e;
    e.order = order;
    const unsigned width = in.u8();
    const unsigned height = in.u8();
    const unsigned colours = in.u8();
    in.skip(3);
    const unsigned bit_count = in.u16();
    e.size = in.u32();
    e.offset = in.u32();
    e.width = width == 0 ? 256 : width;
    e.height = height == 0 ? 256 : height;
    // A cursor keeps its hot spot in this field, so only an icon's value counts as a depth.
    // Otherwise the colour count gives it: 16 colours yield bit_width(15) = 4 bits. With neither,
    // 8 is assumed.
    if (type == kIcon && bit_count != 0)
        e.bits = bit_count;
    else if (colours != 0)
        e.bits = static_cast<unsigned>(std::bit_width(colours - 1u));
    else
        e.bits = 8;
    return e;
}

// Largest first; of equal sizes, most colours first; then directory order.
bool better(const Entry& a, const Entry& b)
{
    const unsigned area_a = a.width * a.height, area_b = b.width * b.height;
    if (area_a != area_b)
        return area_a > area_b;
    if (a.bits != b.bits)
        return a.bits > b.bits;
    // std::sort does not keep equal elements in order, so the directory position settles ties.
    return a.order < b.order;
}

DecodeResult decode_entry(std::span<const std::uint8_t> bytes, const Entry& e, const DecodeLimits& limits)
{
    // The offset is tested first so that the subtraction cannot wrap; adding offset and size
    // instead could overflow 32 bits.
    if (e.offset >= bytes.size() || e.size > bytes.size() - e.offset || e.size == 0)
        return DecodeResult::refusal("icon entry outside the file");
    const auto data = bytes.subspan(e.offset, e.size);
    static constexpr std::uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0)
        return read_png(data, limits);
    return read_icon_dib(data, limits);
}

} // namespace

DecodeResult read_ico(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    ByteReader in(bytes);
    const std::uint16_t reserved = in.u16();
    const std::uint16_t type = in.u16();
    const std::uint16_t count = in.u16();
    if (!in.ok() || reserved != 0 || (type != kIcon && type != kCursor))
        return DecodeResult::refusal("not an icon file");
    if (count == 0)
        return DecodeResult::refusal("icon file without entries");
    // Two entries take 32 bytes after the header, so the file needs at least 38. The ok() check
    // has to come before this, because a size under 6 would make the subtraction wrap.
    if (std::size_t { count } * kEntrySize > bytes.size() - kDirectoryHeaderSize)
        return DecodeResult::refusal("icon directory truncated");
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(read_entry(in, type, i));
    std::sort(entries.begin(), entries.end(), better);
    std::string first_reason;
    for (const auto& entry : entries) {
        auto result = decode_entry(bytes, entry, limits);
        if (result)
            return result;
        // Entries are tried best first, so the reason reported is that of the preferred one.
        if (first_reason.empty())
            first_reason = result.reason;
    }
    return DecodeResult::refusal("no icon entry could be decoded: " + first_reason);
}

} // namespace platform::image
