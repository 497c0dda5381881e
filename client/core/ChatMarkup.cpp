/*
 * Splits GBK chat text at each '<' into pieces and reads the format a tag describes. CutChatMarkup
 * comes first and separates a piece's tag from its text; ParseChatTag then turns such a tag into a
 * ChatFormat. Both step over two-byte characters whole, since a second byte can equal an ASCII
 * letter.
 */
#include "client/core/ChatMarkup.h"

#include "client/core/TextHelpers.h"
#include "platform/Gbk.h"

namespace client {

namespace {

constexpr std::size_t kFaceNumberDigits = 3;

// Where the value of `key` ("s=") begins in the tag, or npos; a key starts only on a character.
std::size_t find_key(std::string_view tag, std::string_view key)
{
    for (std::size_t i = 0; i + key.size() <= tag.size();) {
        if (tag.substr(i, key.size()) == key)
            return i + key.size();
        // Without the double step, a character whose second byte equals 's', followed by '=',
        // would pass for the key "s=".
        i += gbk::is_lead_byte(static_cast<unsigned char>(tag[i])) ? 2 : 1;
    }
    return std::string_view::npos;
}

void read_styles(std::string_view from_key, bool links_allowed, ChatFormat& format)
{
    // Reads to the end of the view it is given, not to a separator; other characters are passed
    // over.
    for (std::size_t i = 0; i < from_key.size();) {
        const unsigned char c = static_cast<unsigned char>(from_key[i]);
        if (gbk::is_lead_byte(c)) {
            i += 2;
            continue;
        }
        switch (c) {
        case 'u':
            format.underline = true;
            break;
        case 'b':
            format.bold = true;
            break;
        case 'i':
            format.italic = true;
            break;
        case 'l':
            // An 'l' has no effect when links are not allowed, and nothing here turns a link off
            // again.
            format.link = format.link || links_allowed;
            break;
        default:
            break;
        }
        ++i;
    }
}

} // namespace

std::string_view DefaultChatFace()
{
    return "宋体";
}

std::vector<ChatPiece> CutChatMarkup(std::string_view text)
{
    std::vector<ChatPiece> pieces;
    // For "ab<b>cd<x" the pieces are "ab", then tag "<b>" with text "cd", then "<x", which stays
    // text because it has no '>'. Empty ranges are skipped, but a tag with nothing after it still
    // makes a piece.
    auto add_piece = [&](std::size_t start, std::size_t end) {
        if (end == start)
            return;
        ChatPiece piece;
        piece.text = text.substr(start, end - start);
        if (piece.text.front() == '<') {
            // The piece starts on a character, so find_byte's walk stays in step.
            const std::size_t close = gbk::find_byte(piece.text, '>', 1);
            if (close != std::string_view::npos) {
                piece.has_tag = true;
                piece.tag = piece.text.substr(0, close + 1);
                piece.text = piece.text.substr(close + 1);
            }
        }
        pieces.push_back(piece);
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '<') {
            add_piece(start, i);
            start = i;
        }
        i += gbk::is_lead_byte(c) && i + 1 < text.size() ? 2 : 1;
    }
    add_piece(start, text.size());
    return pieces;
}

// Keys are looked up independently, so their order is free and the first match counts; a missing
// key leaves its field at the default.
ChatFormat ParseChatTag(std::string_view tag, int max_size, bool links_allowed)
{
    ChatFormat format;
    format.face = std::string(DefaultChatFace());
    if (std::size_t at = find_key(tag, "s="); at != std::string_view::npos) {
        format.size = ParseLeadingInt(tag.substr(at));
        // Only the upper end is limited: 40 with a max_size of 24 gives 24, while small or
        // negative sizes pass unchanged.
        if (format.size > max_size)
            format.size = max_size;
    }
    if (std::size_t at = find_key(tag, "c="); at != std::string_view::npos)
        format.colour = static_cast<std::uint32_t>(ParseLeadingInt(tag.substr(at)));
    if (std::size_t at = find_key(tag, "f="); at != std::string_view::npos) {
        const std::string_view rest = tag.substr(at);
        const std::size_t comma = gbk::find_byte(rest, ',');
        // The name counts only when a comma ends it: "f=Arial," gives "Arial", while "f=Arial>"
        // gives an empty name, not the default face.
        format.face = comma == std::string_view::npos
                          ? std::string()
                          : gbk::cut(rest.substr(0, comma), ChatFormat::kFaceRoom - 1);
    }
    if (std::size_t at = find_key(tag, "e="); at != std::string_view::npos)
        read_styles(tag.substr(at), links_allowed, format);
    // At most three characters are read, so "z=01299" gives 12 and the remaining digits are
    // ignored.
    if (std::size_t at = find_key(tag, "z="); at != std::string_view::npos)
        format.face_picture = ParseLeadingInt(tag.substr(at, kFaceNumberDigits));
    return format;
}

} // namespace client
