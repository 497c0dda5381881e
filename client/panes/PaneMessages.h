#pragma once
// How the private messages between the frame and its panes carry their parameters (the numbers
// are in client/FrameworkSeams.h). Every pane is a platform message target on the GUI thread.
//
// Sent (synchronous, on the GUI thread; the sender keeps what wparam points to):
//   kPaneGameEntered  0x8164  wparam 0, lparam 0: chat view, player list, table view
//   kPaneClearChat    0x816A  chat view
//   kChatAppend       0x81C8  wparam = const char*, NUL-terminated marked-up GBK text
//   kChatInputText    0x81C9  wparam = const char*, NUL-terminated GBK text for the input box
//   kChatFace         0x81CA  wparam = face number
//   kChatLink         0x81CB  wparam = const char*, NUL-terminated GBK address
// Posted (the pane owns the block once it arrives):
//   kPaneGameEntered  0x8164  to the advert pane, data = PaneText with the page's address

#include "client/FrameworkSeams.h"
#include "platform/Messages.h"

#include <string>

namespace client {

// A text that travels with a posted pane message.
struct PaneText final : platform::MessageData
{
    explicit PaneText(std::string value) : text(std::move(value)) {}
    std::string text;
};

// Sends one of the text messages above (append, input text, link) to a pane.
inline platform::LResult SendPaneText(platform::Handle pane, std::uint32_t message, const std::string& text)
{
    return platform::send(pane, message, reinterpret_cast<platform::WParam>(text.c_str())).value;
}

// The text a text message carries; empty for a null pointer.
inline std::string PaneMessageText(const platform::Message& message)
{
    const char* text = reinterpret_cast<const char*>(message.wparam);
    return text ? std::string(text) : std::string();
}

} // namespace client
