#include "client/panes/CChatRichEdit.h"

#include "client/SystemColors.h"
#include "net/NkbLog.h"
#include "net/NkbUtil.h"
#include "platform/Gbk.h"
#include "platform/qt/GbkQt.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace client {

namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr int kSmallestTwips = 1; // a size of zero or below draws at the smallest size
constexpr int kDefaultFontPixels = 12;

// A face name as the format keeps it, with the Linux family that draws it behind.
QStringList families_for(std::string_view gbk_face)
{
    return { gbk::to_qstring(gbk_face), font_family_for(gbk_face) };
}

QUrl face_resource(int n)
{
    return QUrl(QStringLiteral("face:%1").arg(n));
}

// Windows line ends become one paragraph break each, as the rich-edit control kept them.
QString paragraphs(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

const QRegularExpression& address_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?:https?://)[^\s<>"']+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

CChatRichEdit::CChatRichEdit(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // A text that shows its end keeps it in view when its length in lines changes without a new
    // line (a resize lays it out again); a text scrolled back stays where it was.
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_shows_end = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_shows_end)
            bar->setValue(maximum);
    });
}

CChatRichEdit::~CChatRichEdit() = default;

void CChatRichEdit::SetAutoUrlDetect(int flag)
{
    m_auto_url_detect = flag;
}

void CChatRichEdit::SetDefaultFont()
{
    m_font = windows_font(DefaultChatFace(), kDefaultFontPixels);
    m_has_font = true;
    setFont(m_font);
    document()->setDefaultFont(m_font);
    viewport()->update();
}

QTextCharFormat CChatRichEdit::DefaultCharFormat() const
{
    QTextCharFormat format;
    format.setFont(m_has_font ? m_font : font(), QTextCharFormat::FontPropertiesAll);
    format.setFontFamilies(families_for(DefaultChatFace()));
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setAnchor(false);
    format.setForeground(QColor(Qt::black));
    return format;
}

void CChatRichEdit::AppendMarkup(std::string_view text)
{
    // One edit for the whole line: the text is laid out once, not once per piece.
    m_line_cursor = QTextCursor(document());
    m_line_cursor->beginEditBlock();
    for (const ChatPiece& piece : CutChatMarkup(text))
        AppendPiece(piece);
    m_line_cursor->endEditBlock();
    m_line_cursor.reset();
    trim_oldest();
    ScrollToEnd();
}

void CChatRichEdit::ScrollToEnd()
{
    m_shows_end = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QTextCursor CChatRichEdit::end_cursor()
{
    QTextCursor cursor = m_line_cursor ? *m_line_cursor : QTextCursor(document());
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

void CChatRichEdit::trim_oldest()
{
    const int blocks = document()->blockCount();
    if (blocks <= kMaxBlocks)
        return;
    // A chunk at a time: every removal at the top lays out all that follows.
    QTextCursor oldest(document());
    oldest.movePosition(QTextCursor::Start);
    oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, blocks - (kMaxBlocks - kTrimChunk));
    oldest.removeSelectedText();
}

void CChatRichEdit::AppendPiece(const ChatPiece& piece)
{
    QTextCharFormat format = piece.has_tag ? ParseTag(piece.tag) : DefaultCharFormat();
    if (!piece.text.empty())
        insert_text(paragraphs(gbk::to_qstring(piece.text)), format);
}

QTextCharFormat CChatRichEdit::ParseTag(std::string_view tag)
{
    const ChatFormat parsed = ParseChatTag(tag, m_max_font_size, m_link_flag != 0);
    // Every attribute is set from the tag or its default; nothing comes from the control's font.
    QTextCharFormat format;
    format.setFontPointSize(std::max(parsed.size, kSmallestTwips) / kTwipsPerPoint);
    format.setForeground(to_qcolor(parsed.colour));
    format.setFontFamilies(families_for(parsed.face));
    format.setFontUnderline(parsed.underline || parsed.link);
    format.setFontWeight(parsed.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(parsed.italic);
    if (parsed.link)
        format.setAnchor(true);
    if (parsed.face_picture)
        InsertFace(*parsed.face_picture);
    return format;
}

void CChatRichEdit::insert_text(const QString& text, const QTextCharFormat& format)
{
    QTextCursor cursor = end_cursor();
    if (format.isAnchor()) {
        QTextCharFormat link = format;
        link.setAnchorHref(text);
        cursor.insertText(text, link);
        return;
    }
    if (!m_auto_url_detect) {
        cursor.insertText(text, format);
        return;
    }
    qsizetype done = 0;
    for (auto match = address_pattern().globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        cursor.insertText(text.mid(done, found.capturedStart() - done), format);
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(found.captured());
        link.setFontUnderline(true);
        cursor.insertText(found.captured(), link);
        done = found.capturedEnd();
    }
    cursor.insertText(text.mid(done), format);
}

const QImage* CChatRichEdit::face_picture(int n)
{
    if (auto it = m_faces.constFind(n); it != m_faces.constEnd())
        return &it.value();
    const std::string path = m_face_folder + std::to_string(n) + ".bmp";
    if (path.size() >= kPathRoom) {
        net::Nkb_Log("face %d: path too long", n);
        return nullptr;
    }
    if (!net::Nkb_PathExists(path, 0))
        return nullptr;
    QImage picture(QString::fromStdString(gbk::to_utf8(path)), "BMP");
    if (picture.isNull())
        return nullptr;
    return &m_faces.insert(n, picture).value();
}

void CChatRichEdit::InsertFace(int n)
{
    const QImage* picture = face_picture(n);
    if (!picture)
        return;
    const QUrl name = face_resource(n);
    document()->addResource(QTextDocument::ImageResource, name, *picture);
    QTextImageFormat image;
    image.setName(name.toString());
    image.setWidth(picture->width());
    image.setHeight(picture->height());
    // Always at the end: a face never replaces the text appended before it.
    end_cursor().insertImage(image);
}

QVariant CChatRichEdit::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String("face")) {
        bool ok = false;
        const int n = name.path().toInt(&ok);
        if (auto it = m_faces.constFind(n); ok && it != m_faces.constEnd())
            return it.value();
        return {};
    }
    return {}; // the chat text loads nothing from files or the network
}

QString CChatRichEdit::LinkTextAt(const QPoint& viewport_point) const
{
    if (anchorAt(viewport_point).isEmpty())
        return {};
    // The character under the point, then the run of link text around it within its paragraph.
    const QTextCursor hit = cursorForPosition(viewport_point);
    const QTextBlock block = hit.block();
    QString text;
    bool run_has_hit = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isAnchor()) {
            if (run_has_hit)
                break;
            text.clear();
            continue;
        }
        text += fragment.text();
        const int start = fragment.position();
        const int end = start + fragment.length();
        if (hit.position() >= start && hit.position() <= end)
            run_has_hit = true;
    }
    return run_has_hit ? text : QString();
}

void CChatRichEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QString link = LinkTextAt(event->position().toPoint());
        if (!link.isEmpty()) {
            // Handled here, before any selection starts: the selection stays as it was.
            m_link_press = true;
            event->accept();
            emit linkPressed(link);
            return;
        }
    }
    QTextBrowser::mousePressEvent(event);
}

void CChatRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_link_press && event->button() == Qt::LeftButton) {
        m_link_press = false;
        event->accept();
        return;
    }
    QTextBrowser::mouseReleaseEvent(event);
}

} // namespace client
