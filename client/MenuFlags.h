#pragma once
// The flag words of menu items and of popup tracking. They keep their classic values because the
// menu templates store them as they stand.

#include <cstdint>

namespace client {

namespace mf {
constexpr std::uint32_t kString = 0x0;
constexpr std::uint32_t kByCommand = 0x0;
constexpr std::uint32_t kEnabled = 0x0;
constexpr std::uint32_t kUnchecked = 0x0;
constexpr std::uint32_t kGrayed = 0x1;
constexpr std::uint32_t kDisabled = 0x2;
constexpr std::uint32_t kChecked = 0x8;
constexpr std::uint32_t kPopup = 0x10;
constexpr std::uint32_t kEnd = 0x80; // last item of a level, in templates only
constexpr std::uint32_t kOwnerDraw = 0x100;
constexpr std::uint32_t kByPosition = 0x400;
constexpr std::uint32_t kSeparator = 0x800;
// Every flag that says how an item looks or behaves (not how it is addressed).
constexpr std::uint32_t kStateMask = kGrayed | kDisabled | kChecked;
} // namespace mf

namespace tpm {
constexpr std::uint32_t kLeftAlign = 0x0;
constexpr std::uint32_t kTopAlign = 0x0;
constexpr std::uint32_t kRightButton = 0x2;
constexpr std::uint32_t kCenterAlign = 0x4;
constexpr std::uint32_t kRightAlign = 0x8;
constexpr std::uint32_t kVCenterAlign = 0x10;
constexpr std::uint32_t kBottomAlign = 0x20;
constexpr std::uint32_t kReturnCmd = 0x100;
} // namespace tpm

} // namespace client
