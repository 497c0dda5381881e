#pragma once
// CQuliTableScene: this game's table scene, the one the application makes. It fixes the game's
// constants on top of the mahjong scene: 136 tiles (ids 0-135, no flower tiles in the wall),
// eight flower places per seat, the rule flag word handed to the rules calls, and the view kind
// of the engine-drawn table; its own table pictures add the result panel's background.
//
// It also carries the operations the scene chain leaves empty: the turn clock's hand, digits and
// countdown (CQuliTableSceneClock.cpp), the local player's turn, claims, draws and discards with
// the time-out (CQuliTableSceneTurn.cpp), the buttons, tool bar and voices
// (CQuliTableSceneButtons.cpp), the picture tool bar, information panel and result panel
// (CQuliTableSceneResult.cpp) and the auto-play step (CQuliTableSceneAutoPlay.cpp).
//
// Owned by the application for the whole process. GUI thread only.

#include "rules/LogicRecords.h"
#include "table/core/AutoPlayDecision.h"
#include "table/core/ClockHandSteps.h"
#include "table/core/GameMessageBodies.h"
#include "table/core/GameSettings.h"
#include "table/scene/CMJTableScene.h"
#include "table/scene/ResultPanelCanvas.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace engine {
class ImageButton;
}

namespace table {

namespace wait_kind {
constexpr int kWin = 4; // a win waits for the claim window to close
} // namespace wait_kind

// The previous hand's result as the result panel draws it: the result record and the entries of
// the four chairs that follow it (zero where the server sent fewer).
struct StoredResult
{
    static constexpr std::size_t kEntries = 4;
    rules::QuliResultRecord record {};
    std::array<rules::SeatResultBlock, kEntries> entries {};

    // The entry of a chair (an empty one for a chair that is none).
    const rules::SeatResultBlock& Entry(int chair) const;
};

class CQuliTableScene : public CMJTableScene
{
public:
    static constexpr std::uint32_t kRuleFlags = 0x90082100;
    static constexpr int kTileTotal = 136;
    static constexpr int kFlowerSlots = 8;
    static constexpr int kHandSlots = 18;
    static constexpr int kHandSize = 14;

    // Tool-bar codes of this game's picture buttons (the screenshot's is the scene's 210035).
    static constexpr std::array<std::int32_t, 4> kToolCodes { 210028, 210029, 210030, 210031 };
    static constexpr int kToolButtons = 6; // 音乐 换肤 排序 托管 截图 上局
    static constexpr int kMusicTool = 0;
    static constexpr int kSortTool = 2; // 排序's place among them
    // Also installs this game's tile rules for the rules functions the table calls.
    CQuliTableScene(ITableHost& host, ISceneHost& services);

    std::uint32_t GetRuleFlags() const override { return kRuleFlags; }
    int GetTileTotal() const override { return kTileTotal; }
    int GetFlowerSlots() const override { return kFlowerSlots; }
    int GetHandSlotCount() const override { return kHandSlots; }
    int GetHandSize() const override { return kHandSize; }

    // The style's table pictures, then the result panel's background.
    void LoadTableResources(const std::string& style) override;
    std::int32_t ResultPanelPicture() const { return m_result_panel; }

    // The hand's records and this layer's turn state (pending claim, kong and win options).
    void ClearTable() override;

    // ---- Turn clock. Refused (logged) while the turn chair names no seat.
    void StartClock() override;
    void DrawClock() override;
    void PW_MoveClockHand(int from, int to) override;
    void PW_Moveing(const engine::EventData& data) override;
    int PW_GetPointTo() const override;
    void ResetClock() override;
    int IsClockShown() const { return m_clock_shown; }
    int ShownDirection() const { return m_shown_direction; }

    // ---- The local player's turn and actions.
    void CheckKongOption();
    void SetWinOption(std::uint32_t word);
    bool DoPong() override;
    bool DoChow() override;
    bool DoKong() override;
    bool DoConcealedKong(TileId tile) override;
    bool DoUpgradeKong(TileId tile) override;
    bool DoDiscard(int entry) override;
    void DrawFromWall() override;
    void ShowWildcardDraw() override;
    void OnTimeOut() override;
    void ThrowDice() override;
    // A draw ends whatever claim of the last discard was pending: its window has closed.
    int OnDrawTile(const DrawNotice& notice) override;
    void StartDealing() override { DealAnimation(); }
    void RevealFlowers() override;
    void ShowFlowerRow(int seat) override;
    int IsClaimPending() const { return m_pending_claim; }
    // The tile of an own kong from a pong that the server holds (210050) while another chair may
    // rob it; kNoTile when none waits. While one waits nothing else is sent for the own turn: no
    // discard, by hand, by time-out or by auto-play.
    TileId WaitingKongTile() const { return m_waiting_kong; }
    bool IsKongWaiting() const { return m_waiting_kong != kNoTile; }
    int GetKongOption() const { return m_kong_option; }
    int GetWinOption() const { return m_win_option; }

    // ---- The pointer's left button: noted for the test hook (where, and what the clock and the
    // claim bar show as it reaches the scene), then the engine's.
    void OnLButtonDown(int flags, int x, int y) override;
    void OnLButtonUp(int flags, int x, int y) override;

    // ---- Buttons, tool bar and voices.
    void OnStartButton() override;
    int OnPongButton() override;
    int OnKongButton() override;
    void OnChowButton() override;
    // The win claimed: 1 when the server took it; a queued claim waits for the claim window (0).
    int OnHuButton() override;
    void OnPassButton() override;
    void RequestLookAtHand() override;
    void ToggleMusic() override;
    void OnSortButton() override;
    // The sort pointer's particles started with its sweep or stopped; its end once faded.
    void RunPointerEmitters(bool run);
    void EndPointerSweep();
    void NextSkin() override;
    void ToggleAutoPlay() override;
    // Auto-play on (its banner shown), and its end as the toggle does it (the chat line it wrote).
    bool IsAutoPlayShown();
    std::string EndAutoPlay();
    void SaveScreenshot() override;
    void PlayVoice(int seat, const std::string& name) override;
    void PlayTileVoice(int seat, TileId tile) override;
    // The file a screenshot taken now would be written to.
    std::string ScreenshotPath(const std::tm& now) const;

    // ---- This game's bars, panels and result.
    void CreateButtons() override;
    void ShowBars(int show) override;
    void LayoutBars() override;
    void HideToolButtons() override;
    void ShowToolButtons() override;
    void DumpToolPlaces();
    void ShowWall() override;
    void DrawInfoPanel();
    // Centres the info panel on the info area of the centre panel, which moves with the view.
    void PlaceInfoPanel();
    void RedrawBankerInfo() override;
    int CountWallTiles() const;
    void DrawResultPanel();
    // The '|'-separated fan name `index` of the stored result's text (bounded, empty when missing).
    std::string GetFanName(int index) const;
    void ResetAfterResult();
    // A new view size: the bars and seats follow (the scene's layout), and a result panel that
    // is up moves to the new centre with its 确定.
    void OnLayout() override;
    int OnButton(std::int32_t code, const engine::EventData& data, std::int32_t target) override;
    int OnGameResult(const ResultNotice& notice) override;
    int OnNewRound() override;
    int OnPlayerStatus(const PlayerStatusNotice& notice) override;
    void after_restore_clear() override;
    void before_restore_clock() override;
    void SetOperationBarOff() override;
    // The hands revealed at the result, each tile of a concealed kong kept face down: from record
    // 1, and (the LayoutHandSeat members) with the drawn or winning tile apart in record 0.
    void ShowHandFaceUpSeat0(const TileList& list) override;
    void ShowHandFaceUpSeat1(const TileList& list) override;
    void ShowHandFaceUpSeat2(const TileList& list) override;
    void ShowHandFaceUpSeat3(const TileList& list) override;
    void LayoutHandSeat0(const TileList& list) override;
    void LayoutHandSeat1(const TileList& list) override;
    void LayoutHandSeat2(const TileList& list) override;
    void LayoutHandSeat3(const TileList& list) override;
    int IsConcealedKongTile(int seat, TileId tile) const;
    int IsResultPanelUp() const override;
    int HasPreviousResult() const { return m_no_previous_result ? 0 : 1; }
    const StoredResult& Result() const { return m_result; }
    // What the last DrawResultPanel drew, in drawing order.
    const std::vector<ResultPanelMark>& PanelMarks() const { return m_panel_marks; }
    std::int32_t ResultPanel() const { return m_result_plane; }
    engine::ImageButton* OkButton() const { return m_ok_button; }
    engine::ImageButton* PicturedTool(int index) const;

    // ---- Auto-play.
    void LoadAIWeights() override;
    void AutoPlayStep() override;
    int ChooseDiscard() const;
    const AIWeights& Weights() const { return m_weights; }
    void SetWeights(const AIWeights& weights) { m_weights = weights; }

protected:
    // A claim's reply: queued makes the claim pending with `queued_kind`; done clears pending and
    // the wait kind, silences the countdown and gives the discard seconds. True when done.
    bool TakeClaimReply(int code, int queued_kind, bool redraw_when_queued);
    // The clock ran out on a turn that must draw: the wait ends, the countdown runs again with
    // the discard seconds, and the wall gives the tile.
    void DrawOnTimeOut();
    // The waiting kong sent again (after the window closed, or at the end of the own count): true
    // while it is laid or still waits; once refused its marks are cleared and the turn goes on
    // with the discard time.
    bool RepeatWaitingKong();
    // The waiting kong is over, whatever the answer: its marks and raised tiles cleared.
    void EndWaitingKong();
    // The hand's steps still queued are dropped: the clock is set at once.
    void DropClockSteps();
    // The screen point at the centre of an own hand entry.
    engine::Point OwnTileCentre(const MJTile& entry) const;
    // A sprite shows `tile` from the large tile strip.
    void SetLargeTileImage(engine::Entity& sprite, TileId tile) const;
    engine::ImageButton* CreateButton(const std::string& pack, std::int32_t code, const std::string& hint,
                                      int flags, bool sounds);
    void PlaceRevealedHand(int seat, const TileList& list, bool with_drawn_tile);

    int m_clock_shown { 0 };
    int m_shown_direction { 0 };
    int m_clock_generation { 0 };
    int m_pending_claim { 0 };
    TileId m_waiting_kong { kNoTile };
    int m_kong_option { 0 };
    int m_win_option { 0 };
    TileId m_win_tile { kNoTile };
    int m_auto_counter { 0 };
    AIWeights m_weights {};

private:
    // "state press|release X Y SS LIT" (HandDump.h) while the hook writes.
    void note_left_button(const char* what, int x, int y);
    void store_result();
    void take_concealed_kongs();
    void hide_result_panel();
    void draw_winner_row(ResultPanelCanvas& canvas, int chair, int row_y) const;
    void draw_result_column(ResultPanelCanvas& canvas, int chair) const;
    void draw_result_tile(ResultPanelCanvas& canvas, int x, int y, TileId tile, bool face_down) const;
    // Whether the style's picture folder is on disk; logs the one that is not.
    bool style_folder_exists(const std::string& style) const;

    std::int32_t m_result_panel { 0 };
    std::int32_t m_result_plane { 0 };
    int m_result_control { 0 };
    int m_no_previous_result { 1 };
    int m_panel_shown { 0 };
    StoredResult m_result {};
    std::vector<ResultPanelMark> m_panel_marks;
    std::array<std::array<TileId, 4>, kSeats> m_concealed_kongs {};
    engine::ImageButton* m_ok_button { nullptr };
    engine::ImageButton* m_last_result_button { nullptr };
    std::array<engine::ImageButton*, kToolButtons> m_pictured_tools {};
    std::int32_t m_drawn_icon { 0 };
    std::int32_t m_self_drawn_icon { 0 };
    std::int32_t m_win_icon { 0 };
};

} // namespace table
