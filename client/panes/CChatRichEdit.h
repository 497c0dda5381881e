#pragma once
// CChatRichEdit: the rich text of the chat pane. Lines arrive as chat markup (client/core/
// ChatMarkup.h) and are appended piece by piece, each with the format its own tag describes;
// face pictures come from numbered bitmaps in the face folder and are decoded once per face.
// The text keeps at most kMaxBlocks paragraphs (beyond them the oldest go, kTrimChunk more at a
// time, so that the text is laid out again only now and then) and scrolls to its end after every
// append; a text at its end stays there when it is laid out again (the pane resized), and one the
// player scrolled back in keeps its place then. A press on a link reports the link's whole text through
// linkPressed; the view decides what opening it means. GUI thread only.

#include "client/core/ChatMarkup.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <optional>
#include <string>
#include <string_view>

namespace client {

class CChatRichEdit : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr int kDefaultMaxFontSize = 2000; // twips
    static constexpr int kMaxBlocks = 2000;
    static constexpr int kTrimChunk = 200;        // beyond the bound, this many more of the oldest go
    static constexpr std::size_t kPathRoom = 260; // a face path keeps at most 259 bytes

    explicit CChatRichEdit(QWidget* parent = nullptr);
    ~CChatRichEdit() override;

    // Marks addresses (http, https) in appended text as links while the flag is set.
    virtual void SetAutoUrlDetect(int flag);
    int AutoUrlDetect() const { return m_auto_url_detect; }

    void SetMaxFontSize(int twips) { m_max_font_size = twips; }
    int MaxFontSize() const { return m_max_font_size; }
    // While 0, the letter l of an e= attribute makes no link.
    void SetLinkFlag(int flag) { m_link_flag = flag; }
    int LinkFlag() const { return m_link_flag; }
    // The folder of the face pictures, ending in '/' (GBK).
    void SetFaceFolder(const std::string& path) { m_face_folder = path; }
    const std::string& FaceFolder() const { return m_face_folder; }

    // The default font: 宋体, 12 pixels high, normal weight.
    void SetDefaultFont();

    // Appends a marked-up text and scrolls to the end (also when nothing was appended).
    void AppendMarkup(std::string_view text);
    // Shows the end of the text, and keeps showing it while the text is laid out again.
    void ScrollToEnd();
    // Whether the last line is in view at the bottom.
    bool ShowsEnd() const { return m_shows_end; }
    // One piece of a marked-up text.
    void AppendPiece(const ChatPiece& piece);
    // The character format of a tag (brackets included); a z= inserts its face at once.
    QTextCharFormat ParseTag(std::string_view tag);
    // Appends face picture n at the end of the text; nothing when it is missing or unreadable.
    void InsertFace(int n);

    // The format that text before the first tag takes.
    QTextCharFormat DefaultCharFormat() const;
    // The whole text of the link at a viewport point, empty where there is none.
    QString LinkTextAt(const QPoint& viewport_point) const;

signals:
    // A left button press on a link, with the link's text.
    void linkPressed(const QString& text);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void insert_text(const QString& text, const QTextCharFormat& format);
    // A cursor at the end, within the edit of the line being appended when there is one.
    QTextCursor end_cursor();
    void trim_oldest();
    const QImage* face_picture(int n);

    int m_max_font_size { kDefaultMaxFontSize };
    QFont m_font;
    bool m_has_font { false };
    std::string m_face_folder;
    int m_link_flag { 1 };
    int m_auto_url_detect { 0 };
    QHash<int, QImage> m_faces; // decoded pictures by face number
    bool m_link_press { false };
    std::optional<QTextCursor> m_line_cursor;
    bool m_shows_end { true };
};

} // namespace client
