#pragma once
// The byte layout of the engine's own picture format, ".pps". All numbers are little-endian.
//
// File header (32 bytes), then the palette name (32 bytes, with kNamedPalette) or the palette
// (entry count × 3 bytes red, green, blue, with kOwnPalette), then the frames, each a 20-byte
// frame header and its first and second plane, then with kExtras one 32-bit value (upper 16 bits
// the first extra value, lower 16 bits the second).

#include <cstdint>
#include <span>

namespace engine::pps {

// File header offsets.
inline constexpr std::size_t kMagic = 0;         // "pps"
inline constexpr std::size_t kMethod = 3;        // u8
inline constexpr std::size_t kFlags = 4;         // u32, copied to the picture's flags
inline constexpr std::size_t kFrameCount = 8;    // u16
inline constexpr std::size_t kWidth = 10;        // u16
inline constexpr std::size_t kHeight = 12;       // u16, of one frame
inline constexpr std::size_t kTransparent = 16;  // u32, transparent palette index
inline constexpr std::size_t kDecodedSize = 20;  // u32, all frames
inline constexpr std::size_t kPaletteCount = 28; // u16
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kPaletteNameSize = 32;

// Frame header offsets.
inline constexpr std::size_t kFrameFlags = 0;        // u16
inline constexpr std::size_t kFrameDuration = 4;     // u32, ms
inline constexpr std::size_t kFrameCodedFirst = 8;   // u32, coded size A of the first plane
inline constexpr std::size_t kFrameCodedSecond = 12; // u32, coded size B of the second plane
inline constexpr std::size_t kFrameDecodedSize = 16; // u32
inline constexpr std::size_t kFrameHeaderSize = 20;

// File flags.
inline constexpr std::uint32_t kTransparentIndex = 0x1;
inline constexpr std::uint32_t kNamedPalette = 0x2;
inline constexpr std::uint32_t kOwnPalette = 0x4;
inline constexpr std::uint32_t kPaletteAlpha = 0x8;
inline constexpr std::uint32_t kDurations = 0x10;
inline constexpr std::uint32_t kExtras = 0x20;

// Frame flags.
inline constexpr std::uint16_t kFrameIndexed = 0x1; // palette indices, one byte per pixel
inline constexpr std::uint16_t kFrameAlphaPlane = 0x4;
inline constexpr std::uint16_t kFrameZlibFirst = 0x20; // method 6: the first plane is zlib data

// Methods.
enum class Method : std::uint8_t
{
    Raw = 1,       // the decoded frame stored as it is
    Undecoded = 2, // frames left undecoded (zero)
    Rle = 3,       // run-length planes
    RleZlib = 4,   // run-length first plane, zlib alpha plane
    Zlib = 5,      // zlib planes
    Mixed = 6,     // first plane zlib with kFrameZlibFirst, else run-length; zlib alpha plane
};

// Stored palette (".quad"): name (32 bytes), entry count (u16), count × 3 bytes.
inline constexpr std::size_t kStoredPaletteHeader = 34;

// The largest decoded picture accepted (bytes of all frames).
inline constexpr std::size_t kMaxDecodedBytes = std::size_t { 1 } << 25;

} // namespace engine::pps
