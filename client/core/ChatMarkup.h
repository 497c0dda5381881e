#pragma once
// The chat markup: GBK text with inline tags in angle brackets that set the colour, size, font,
// styles and link state of the text behind them and insert face pictures. Every line the chat
// shows is written in it, and players' own chat travels in it, so this reads text from outside.
//
// A text is cut at every '<'; the text before the first '<' is a piece of its own. A piece that
// begins with '<' and holds a '>' is a tag (from '<' to the first '>') and the text after it; a
// piece without '>' is plain text, '<' included. Each piece starts from the defaults: nothing
// carries over, so "<>" resets the format.
//
// Attributes are found anywhere in the tag by their two-byte keys; the first occurrence counts:
//   s=  size in twips (atoi), 180 by default, cut to the control's largest size
//   c=  colour as a COLORREF (atoi), 0 by default
//   f=  face name up to the next comma, 宋体 by default; without a comma behind it, empty
//   e=  styles: each of u, b, i, l from the e= to the tag's end; l only while links are allowed
//   z=  face picture number read from at most the next three bytes
// Scans skip the trail byte of every GBK double-byte character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

struct ChatPiece
{
    bool has_tag { false };
    std::string_view tag;  // '<' to '>' inclusive when has_tag
    std::string_view text; // what the piece appends
};

struct ChatFormat
{
    static constexpr int kDefaultSize = 180;     // twips: 9 points
    static constexpr std::size_t kFaceRoom = 32; // a face name keeps at most 31 bytes

    int size { kDefaultSize };
    std::uint32_t colour { 0 };
    std::string face; // GBK
    bool underline { false };
    bool bold { false };
    bool italic { false };
    bool link { false };
    std::optional<int> face_picture; // z=

    bool operator==(const ChatFormat&) const = default;
};

// The pieces of a marked-up text, in order; pieces of zero length are left out.
std::vector<ChatPiece> CutChatMarkup(std::string_view text);

// The format a tag (brackets included) describes, for a control whose largest size is
// `max_size` twips and whose link flag is `links_allowed`.
ChatFormat ParseChatTag(std::string_view tag, int max_size, bool links_allowed);

// The default face name of a tag, 宋体, as GBK.
std::string_view DefaultChatFace();

} // namespace client
