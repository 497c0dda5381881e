/*
 * Builds the box's controls in the constructor and fills them from the public fields in
 * OnInitDialog, which DoModal runs just before the modal loop, so callers set those fields between
 * construction and DoModal. While the loop runs, a timer compares the clock with the opening time
 * and updates the count. Button clicks, keys, the Close command and the end of the count all lead
 * to OnOK or OnCancel, which stop the timer and end the loop with the result DoModal returns.
 */
#include "client/CGameMsgDlg.h"

#include "client/DialogUnits.h"
#include "client/ResourceSound.h"
#include "platform/qt/GbkQt.h"
#include "platform/qt/GuiQueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace client {

namespace {

// Geometry of template 143, in dialog units.
constexpr int kWidth = 179, kHeight = 71;
constexpr int kIconLeft = 7, kIconTop = 9, kIconSize = 20;
constexpr int kTextLeft = 38, kTextTop = 7, kTextWidth = 130, kTextHeight = 31;
constexpr int kRowTop = 48, kButtonWidth = 50, kButtonHeight = 14;
constexpr int kCountLeft = 7, kCountWidth = 24, kCountHeight = 12;
constexpr int kOkLeft = 64, kCancelLeft = 122;
// How soon an ended count looks again whether the held input has been delivered.
constexpr int kHeldInputRecheckMs = 20;

// With no current queue nothing can be held back, so the count ends without waiting.
bool input_held()
{
    const platform::GuiQueue* queue = platform::GuiQueue::current();
    return queue && queue->input_pending();
}

QString ok_text()
{
    return gbk::to_qstring("确定");
}
QString cancel_text()
{
    return gbk::to_qstring("取消");
}

} // namespace

CGameMsgDlg::CGameMsgDlg(QWidget* parent) : QDialog(parent)
{
    build_controls();
}

CGameMsgDlg::~CGameMsgDlg()
{
    stop_timer();
}

// The children are parented to the dialog, so Qt deletes them with it. Positions are worked out
// once from the font the dialog has at construction; a font set later does not move them.
void CGameMsgDlg::build_controls()
{
    DialogUnits units(font());
    setFixedSize(units.x(kWidth), units.y(kHeight));
    m_icon = new QLabel(this);
    m_icon->setObjectName(QString::number(kMsgIconId));
    m_icon->setGeometry(units.rect(kIconLeft, kIconTop, kIconSize, kIconSize));
    m_label = new QLabel(this);
    m_label->setObjectName(QString::number(kMsgTextId));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setGeometry(units.rect(kTextLeft, kTextTop, kTextWidth, kTextHeight));
    // The text only fills the label until OnInitDialog writes the real count.
    m_count = new QLabel(QStringLiteral("10"), this);
    m_count->setObjectName(QString::number(kMsgCountdownId));
    m_count->setGeometry(units.rect(kCountLeft, kRowTop + 1, kCountWidth, kCountHeight));
    m_ok = new QPushButton(ok_text(), this);
    m_ok->setObjectName(QString::number(IDOK));
    m_ok->setGeometry(units.rect(kOkLeft, kRowTop, kButtonWidth, kButtonHeight));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(cancel_text(), this);
    m_cancel->setObjectName(QString::number(IDCANCEL));
    m_cancel->setGeometry(units.rect(kCancelLeft, kRowTop, kButtonWidth, kButtonHeight));
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // A focused button sees a key before the dialog does. Without the filter, Space on a focused
    // Cancel button would click Cancel, while this box must take it as OK.
    for (QWidget* child : { static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel) })
        child->installEventFilter(this);
}

bool CGameMsgDlg::cancel_enabled() const
{
    return m_cancel->isEnabled();
}

int CGameMsgDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

// The order matters: apply_layout_values moves the buttons and changes the width, so the centring
// of a lone OK button has to come after it. The extra sizes are added to the current geometry, so
// this is meant to run once per object.
void CGameMsgDlg::OnInitDialog()
{
    setWindowTitle(m_caption);
    apply_type();
    m_label->setText(m_text);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, m_text_colour);
    m_label->setPalette(palette);
    // An empty caption keeps the text that build_controls gave the button.
    if (!m_ok_caption.isEmpty())
        m_ok->setText(m_ok_caption);
    if (!m_cancel_caption.isEmpty())
        m_cancel->setText(m_cancel_caption);
    // timerEvent overwrites m_countdown as the count falls, so the starting value is kept apart
    // for count_left to subtract from.
    m_count_from = m_countdown;
    m_opened = std::chrono::steady_clock::now();
    start_timer(m_tick_ms);
    m_count->setText(QString::number(m_countdown));
    apply_layout_values();
    // Hiding does not disable: a hidden Cancel button that apply_type left enabled still makes the
    // end of the count answer IDCANCEL.
    if (m_hide_cancel) {
        m_cancel->hide();
        m_ok->move((width() - m_ok->width()) / 2, m_ok->y());
    }
    if (m_focus_ok)
        m_ok->setFocus();
    PlayResourceSound(kMsgBoxSound);
}

// Sets the icon and whether Cancel may be used. It has to run before the box is shown, because Qt
// hides a visible window when its flags change.
void CGameMsgDlg::apply_type()
{
    // SP_CustomBase stands for "no icon" here: an unlisted type shows none and keeps Cancel
    // enabled.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    bool cancel = true;
    switch (m_type) {
    case msgbox_type::kInformation:
        icon = QStyle::SP_MessageBoxInformation;
        cancel = false;
        break;
    case msgbox_type::kError:
        icon = QStyle::SP_MessageBoxCritical;
        cancel = false;
        break;
    case msgbox_type::kWarning:
        icon = QStyle::SP_MessageBoxWarning;
        cancel = false;
        break;
    case msgbox_type::kQuestion:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case msgbox_type::kInformationCancel:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    default:
        break;
    }
    if (icon != QStyle::SP_CustomBase)
        m_icon->setPixmap(style()->standardIcon(icon).pixmap(m_icon->size()));
    m_cancel->setEnabled(cancel);
    // Disabling also greys the window's Close command.
    setWindowFlag(Qt::WindowCloseButtonHint, cancel);
}

// The extra sizes are added as pixels, not dialog units. With an extra height of 20 the text grows
// by 20 and the buttons and count move down by 20; an extra width widens the text and moves the
// same row right. The icon stays in place.
void CGameMsgDlg::apply_layout_values()
{
    const int h = m_extra_height, w = m_extra_width;
    if (h != 0) {
        setFixedSize(width(), height() + h);
        m_label->resize(m_label->width(), m_label->height() + h);
        for (QWidget* moved :
             { static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_count) })
            moved->move(moved->x(), moved->y() + h);
    }
    if (w != 0) {
        setFixedSize(width() + w, height());
        m_label->resize(m_label->width() + w, m_label->height());
        for (QWidget* moved :
             { static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_count) })
            moved->move(moved->x() + w, moved->y());
    }
}

// The timer stops before the loop ends, so no later tick can answer a second time.
void CGameMsgDlg::OnOK()
{
    stop_timer();
    done(IDOK);
}

void CGameMsgDlg::OnCancel()
{
    stop_timer();
    done(IDCANCEL);
}

// One timer runs at a time. Starting another without stopping the first would lose its id, and
// timerEvent would no longer recognise its ticks.
void CGameMsgDlg::start_timer(int period_ms)
{
    stop_timer();
    // Precise, so that a step never ends before its length.
    m_timer_id = startTimer(period_ms, Qt::PreciseTimer);
}

void CGameMsgDlg::stop_timer()
{
    if (m_timer_id != 0) {
        killTimer(m_timer_id);
        m_timer_id = 0;
    }
}

void CGameMsgDlg::timerEvent(QTimerEvent* event)
{
    // Timers that are not the count's belong to the base class.
    if (event->timerId() != m_timer_id) {
        QDialog::timerEvent(event);
        return;
    }
    const int left = count_left();
    // A count that starts at zero or below never ends: the box waits for the user.
    if (left > 0 || m_count_from <= 0) {
        if (left != m_countdown) {
            m_countdown = left;
            m_count->setText(QString::number(m_countdown));
        }
        return;
    }
    // The count stays at or below zero from here on, so each recheck comes back to this test until
    // the queue is empty. Meanwhile the label keeps the last number shown.
    if (input_held()) {
        start_timer(kHeldInputRecheckMs);
        return;
    }
    // The field reads 0 after the count ran out; an answer given earlier leaves the number last
    // shown.
    m_countdown = 0;
    if (cancel_enabled())
        OnCancel();
    else
        OnOK();
}

// Whole steps are subtracted from the starting count: from 10 with steps of 1000 ms, 3400 ms give
// 10 - 3 = 7, and a 12 second wait gives -2. A step length below 1 is taken as 1 ms to avoid
// dividing by zero. The lower clamp matters for a count that started at zero or below, since it
// goes on falling for as long as the box is open.
int CGameMsgDlg::count_left() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_opened;
    const std::int64_t steps = elapsed / std::chrono::milliseconds(std::max(m_tick_ms, 1));
    return static_cast<int>(std::max<std::int64_t>(m_count_from - steps, INT_MIN));
}

// Handles the keys while a button has the focus; returning true keeps the button from acting on
// them as well.
bool CGameMsgDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
            OnOK();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            OnCancel();
            return true;
        }
    }
    // A space released on a button whose press we took must not click it afterwards.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
        return true;
    return QDialog::eventFilter(watched, event);
}

// Serves keys that reach the dialog itself, with the same answers as eventFilter. Escape must not
// go to QDialog, whose reject would return 0 instead of IDCANCEL.
void CGameMsgDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        OnOK();
        return;
    case Qt::Key_Escape:
        OnCancel(); // even with the Cancel button disabled
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CGameMsgDlg::closeEvent(QCloseEvent* event)
{
    // The window's Close command is Cancel, and it is disabled together with the Cancel button.
    if (!cancel_enabled()) {
        event->ignore();
        return;
    }
    // The event is ignored because OnCancel ends the dialog itself; the base handler would reject
    // with 0.
    event->ignore();
    OnCancel();
}

} // namespace client
