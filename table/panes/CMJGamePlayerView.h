#pragma once
// CMJGamePlayerView: the framework's player list with the look-at-hand permission. The player
// menu's item 1906 lets the user allow or forbid an onlooker who watches the own chair to see the
// own hand; the look-request popup answers another user's request the same way. Either reaches
// the pane as 0x8D1E (wparam the user id, lparam 1 allow / 0 forbid): the pane sends the
// permission to the server (221052), changes its allowed set only when that was sent, and writes
// the permission line into the chat pane. Silver comes before score in its columns. GUI thread
// only.

#include "client/panes/CGamePlayerView.h"

#include <cstdint>

namespace table {

class CMJGamePlayerView : public client::CGamePlayerView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 144;

    explicit CMJGamePlayerView(QWidget* parent = nullptr);
    ~CMJGamePlayerView() override;

    // Item 1906 for the menu's row: disabled unless the row is an onlooker watching the own
    // chair and the own user is seated; its text names the row's user when it is about one.
    void OnPrepareMenu(client::CIconMenu& menu, int row) override;
    int IsSilverFirst() override { return 1; }
    bool OnMenuCommand(int command) override;
    platform::LResult on_message(platform::Message& message) override;

    // Command 1906: the opposite of the menu user's permission, while the user is still listed.
    void OnToggleLookPermission();
    // 0x8D1E: sends the permission; 1 when it was sent (and the set and chat changed), else 0.
    int OnLookPermission(std::int32_t user_id, std::int32_t allow);
};

} // namespace table
