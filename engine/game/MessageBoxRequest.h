#pragma once
// The request the engine object builds for one of its drawn message boxes and hands to
// GameBase::BuildMessageBox, which a game may override to draw its own box.

#include <cstdint>
#include <string>

namespace engine {

namespace message_box_flag {
inline constexpr int kStays = 0x1;      // an OK button; the box stays until a button closes it
inline constexpr int kWithCancel = 0x8; // with kStays: a Cancel button as well
} // namespace message_box_flag

struct MessageBoxRequest
{
    static constexpr std::size_t kMaxText = 1023; // bytes, cut on a character boundary

    int flags { 0 };
    std::string text; // GBK rich-text markup
    std::int32_t ok_code { 0 };
    std::int32_t cancel_code { 0 };
    std::int32_t button_target { 0 }; // where the buttons' click events go; 0 = the game
    int width { 0 };
    int height { 0 };
    std::int32_t text_entity { 0 }; // filled in by ShowMessageBox
    std::uint32_t show_time { 0 };  // ms; sets the fade-out speed
};

} // namespace engine
