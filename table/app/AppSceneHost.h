#pragma once
// AppSceneHost: what the game's table scene asks of the application, answered by this game's
// application and its table view (the engine-drawn view of the main frame, which may not exist
// yet: its timers are then neither started nor killed). Owned by the application, which it
// borrows; GUI thread only.

#include "table/base/SceneHost.h"

namespace table {

class CQuliApp;

class AppSceneHost final : public ISceneHost
{
public:
    explicit AppSceneHost(CQuliApp& app) : m_app(app) {}

    int IsGameRunning() const override;
    int IsStandalone() const override;
    int HasTableData() const override;
    int HasMainWindow() const override;
    void ShowChatText(const std::string& text) override;
    std::string GetIniPath() const override;
    std::int32_t GetOwnUserId() const override;
    std::string GetUserDisplayName(std::int32_t user_id) const override;
    CMJSeatPainter* GetSeatPainter() override;
    CMJGameConnect* GetGameConnect() override;
    client::CGameApp* GetGameApp() override;
    void KillViewTimer(std::uintptr_t id) override;
    std::uintptr_t GetClockTimerId() const override;
    void StartClockTimer() override;
    void PhaseClockTimer(int first_tick_ms) override;
    void ReplayHeldNotices() override;
    void DropHeldNotices() override;
    bool IsOwnDrawHeld() const override;
    std::uintptr_t StartViewTimer(std::uintptr_t id, int ms) override;
    IGdiTableView* GetGdiTableView() const override;
    void WaitBlocking(int ms) override;

private:
    CQuliApp& m_app;
};

} // namespace table
