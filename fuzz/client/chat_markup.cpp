// Chat markup from players: the cut into pieces and every tag's attributes.
#include "client/core/ChatMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t covered = 0;
    for (const client::ChatPiece& piece : client::CutChatMarkup(text)) {
        covered += piece.tag.size() + piece.text.size();
        if (piece.has_tag) {
            if (piece.tag.front() != '<' || piece.tag.back() != '>')
                __builtin_trap();
            client::ChatFormat format = client::ParseChatTag(piece.tag, 300, true);
            if (format.size > 300 || format.face.size() >= client::ChatFormat::kFaceRoom)
                __builtin_trap();
        }
    }
    if (covered != size) // the pieces cover the whole text, in order
        __builtin_trap();
    return 0;
}
