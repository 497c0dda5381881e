#pragma once
// CCommDlg: the small status dialog that shows the connecting, error and progress texts over the
// skin's CommDlgBK picture, with the animated wait bar below. It takes no input (Enter and Escape
// change nothing) and never takes the focus. Shown by a text, hidden by a hide message or by its
// auto-hide timer (timer 100, started by a text shown for some seconds; a later text without
// seconds leaves it running).
//
// It lives on the GUI thread and is driven by messages to its target (from the status thread):
// 0x9051 (text block and seconds, or no block: hide) and 0x816C (a skin.ini path: reload the
// picture and the bar's colours). Its target, its timer and its bar keep running during the
// GUI thread's blocking waits, so the status animates while a request or the connect waits.

#include "platform/Message.h"

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <string>

class QLabel;

namespace client {

class CColorBar;

class CCommDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTextId = 1009;
    static constexpr int kBarId = 1008;
    static constexpr platform::TimerId kHideTimer = 100;
    static constexpr unsigned kBarPeriodMs = 200;
    static constexpr std::uint32_t kDefaultBarPeak = 0x1A462E;
    static constexpr std::uint32_t kDefaultBarEnd = 0x429473;

    explicit CCommDlg(QWidget* parent = nullptr);
    ~CCommDlg() override;

    // The dialog's message target (GUI thread).
    platform::Handle handle() const;

    // Sets the dialog up: the bar runs, the skin path of the game ini is loaded.
    void OnInitDialog();
    void ShowText(const std::string& text, int seconds);
    void OnSkinPath(std::string path);
    void LoadSkin();

    QString text() const;
    CColorBar* wait_bar() const { return m_bar; }
    bool has_background() const { return !m_background.isNull() && m_background.width() != 0; }
    bool hide_timer_running() const { return m_hide_timer; }
    const std::string& skin_path() const { return m_skin_path; }

    void accept() override {}
    void reject() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Target;
    platform::LResult on_message(platform::Message& message);
    void on_hide_timer();

    std::unique_ptr<Target> m_target;
    bool m_hide_timer { false };
    QPixmap m_background;
    QLabel* m_text { nullptr };
    CColorBar* m_bar { nullptr };
    std::string m_skin_path;
};

} // namespace client
