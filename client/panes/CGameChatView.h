#pragma once
// CGameChatView: the chat pane. The chat text above; below it the input row, an editable drop-down
// box (the line being typed, the history of sent lines and the quick phrases) and the face button
// that opens the face picker. The view sends the player's lines and faces to the server, at most
// one every two seconds, echoes them, and writes what the rest of the client hands it: incoming
// chat and calls, onlookers coming and going, the welcome line and system texts. Every line goes
// through its own append message (kChatAppend), so any part of the client appends the same way.
//
// Bytes of server notifications are read only inside the payload and their fields; short payloads
// are logged and dropped. A send that fails keeps the line in the box, shows why and leaves the
// two-second guard as it was. GUI thread only; the table client derives its chat pane from it.

#include "client/core/PlayerInfo.h"
#include "client/panes/CChatRichEdit.h"
#include "client/panes/CGameFormView.h"
#include "platform/Clock.h"

#include <QFont>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QComboBox;

namespace client {

class CFacePopupWnd;
class CFlatButton;

class CGameChatView : public CGameFormView
{
    Q_OBJECT
public:
    static constexpr int kChatTextId = 1005;
    static constexpr int kInputId = 1;      // also the Enter command
    static constexpr int kFaceButtonId = 2; // also the Esc command
    static constexpr int kInputRowHeight = 20;
    static constexpr std::uint32_t kSendGuardMs = 2000;
    static constexpr std::size_t kChatRoom = 62; // 61 bytes of text and a zero
    static constexpr std::size_t kPhraseRoom = 1024;
    static constexpr int kChatFontSize = 300;
    static constexpr int kSystemFontSize = 3000;
    // Colours of the lines (COLORREF).
    static constexpr std::uint32_t kChatColour = 8421440;     // 0x808040
    static constexpr std::uint32_t kCallColour = 32768;       // 0x8000
    static constexpr std::uint32_t kLookerColour = 2906200;   // 0x2C5858
    static constexpr std::uint32_t kWelcomeColour = 10715996; // 0xA3835C
    static constexpr std::uint32_t kErrorColour = 255;
    // The 201210 chat notification: sender at 0, text at 48; the 201200 call: caller at 0, called
    // user at 16, the called user's chair at 20.
    static constexpr std::size_t kChatTextAt = 48;
    static constexpr std::size_t kCallTargetAt = 16;
    static constexpr std::size_t kCallMinimum = 24;

    explicit CGameChatView(int template_id, QWidget* parent = nullptr);
    ~CGameChatView() override;

    virtual void SendChat();
    virtual void SendFace(int n);
    // Appends with links allowed and the larger size bound of system texts.
    virtual void AddSystemText(const std::string& text);
    virtual void OnLookerJoined(const PlayerInfo& player);
    virtual void OnLookerLeft(const PlayerInfo& player);
    virtual void OnChatMessage(std::span<const std::uint8_t> body);
    virtual void OnCallPlayer(std::span<const std::uint8_t> body);
    virtual void SetMaxFontSize(int twips);
    virtual void SetFaceButtonIcon(int icon_id);
    virtual void SetFaceFolder(const std::string& path);
    // Adds each line of a GBK text file, trimmed, to the input box's list; a line of more than
    // kPhraseRoom - 1 bytes gives one phrase for each such part. Nothing when the file cannot be
    // opened.
    virtual void LoadQuickPhrases(const std::string& path);
    virtual void SetLinksAllowed(int flag);
    virtual void SetFaceButtonVisible(int flag);
    virtual void CreateGuiFont();
    virtual void CreateInputCombo();
    virtual void CreateFaceButton();

    void OnInitialUpdate() override;
    int OnSize(int type, int cx, int cy) override;
    platform::LResult on_message(platform::Message& message) override;

    // The face button's command (and Esc in any of the pane's controls): opens the face picker
    // above the face button.
    void OnFaceButton();

    // The clock of the send guard (the system clock unless a test sets one; not owned).
    void SetClock(const platform::Clock& clock) { m_clock = &clock; }
    std::uint32_t LastSendTime() const { return m_last_send_time; }
    CChatRichEdit& ChatText() { return *m_chat_text; }
    QComboBox* InputBox() const { return m_input; }
    CFlatButton* FaceButton() const { return m_face_button; }
    CFacePopupWnd* FacePicker() const { return m_face_picker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void OnWelcome();
    void OnClearChat();
    void OnAppendText(const std::string& text);
    void OnSetInputText(const std::string& text);
    void OnOpenLink(const std::string& text);

private:
    // Appends through the view's own append message.
    void append(const std::string& text);
    bool guard_holds() const;
    // Sends through the application's connection; false after showing why it failed.
    bool send_to_server(const std::string& text);
    // The colour prefix of a user's lines: red bold for a privileged user.
    static std::string prefix_for(int user_id);
    void append_looker_line(const PlayerInfo& player, const char* what);
    void lay_out(int cx, int cy);

    std::uint32_t m_last_send_time { 0 };
    int m_face_button_shown { 1 };
    CChatRichEdit* m_chat_text { nullptr }; // children of this view
    QComboBox* m_input { nullptr };
    CFlatButton* m_face_button { nullptr };
    CFacePopupWnd* m_face_picker { nullptr };
    QFont m_input_font;
    const platform::Clock* m_clock { &platform::SystemClock::instance() };
};

} // namespace client
