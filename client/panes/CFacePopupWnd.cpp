/*
 * Builds a grid of picture buttons from a folder of numbered bitmaps and turns a click into a
 * message with the picture's number. SetFaceFolder comes first, then OnCreate, then PopUpAbove,
 * because the window's size follows from the number of faces loaded. While the window is visible
 * it filters the events of the whole application to learn when to close, and hideEvent ends that
 * again, whichever way the window was hidden.
 */
#include "client/panes/CFacePopupWnd.h"

#include "client/FrameworkSeams.h"
#include "client/SystemColors.h"
#include "client/controls/CFlatButton.h"
#include "client/core/TextHelpers.h"
#include "net/NkbLog.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace client {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr short kHoverShade = -255; // the hovered face lies on black

// Changes the letters a to z and nothing else, so the bytes of multi-byte characters in a file
// name stay as they are.
std::string upper_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool has_bmp_extension(const std::filesystem::path& file)
{
    return upper_ascii(file.extension().string()) == ".BMP";
}

bool read_only(const std::filesystem::path& file)
{
    struct stat info
    {
    };
    // A file that cannot be examined counts as read-only, so LoadFaces passes over it. Otherwise
    // the owner's write bit decides, not whether this process may write.
    if (::stat(file.c_str(), &info) != 0)
        return true;
    return (info.st_mode & S_IWUSR) == 0;
}

// The folder's pictures in the order a directory listing sorted by name gives them.
std::vector<std::filesystem::path> face_files(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    // With an error code a missing folder yields an empty range instead of an exception, and so an
    // empty list of faces.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && has_bmp_extension(entry.path()))
            files.push_back(entry.path());
    // Names compare as text, not as numbers: "10.bmp" comes before "2.bmp". This order decides
    // which cell each face gets.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return upper_ascii(a.filename().string()) < upper_ascii(b.filename().string());
    });
    return files;
}

// The cell's picture with white made transparent, as a masked image list keeps it.
QPixmap masked_face(const QImage& picture)
{
    // The conversion comes first because the loop below reads four bytes a pixel. The copy cuts
    // larger pictures to the cell's size, and Qt fills what a smaller one lacks with transparent
    // pixels.
    QImage cell = picture.convertToFormat(QImage::Format_ARGB32)
                      .copy(0, 0, CFacePopupWnd::kFaceSize, CFacePopupWnd::kFaceSize);
    for (int y = 0; y < cell.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
        for (int x = 0; x < cell.width(); ++x)
            if ((line[x] & 0xFFFFFF) == kWhite)
                line[x] = 0;
    }
    return QPixmap::fromImage(cell);
}

} // namespace

CFacePopupWnd::CFacePopupWnd(QWidget* parent) : QWidget(parent, Qt::ToolTip), m_client(new QWidget(this))
{
    // Above every window, without a frame and without taking the focus or grabbing the mouse.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The input box of the chat pane keeps the keyboard while the picker is up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips); // the faces' tips, though the window is never active
}

CFacePopupWnd::~CFacePopupWnd() = default;

int CFacePopupWnd::OnCreate()
{
    m_face_count = LoadFaces();
    return m_face_count;
}

int CFacePopupWnd::LoadFaces()
{
    const std::filesystem::path folder(gbk::to_utf8(m_face_folder));
    int added = 0;
    for (const std::filesystem::path& file : face_files(folder)) {
        if (read_only(file))
            continue;
        const QImage picture(QString::fromStdString(file.string()), "BMP");
        if (picture.isNull())
            continue;
        // The number in the file name identifies the face; its place in the grid does not.
        const int n = ParseLeadingInt(file.filename().string());
        if (n <= 0)
            continue;
        // Tested after the checks above, so skipped files use up no place, and the log line
        // appears just when a usable face beyond the limit turns up.
        if (added == kMaxFaces) {
            net::Nkb_Log("face picker full: %s and later faces left out", file.filename().c_str());
            break;
        }
        // The two numbers differ in purpose: `added` is the cell and has no gaps, while n looks up
        // the tip and is what a click reports.
        AddFace(added, n, masked_face(picture));
        ++added;
    }
    return added;
}

void CFacePopupWnd::AddFace(int index, int n, const QPixmap& picture)
{
    const std::string tip =
        platform::profile_string(std::filesystem::path(gbk::to_utf8(m_face_folder + "face.ini")), "Remark",
                                 std::to_string(n), "", kTipRoom);
    auto* button = new CFlatButton(m_client);
    // Index 23 gives column 3 and row 2, so the button lies at x 72, y 48 in the client area.
    button->setGeometry(index % kFacesPerRow * kCell, index / kFacesPerRow * kCell, kCell, kCell);
    button->SetIcons(picture, QPixmap());
    button->SetTip(tip.c_str(), true);
    button->SetColor(CFlatButton::kBackIn, kWhite, false);
    button->SetColor(CFlatButton::kBackOut, kWhite, false);
    button->ShadeColor(CFlatButton::kBackIn, kHoverShade, false);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, [this, n] { OnFaceCommand(n); });
    m_buttons.push_back(button);
    m_numbers.push_back(n);
}

QSize CFacePopupWnd::GetPopupSize() const
{
    // Rounds up to whole rows: 23 faces give (23 + 9) / 10 = 3 rows, and no faces give 0 rows.
    const int rows = (m_face_count + kFacesPerRow - 1) / kFacesPerRow;
    return { kFacesPerRow * kCell, rows * kCell };
}

bool CFacePopupWnd::PopUpAbove(const QPoint& corner)
{
    const QSize size = GetPopupSize();
    if (m_face_count == 0 || size.isEmpty()) {
        net::Nkb_Log("face picker not shown: no faces in %s", m_face_folder.c_str());
        return false;
    }
    // With the corner at (500, 400) and 23 faces the size is 240 by 72, so the window starts at
    // (260, 328) and its last pixel is (499, 399).
    setGeometry(QRect(corner - QPoint(size.width(), size.height()), size));
    // The filter goes in when the picker changes from hidden to shown, the counterpart of its
    // removal in hideEvent. A call while it is visible just moves it.
    if (!isVisible())
        qApp->installEventFilter(this);
    show();
    raise();
    return true;
}

bool CFacePopupWnd::is_own(const QObject* object) const
{
    // Climbs the chain of parents from the object itself, so the face buttons count as the
    // picker's own through the client area.
    for (; object; object = object->parent())
        if (object == this)
            return true;
    return false;
}

bool CFacePopupWnd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        // The application-wide filter also sees the press as it reaches the native window object,
        // which is not a widget and does not have the picker among its parents. Without the type
        // test a press on a face would hide the picker before the click arrived.
        if (watched->isWidgetType() && !is_own(watched))
            hide(); // the press goes on to where it was made
        break;
    case QEvent::ApplicationStateChange:
        if (qApp->applicationState() != Qt::ApplicationActive)
            hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Limited to the parent pane and its top-level window, since the picker's own move and
        // resize events in PopUpAbove pass through here too.
        if (watched == parentWidget() || (parentWidget() && watched == parentWidget()->window()))
            hide();
        break;
    default:
        break;
    }
    // False for each event, so the filter watches without swallowing anything.
    return false;
}

void CFacePopupWnd::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

int CFacePopupWnd::FaceAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_numbers.size())
               ? m_numbers[static_cast<std::size_t>(index)]
               : 0;
}

CFlatButton* CFacePopupWnd::ButtonAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buttons.size())
               ? m_buttons[static_cast<std::size_t>(index)]
               : nullptr;
}

void CFacePopupWnd::OnFaceCommand(int id)
{
    // The id comes from a file name and can exceed the limit even when few faces are loaded: a
    // click on the face of "300.bmp" ends here and leaves the picker open.
    if (id < 1 || id > kMaxFaces)
        return; // outside the picker's command range
    hide();
    if (m_notify)
        platform::send(m_notify, kChatFace, static_cast<platform::WParam>(id));
}

void CFacePopupWnd::resizeEvent(QResizeEvent* /*event*/)
{
    // The buttons lie in the client area, which clips them, so the frame stays whole.
    m_client->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
}

void CFacePopupWnd::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (width() > 0 && height() > 0) {
        painter.setPen(to_qcolor(sys_color(SysColor::WindowFrame)));
        // Qt draws a one-pixel outline one pixel wider and higher than the rectangle given, so
        // without the adjustment the right and bottom edges would fall outside the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace client
