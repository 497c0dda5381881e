/*
 * Offers the look-at-hand permission in the player list's menu and carries out the choice.
 * OnPrepareMenu words and enables the item, and OnMenuCommand passes a click to
 * OnToggleLookPermission. That one sends the pane a message instead of calling OnLookPermission,
 * so the menu and other senders of the message share one path. The permission set and the chat
 * line follow only after the connection has taken the answer.
 */
#include "table/panes/CMJGamePlayerView.h"

#include "client/CGameApp.h"
#include "client/CIconMenu.h"
#include "client/MenuFlags.h"
#include "client/MenuResources.h"
#include "net/NkbLog.h"
#include "platform/Messages.h"
#include "table/net/CMJGameConnect.h"
#include "table/panes/CMJGameChatView.h"

namespace table {

namespace {

constexpr int kUserColumn = 0;

CMJGameChatView* mahjong_chat(client::CGameApp& app)
{
    client::IGameFrame* frame = app.GetMainFrame();
    return frame ? dynamic_cast<CMJGameChatView*>(frame->GetChatView()) : nullptr;
}

} // namespace

CMJGamePlayerView::CMJGamePlayerView(QWidget* parent) : CGamePlayerView(kTemplateId, parent) {}

CMJGamePlayerView::~CMJGamePlayerView() = default;

void CMJGamePlayerView::OnPrepareMenu(client::CIconMenu& menu, int row)
{
    client::CGameApp* app = GetGameApp();
    const int user = MenuUser();
    const std::uint32_t off = client::mf::kByCommand | client::mf::kGrayed | client::mf::kDisabled;
    // The item stays grayed when the row's user is no onlooker or the own user is one; the return
    // comes before the text changes, so no name is put into it.
    if (!app || !app->IsLookOnUser(user) || app->IsLookOn()) {
        menu.EnableMenuItem(client::kCmdAllowLook, off);
        return;
    }
    const std::string name = List().GetItemText(row, kUserColumn);
    // The text offers the opposite of the present state: a user already in the set gets the word
    // for forbid, another the word for allow.
    menu.SetItemText(client::kCmdAllowLook, (IsInIdSet(user) ? "禁止" : "允许") + name + "看牌",
                     client::mf::kByCommand);
    if (app->GetPlayerChair(user) == app->GetChairNO())
        menu.EnableMenuItem(client::kCmdAllowLook, client::mf::kByCommand | client::mf::kEnabled);
    else
        menu.EnableMenuItem(client::kCmdAllowLook, off);
}

bool CMJGamePlayerView::OnMenuCommand(int command)
{
    if (command == static_cast<int>(client::kCmdAllowLook)) {
        OnToggleLookPermission();
        return true;
    }
    return CGamePlayerView::OnMenuCommand(command);
}

void CMJGamePlayerView::OnToggleLookPermission()
{
    const int user = MenuUser();
    // The user may have left the list while the menu was open; nothing is sent then.
    if (List().FindItemByData(user) < 0)
        return;
    platform::send(handle(), client::kLookPermission, static_cast<platform::WParam>(user),
                   IsInIdSet(user) ? 0 : 1);
}

int CMJGamePlayerView::OnLookPermission(std::int32_t user_id, std::int32_t allow)
{
    client::CGameApp* app = GetGameApp();
    auto* connection = app ? dynamic_cast<CMJGameConnect*>(app->GetConnect()) : nullptr;
    std::string text;
    // A null application also gives a null connection, so past this test app can be used without
    // another check.
    if (!connection || !connection->SendLookAtHandAnswer(text, user_id, allow)) {
        net::Nkb_Log("look permission for user %d not sent: %s", user_id, text.c_str());
        return 0;
    }
    if (allow)
        LookPermissions().insert(user_id);
    else
        LookPermissions().erase(user_id);
    const LookPermissionRecord record { app->GetUserID(),  app->GetRoomID(), app->GetTableNO(),
                                        app->GetChairNO(), user_id,          allow };
    if (CMJGameChatView* chat = mahjong_chat(*app))
        chat->ShowLookPermission(record);
    return 1;
}

platform::LResult CMJGamePlayerView::on_message(platform::Message& message)
{
    if (message.id == client::kLookPermission)
        return OnLookPermission(static_cast<std::int32_t>(message.wparam), message.lparam != 0 ? 1 : 0);
    return CGamePlayerView::on_message(message);
}

} // namespace table
