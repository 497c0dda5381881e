#pragma once
// Reads the chat text back in markup terms, for the chat tests.

#include "client/SystemColors.h"
#include "client/panes/CChatRichEdit.h"
#include "platform/qt/GbkQt.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <cmath>
#include <string>
#include <vector>

namespace panes_test {

// One line per fragment of the chat text: its text and its format in markup terms, GBK.
// "abc{s=180 c=255 f=宋体 b}" — s in twips (or px= for a pixel size), styles u b i l; a face
// picture is "[face:N]".
inline std::string describe(const QTextCharFormat& format)
{
    std::string out = "{";
    if (format.fontPointSize() > 0)
        out += "s=" + std::to_string(std::lround(format.fontPointSize() * 20));
    else
        out += "px=" + std::to_string(format.intProperty(QTextFormat::FontPixelSize));
    out += " c=" + std::to_string(client::to_colorref(format.foreground().color()));
    const QStringList families = format.fontFamilies().toStringList();
    out += " f=" + gbk::from_qstring(families.value(0));
    if (format.fontUnderline())
        out += " u";
    if (format.fontWeight() >= QFont::Bold)
        out += " b";
    if (format.fontItalic())
        out += " i";
    if (format.isAnchor())
        out += " l";
    return out + "}";
}

inline std::vector<std::string> fragments(const client::CChatRichEdit& chat)
{
    std::vector<std::string> out;
    for (QTextBlock block = chat.document()->begin(); block.isValid(); block = block.next()) {
        if (block != chat.document()->begin())
            out.push_back("\\n");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                out.push_back("[" + fragment.charFormat().toImageFormat().name().toStdString() + "]");
            else
                out.push_back(gbk::from_qstring(fragment.text()) + describe(fragment.charFormat()));
        }
    }
    return out;
}

} // namespace panes_test
