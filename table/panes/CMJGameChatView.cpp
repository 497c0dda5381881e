/*
 * Adds the table's own lines to the chat: welcome text, round banner, hand record, player starts
 * and look permissions. The texts come from the table configuration or from line builders given
 * the application's player names, and append_line sends them as kChatAppend messages. on_message
 * dumps such a line for tests before the framework handles it. Without a configuration, the lines
 * that depend on it are left out.
 */
#include "table/panes/CMJGameChatView.h"

#include "client/CGameApp.h"
#include "client/panes/PaneMessages.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/ChatLines.h"
#include "table/core/HandDump.h"
#include "table/panes/MJPaneHost.h"

#include <QScrollBar>

namespace table {

CMJGameChatView::CMJGameChatView(QWidget* parent) : CGameChatView(kTemplateId, parent) {}

CMJGameChatView::~CMJGameChatView() = default;

void CMJGameChatView::OnInitialUpdate()
{
    CGameChatView::OnInitialUpdate();
    SetFaceButtonIcon(kFaceIcon);
    SetFaceButtonVisible(1);
    NoteChatEndForTest();
}

void CMJGameChatView::NoteChatEndForTest()
{
    // With the hand dump off, no signal is connected at all.
    if (!IsHandDumpOn())
        return;
    // After the text's own handling of each change, whether its last line is in view.
    QScrollBar* bar = ChatText().verticalScrollBar();
    auto note = [this, bar] {
        const int at_end = bar->value() >= bar->maximum() ? 1 : 0;
        // One change can raise both signals, so only a different answer is written.
        if (at_end == m_noted_chat_end)
            return;
        m_noted_chat_end = at_end;
        DumpStateForTest(at_end ? "chat-end 1" : "chat-end 0");
    };
    connect(bar, &QScrollBar::valueChanged, this, note);
    // A new line can raise the maximum without moving the value, so the range is watched as well.
    connect(bar, &QScrollBar::rangeChanged, this, note);
    note();
}

CMJTableConfig* CMJGameChatView::table_config()
{
    auto* host = dynamic_cast<IMJPaneHost*>(GetGameApp());
    return host ? host->GetTableConfig() : nullptr;
}

void CMJGameChatView::append_line(const std::string& text)
{
    // Keeps an empty text from adding a blank line.
    if (text.empty())
        return;
    client::SendPaneText(handle(), client::kChatAppend, text);
}

void CMJGameChatView::ShowRoundBanner()
{
    if (CMJTableConfig* config = table_config())
        append_line(config->GetRoundBanner());
}

void CMJGameChatView::ShowRecordLine()
{
    if (CMJTableConfig* config = table_config())
        append_line(config->GetRecordLine());
}

void CMJGameChatView::ShowPlayerStarted(std::int32_t user_id)
{
    client::CGameApp* app = GetGameApp();
    // Without an application the line is built with an empty name, whereas ShowLookPermission
    // shows nothing.
    append_line(PlayerStartedLine(app ? app->GetPlayerDisplayName(user_id) : std::string()));
}

void CMJGameChatView::ShowLookPermission(const LookPermissionRecord& record)
{
    client::CGameApp* app = GetGameApp();
    if (!app)
        return;
    append_line(LookPermissionLine(app->GetPlayerName(record.user_id), record.allow != 0,
                                   app->GetPlayerName(record.target)));
}

void CMJGameChatView::OnGameEntered(platform::Message& message)
{
    // The qualified call is needed, as this class's own on_message would lead straight back here.
    CGameChatView::on_message(message); // the framework's welcome line
    CMJTableConfig* config = table_config();
    if (!config)
        return;
    append_line(config->GetWelcomeText());
    // A client that enters during a hand has missed its start, so the banner is shown now.
    if (config->IsHandRunning())
        ShowRoundBanner();
}

platform::LResult CMJGameChatView::on_message(platform::Message& message)
{
    if (message.id == client::kPaneGameEntered) {
        OnGameEntered(message);
        return 0;
    }
    if (message.id == client::kChatAppend)
        DumpChatForTest(client::PaneMessageText(message)); // every line, the players' chat among them
    return CGameChatView::on_message(message);
}

} // namespace table
