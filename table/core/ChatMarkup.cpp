/*
 * Copies GBK text into markup while neutralising '<'. Both functions walk the bytes and step over
 * double-byte characters as pairs; they differ in whether '<' is replaced or kept and followed by
 * a tag.
 */
#include "table/core/ChatMarkup.h"

#include "platform/Gbk.h"

namespace table {

std::string EscapeMarkupText(std::string_view gbk_text)
{
    static constexpr std::string_view kFullWidthLess = "＜";
    std::string out;
    out.reserve(gbk_text.size());
    for (std::size_t i = 0; i < gbk_text.size(); ++i) {
        const char c = gbk_text[i];
        // A lead byte takes its trail byte along unexamined. One that ends the text has no partner
        // and is copied alone, which keeps the index in range.
        if (gbk::is_lead_byte(static_cast<unsigned char>(c)) && i + 1 < gbk_text.size()) {
            out.push_back(c);
            out.push_back(gbk_text[++i]);
        } else if (c == '<') {
            out.append(kFullWidthLess);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string EscapeMarkupPath(std::string_view gbk_text, std::string_view resume_tag)
{
    const std::string_view resume = resume_tag.empty() ? std::string_view("<>") : resume_tag;
    std::string out;
    out.reserve(gbk_text.size());
    for (std::size_t i = 0; i < gbk_text.size(); ++i) {
        const char c = gbk_text[i];
        out.push_back(c);
        if (gbk::is_lead_byte(static_cast<unsigned char>(c)) && i + 1 < gbk_text.size())
            out.push_back(gbk_text[++i]);
        else if (c == '<')
            out.append(resume);
    }
    return out;
}

} // namespace table
