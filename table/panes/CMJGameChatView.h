#pragma once
// CMJGameChatView: the framework's chat pane with the mahjong lines: on entering the game the
// welcome banner of the table configuration (and the round banner when a hand is already
// running), the round banner at each new hand, the one-line record at each result, a line when
// a player presses start, and the look-at-hand permission lines. The dispatcher and the player
// list write them through these operations only. Every line goes through the pane's append
// message (0x81C8), like every other chat text. GUI thread only.

#include "client/panes/CGameChatView.h"
#include "table/core/ChatLines.h"

#include <cstdint>

namespace table {

class CMJTableConfig;

class CMJGameChatView : public client::CGameChatView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 147;
    static constexpr int kFaceIcon = 152;

    explicit CMJGameChatView(QWidget* parent = nullptr);
    ~CMJGameChatView() override;

    // The framework's set-up, the face button's icon, then the input row laid out at the pane's
    // present size (it may have been given its size before the row existed).
    void OnInitialUpdate() override;
    virtual void ShowRoundBanner();
    void ShowRecordLine();
    void ShowPlayerStarted(std::int32_t user_id);
    void ShowLookPermission(const LookPermissionRecord& record);

    platform::LResult on_message(platform::Message& message) override;

private:
    void OnGameEntered(platform::Message& message);
    CMJTableConfig* table_config();
    void append_line(const std::string& text);
    // The test hook's "state chat-end 0|1" (HandDump.h) whenever the last line comes into or
    // leaves the view.
    void NoteChatEndForTest();

    int m_noted_chat_end { -1 };
};

} // namespace table
