#pragma once
// CGameMsgDlg: the modal message box with a countdown. When the count runs out the box answers
// by itself (Cancel when the Cancel button is enabled, else OK), so the client never waits for the
// user forever. Enter and the space bar answer OK; Escape answers Cancel even when the Cancel
// button is disabled. Built in code in place of dialog template 143.
//
// The count follows the clock: it shows the steps left of the time since the box opened, so a
// blocking wait that holds the box's timer does not stretch it (the box shows the count it had
// until the wait ends, then the count the clock gives). Input that a wait held was made while the
// box still counted: the count's end waits for it, so that a click on OK made before the end is
// the box's answer.

#include <QColor>
#include <QDialog>
#include <QString>

#include <chrono>

class QLabel;
class QPushButton;

namespace client {

// Results, with the values of the dialog results that callers compare with.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The message-box types that callers pass.
namespace msgbox_type {
constexpr int kInformation = 0x00;
constexpr int kError = 0x10;
constexpr int kWarning = 0x30;
constexpr int kQuestion = 0x21;
constexpr int kInformationCancel = 0x41;
} // namespace msgbox_type

// Control ids of the template, kept as the widgets' object names.
constexpr int kMsgTextId = 1010;
constexpr int kMsgCountdownId = 1011;
constexpr int kMsgIconId = 1012;
constexpr int kMsgBoxSound = 29014;

class CGameMsgDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CGameMsgDlg(QWidget* parent = nullptr);
    ~CGameMsgDlg() override;

    QString m_ok_caption;
    QString m_cancel_caption;
    QString m_text;
    int m_focus_ok { 0 };
    int m_hide_cancel { 0 };
    int m_extra_height { 0 };
    int m_extra_width { 0 };
    int m_countdown { 10 };
    QColor m_text_colour { Qt::black };
    int m_timer_id { 0 };
    int m_type { 0 };

    // The window caption (the hand-over window title).
    void set_caption(const QString& caption) { m_caption = caption; }
    // Length of one countdown step; one second unless a test shortens it.
    void set_tick_ms(int ms) { m_tick_ms = ms; }

    // Sets the dialog up (OnInitDialog), runs it modally and returns IDOK or IDCANCEL.
    int DoModal();

    // The state after OnInitDialog, for callers and tests.
    bool cancel_enabled() const;
    QPushButton* ok_button() const { return m_ok; }
    QPushButton* cancel_button() const { return m_cancel; }
    QLabel* countdown_label() const { return m_count; }
    QLabel* text_label() const { return m_label; }

protected:
    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_controls();
    void apply_type();
    void apply_layout_values();
    void start_timer(int period_ms);
    void stop_timer();
    // The count the clock gives now.
    int count_left() const;

    QString m_caption;
    int m_tick_ms { 1000 };
    int m_count_from { 0 }; // the count the box opened with
    std::chrono::steady_clock::time_point m_opened {};
    QLabel* m_icon { nullptr };
    QLabel* m_label { nullptr };
    QLabel* m_count { nullptr };
    QPushButton* m_ok { nullptr };
    QPushButton* m_cancel { nullptr };
};

} // namespace client
