/*
 * Shows a status text over an animated bar in a small frameless window, driven by messages sent to
 * a nested target object. A text message goes from the target through on_message to ShowText,
 * which shows the window and may start the hide timer. The widget's show and hide events in turn
 * start and stop the bar. Skin paths take the same message route and end in LoadSkin, which sets
 * the picture and both bar colours. The target is made only if a GuiQueue is current at
 * construction; otherwise handle() is 0 and ShowText sets no timer.
 */
#include "client/CCommDlg.h"

#include "client/CColorBar.h"
#include "client/CGameApp.h"
#include "client/DialogUnits.h"
#include "client/FrameworkSeams.h"
#include "client/SystemColors.h"
#include "client/core/TextHelpers.h"
#include "client/panes/PaneMessages.h"
#include "net/NkbLog.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/MessageTarget.h"
#include "platform/Paths.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"
#include "platform/qt/ImageFile.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace client {

namespace {

// Dialog 142 in dialog units.
constexpr int kWidthDlu = 207;
constexpr int kHeightDlu = 45;
constexpr QRect kTextDlu { 7, 7, 193, 18 };
constexpr QRect kBarDlu { 7, 29, 193, 9 };
constexpr std::size_t kValueRoom = 258; // values of up to 257 characters

} // namespace

// Holds a plain reference to the dialog that owns it, so it must not be used once the dialog is
// gone.
class CCommDlg::Target final : public platform::MessageTarget
{
public:
    Target(platform::MessageQueue& queue, CCommDlg& dialog) : MessageTarget(queue), m_dialog(dialog) {}
    platform::LResult on_message(platform::Message& message) override { return m_dialog.on_message(message); }

private:
    CCommDlg& m_dialog;
};

CCommDlg::CCommDlg(QWidget* parent) : QDialog(parent)
{
    // The focus is kept away at three levels: the window system, show() itself and Qt's own focus
    // handling. ShowText raises and shows the window while the user may be typing elsewhere.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The units come from the same font as the label, so the boxes scale with the text they hold.
    const DialogUnits units(windows_font("宋体", 12));
    setFixedSize(units.x(kWidthDlu), units.y(kHeightDlu));
    m_text = new QLabel(this);
    m_text->setObjectName(QString::number(kTextId));
    m_text->setGeometry(units.rect(kTextDlu.x(), kTextDlu.y(), kTextDlu.width(), kTextDlu.height()));
    m_text->setFont(windows_font("宋体", 12));
    m_text->setWordWrap(true);
    m_bar = new CColorBar(this);
    m_bar->setObjectName(QString::number(kBarId));
    m_bar->setGeometry(units.rect(kBarDlu.x(), kBarDlu.y(), kBarDlu.width(), kBarDlu.height()));
    m_bar->SetColors(kDefaultBarPeak, kDefaultBarEnd);
    // rect() has its final size only after setFixedSize above, so the centring must come later.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    if (platform::GuiQueue* queue = platform::GuiQueue::current()) {
        m_target = std::make_unique<Target>(*queue, *this);
        // Messages and the hide timer arrive at the target, while painting concerns the widget, so
        // both are let through during blocking waits.
        queue->allow_during_waits(m_target->handle());
        queue->allow_during_waits(this);
    }
}

CCommDlg::~CCommDlg()
{
    if (m_target && m_hide_timer)
        m_target->kill_timer(kHideTimer);
}

platform::Handle CCommDlg::handle() const
{
    return m_target ? m_target->handle() : 0;
}

void CCommDlg::OnInitDialog()
{
    m_bar->Start(kBarPeriodMs);
    CGameApp* app = GetGameApp();
    // Without an application object the path is empty, and LoadSkin then uses the default colours
    // and no picture.
    OnSkinPath(app ? app->GetSkinPath() : std::string());
}

QString CCommDlg::text() const
{
    return m_text->text();
}

platform::LResult CCommDlg::on_message(platform::Message& message)
{
    switch (message.id) {
    case kStatusShowText:
        // The missing block is itself the hide request. For kPaneSkinPath below, a missing block
        // is just ignored.
        if (auto block = message.take_data<PaneText>())
            ShowText(block->text, static_cast<int>(message.lparam));
        else
            hide();
        return 0;
    case kPaneSkinPath:
        if (auto block = message.take_data<PaneText>())
            OnSkinPath(std::move(block->text));
        return 0;
    case platform::timer_message:
        if (message.wparam == kHideTimer)
            on_hide_timer();
        return 0;
    default:
        return 0;
    }
}

void CCommDlg::ShowText(const std::string& text, int seconds)
{
    update();
    m_text->setText(gbk::to_qstring(text));
    raise();
    show();
    if (seconds > 0 && m_target) {
        // Seconds become milliseconds here: 5 gives 5000.
        m_target->set_timer(kHideTimer, std::chrono::milliseconds(seconds * 1000));
        m_hide_timer = true;
    }
}

void CCommDlg::on_hide_timer()
{
    hide();
    // Killing the timer on its first tick makes it fire once per start.
    if (m_target)
        m_target->kill_timer(kHideTimer);
    m_hide_timer = false;
}

void CCommDlg::OnSkinPath(std::string path)
{
    // LoadSkin reads the path from m_skin_path, so it is stored first.
    m_skin_path = std::move(path);
    LoadSkin();
    update();
}

void CCommDlg::LoadSkin()
{
    // The old picture is dropped first, so a skin that names none, or one that fails to load, does
    // not keep the previous skin's.
    m_background = QPixmap();
    std::uint32_t peak = kDefaultBarPeak;
    std::uint32_t end = kDefaultBarEnd;
    if (!m_skin_path.empty()) {
        const std::string& ini = m_skin_path;
        const std::string picture =
            platform::profile_string(ini, "BitmapResource", "CommDlgBK", "", kValueRoom);
        if (!picture.empty()) {
            // The picture's name is relative to the folder that holds the ini.
            auto file = platform::find_below(platform::parent_folder(ini), picture);
            if (file)
                m_background = platform::read_pixmap_file(*file);
            if (m_background.isNull())
                net::Nkb_Log("status picture %s of %s not loaded", picture.c_str(), m_skin_path.c_str());
        }
        peak = ParseRgbString(platform::profile_string(ini, "CommColors", "WaitBarfg", "", kValueRoom), peak);
        end = ParseRgbString(platform::profile_string(ini, "CommColors", "WaitBarbg", "", kValueRoom), end);
    }
    // Reached with an empty path too, so a bar coloured by an earlier skin goes back to the
    // defaults.
    m_bar->SetColors(peak, end);
}

void CCommDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (has_background())
        painter.drawPixmap(rect(), m_background);
    else
        painter.fillRect(rect(), to_qcolor(sys_color(SysColor::BtnFace)));
}

void CCommDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_bar->Start(kBarPeriodMs);
}

void CCommDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_bar->Stop();
}

void CCommDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape would close a dialog; this one stays.
    event->accept();
}

} // namespace client
