#pragma once
// CMJTableBase: the mahjong table object. An engine object (GameBase) that also is the table's
// headless core (MJTableCore: the records of one hand and every operation on them), with the
// state the core leaves to the table: the turn clock's block, the delayed-draw and
// delayed-discard timers, the four table fonts and the view kind (1 here; the scene states 2).
//
// It implements the core's engine ports with the engine object's operations, the timer handling
// of the table view, the clear and restore sequences of a hand and the commands of the claim
// buttons. Every operation that a later layer fills (the clock's drawing and hand, the local
// player's actions, voices, bars) is a virtual operation that does nothing here; the scene chain
// (CMJTableScene, CQuliTableScene) replaces them.
//
// The object belongs to the application and lives for the whole process; it borrows the host
// (ITableHost) and the scene services (ISceneHost). GUI thread only.

#include "engine/game/GameBase.h"
#include "table/base/SceneHost.h"
#include "table/base/TableBitmaps.h"
#include "table/base/TableScene.h"
#include "table/core/GameMessageBodies.h"
#include "table/core/GameMessageNotices.h"
#include "table/core/MJTableCore.h"
#include "table/core/MJTableHandlers.h"
#include "table/core/TableHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gdi {
class Dc;
class PaintSurface;
class WindowInput;
} // namespace gdi

namespace table {

class IGdiTableView;
class MJSceneRequests;

// Event codes the table's controls and effects raise (delivered untargeted to the table).
namespace scene_event {
constexpr std::int32_t kFirst = 210001;
constexpr std::int32_t kDealStart = 210002;
constexpr std::int32_t kDealStep = 210003;
constexpr std::int32_t kRevealFlowers = 210004;
constexpr std::int32_t kShowFlowerRow = 210005;
constexpr std::int32_t kFlowerRevealEnd = 210006;
constexpr std::int32_t kLastTileFlow = 210007;
constexpr std::int32_t kFirstTileControl = 210008;
constexpr std::int32_t kOnlookerEnter = 210009;
constexpr std::int32_t kOnlookerLeave = 210010;
constexpr std::int32_t kTileEnter = 210011;
constexpr std::int32_t kTileLeave = 210012;
constexpr std::int32_t kTileClickWait = 210013;
constexpr std::int32_t kTileClickKong = 210014;
constexpr std::int32_t kTileClickChow = 210015;
constexpr std::int32_t kTileClickPlay = 210016;
constexpr std::int32_t kTileRightPress = 210017;
constexpr std::int32_t kTileRightDrag = 210018;
constexpr std::int32_t kTileRightRelease = 210019;
constexpr std::int32_t kLastTileControl = 210020;
constexpr std::int32_t kStart = 210021;
constexpr std::int32_t kLookAtHand = 210022;
constexpr std::int32_t kChow = 210023;
constexpr std::int32_t kPong = 210024;
constexpr std::int32_t kKong = 210025;
constexpr std::int32_t kHu = 210026;
constexpr std::int32_t kPass = 210027;
constexpr std::int32_t kMusic = 210028;
constexpr std::int32_t kSkin = 210029;
constexpr std::int32_t kSort = 210030;
constexpr std::int32_t kAutoPlay = 210031;
constexpr std::int32_t kAutoPlayClick = 210032;
constexpr std::int32_t kAutoPlayRightClick = 210033;
constexpr std::int32_t kButtonHover = 210034;
constexpr std::int32_t kScreenshot = 210035;
constexpr std::int32_t kLastButton = 210036;
constexpr std::int32_t kFirstAnimation = 210037;
constexpr std::int32_t kClockStep = 210038;
constexpr std::int32_t kSystemBarSlid = 210039;
constexpr std::int32_t kSystemBarEnter = 210048;
constexpr std::int32_t kSystemBarLeave = 210049;
constexpr std::int32_t kMouseLeft = 210050;
constexpr std::int32_t kShowNote = 210051;
constexpr std::int32_t kHideNote = 210052;
constexpr std::int32_t kPrintHovered = 210053;
constexpr std::int32_t kDrawEnd = 210054;
constexpr std::int32_t kDiscardEnd = 210055;
constexpr std::int32_t kSortEnd = 210056;
constexpr std::int32_t kShowOwnHand = 210057;
constexpr std::int32_t kWildFlashEnd = 210058;
constexpr std::int32_t kLastAnimation = 210059;
// The sort pointer has faded out (the fade's completion; past the scene's own ranges, so it goes
// to OnButton).
constexpr std::int32_t kPointerFaded = 210066;
} // namespace scene_event

// Program sounds of the table.
namespace table_sound {
constexpr int kCountdown = 29000; // + seconds left, 0-5
constexpr int kStart = 29010;
constexpr int kButtonHover = 29011;
constexpr int kFollowedDealer = 29012;
constexpr int kTileHover = 29100;
constexpr int kDice = 29101;
constexpr int kHandTiles = 29102;
constexpr int kDiscard = 29103;
constexpr int kToRiver = 29104;
constexpr int kNoWinner = 29106;
constexpr int kWin = 29107;
} // namespace table_sound

// The table view's window timers the table acts on.
namespace table_timer {
constexpr std::uintptr_t kIndicator = 3;
constexpr std::uintptr_t kWildFlash = 4;
constexpr std::uintptr_t kLookWait = 7;
constexpr std::uintptr_t kDelayedDraw = 10;
constexpr std::uintptr_t kDelayedDiscard = 11;
constexpr std::uintptr_t kSceneSpare = 100;
constexpr std::uintptr_t kFirstHook = 1984;
constexpr std::uintptr_t kLastHook = 2008;
constexpr std::uintptr_t kFirstClock = 10000;
} // namespace table_timer

// Clock directions: twice the screen seat; 6 is the local player.
constexpr int kOwnDirection = 2 * kOwnSeat;

// Wait kinds of the turn clock: what the local player is choosing.
namespace wait_kind {
constexpr int kNone = 0;
constexpr int kClaim = 1; // a claim waits for another player's win
constexpr int kKong = 2;
constexpr int kChow = 3;
} // namespace wait_kind

// The turn clock's state (the scene draws it with sprites, view kind 1 paints it).
struct TurnClockState
{
    static constexpr int kHandOffset = 4;
    static constexpr int kDigitsOffsetX = 24;
    static constexpr int kDigitsOffsetY = 25;

    int counting { 0 };     // the seconds run for the player the clock points at
    int seconds { 0 };      // 0-99
    int point_to { 0 };     // direction of the hand's target, 2 × seat
    int wait_kind { 0 };    // wait_kind
    int claim_window { 0 }; // a discard may still be claimed
    int shown { 0 };        // the clock is visible
    int show_digits { 0 };  // view kind 1 paints the seconds
    int shown_direction { 0 };
    int hand_x { kHandOffset };
    int hand_y { kHandOffset };
    int digits_x { kDigitsOffsetX };
    int digits_y { kDigitsOffsetY };
};

// A font of the table: height in pixels (negative: character height), weight, escapement in
// tenths of a degree and whether angles follow the coordinate system (turned text).
struct TableFont
{
    int height { 0 };
    int weight { 0 };
    int escapement { 0 };
    bool lh_angles { false };
};

class CMJTableBase : public engine::GameBase, public MJTableCore, public IMJTableHandlers, public TableScene
{
public:
    static constexpr int kViewKind = 1;
    static constexpr int kFontCount = 4;
    static constexpr int kStallAfterSeconds = 30;
    static constexpr int kStallEverySeconds = 10;
    static constexpr int kCountdownBelow = 6;
    static constexpr std::uint32_t kSoundFlagsAsync = 1;
    static constexpr std::uint32_t kSoundFlagsStart = 5;
    static constexpr std::uint32_t kSoundFlagsHover = 0x11;
    static constexpr int kClockSize = 65;

    CMJTableBase(ITableHost& host, ISceneHost& services);
    ~CMJTableBase() override;
    CMJTableBase(const CMJTableBase&) = delete;
    CMJTableBase& operator=(const CMJTableBase&) = delete;

    // ---- The table as the application, the frame and its view see it.
    engine::GameBase* GetGame() override { return this; }
    CMJSeatMap& GetSeatMap() override { return *this; }
    IMJTableHandlers* GetTableHandlers() override { return this; }
    void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body) override
    {
        MJTableCore::LogGameMessage(message_id, body);
    }
    // The view of kind 1 paints the whole table anew.
    void RefreshItems(int kind) override;
    // The view of kind 1 resets itself after a hand (its ResetAfterHand); nothing of the table.
    void ResetAfterHand() override {}
    void RelayoutScene() override { LayoutBars(); }
    void ReloadSkinBitmaps() override { InitTable(); }

    // The skin bitmaps, then the engine's second after-screen hook.
    virtual void InitTable();
    // The skin bitmaps of view kind 1 from the current skin, by their skin-library names.
    virtual void LoadSkinBitmaps();
    virtual void CreateFonts();
    const TableFont& Font(int index) const { return m_fonts[static_cast<std::size_t>(index) % kFontCount]; }

    void OnTimer(std::uintptr_t id) override;
    // Over-time counter and local-operation flag to 0.
    void ResetTurnState() override;
    void ClearTable() override;
    void RestoreTable() override;
    // The hand state rebuilt from the configuration's game state: wall, rivers, pending tile,
    // flowers, melds, then the own hand.
    void RestoreRecords();

    // ---- The variant's answers that the core does not hold.
    virtual int IsJokerFlashOn() const { return 1; }
    virtual int HasExtraButton(int /*index*/) const { return 0; }
    // The extra operations 0 to 4 (empty in every table class).
    virtual int RunExtraOperation(int /*index*/) { return 0; }

    // ---- Game message handlers (the scene replaces the new round, the closed claim window,
    // the kong call, the own hand and the result).
    MessageLimits GetMessageLimits() const override;
    void BeginNotice(std::uint32_t age_ms) override;
    void EndNotice() override;
    int OnNewRound() override;
    int OnGameResult(const ResultNotice& notice) override;
    int OnFlowerReplaced(const FlowerNotice& notice) override;
    int OnDiscard(const DiscardNotice& notice) override;
    int OnDrawTile(const DrawNotice& notice) override;
    int OnClaimClosed() override;
    int OnPong(const MeldNotice& notice) override;
    int OnPongCalled(const ClaimCalledNotice& notice) override;
    int OnChow(const MeldNotice& notice) override;
    int OnChowCalled(const ClaimCalledNotice& notice) override;
    int OnKongCalled(const KongCalledNotice& notice) override;
    int OnKong(int message_id, const MeldNotice& notice) override;
    int OnHandTiles(const HandTilesNotice& notice) override;
    int OnLookAtHandAnswer(const LookAnswerNotice& notice) override;
    int OnPlayerStatus(const PlayerStatusNotice& notice) override;
    // Every concealed record of the seat in use, and its drawn-tile record, get the unknown face.
    virtual void HideHandFaces(int seat);
    // A seated player's claim buttons off; a wait kind ends with the hand's marks cleared.
    virtual void EndClaimChoice();

    // ---- Turn clock.
    virtual int IsCounting() const { return m_clock.counting; }
    virtual void SetCounting(int on) { m_clock.counting = on ? 1 : 0; }
    virtual int IsClaimWindowOpen() const { return m_clock.claim_window; }
    virtual void SetClaimWindow(int open) { m_clock.claim_window = open ? 1 : 0; }
    virtual int GetClockSize() const { return kClockSize; }
    virtual int GetSeconds() const { return m_clock.seconds; }
    virtual void SetSeconds(int seconds);
    // The seconds a server message sets, less the time since it came; the clock's timer is put in
    // step with what is left (CMJTableBaseNoticeClock.cpp).
    void SetNoticeSeconds(int seconds);
    virtual void DecSeconds();
    virtual int GetWaitKind() const { return m_clock.wait_kind; }
    virtual void SetWaitKind(int kind) { m_clock.wait_kind = kind; }
    virtual int PW_GetPointTo() const { return m_clock.point_to; }
    // Base: the target direction only.
    virtual void SetPointTo(int direction) { m_clock.point_to = direction; }
    // Base: each of the hand's steps repaints the clock, then a blocking pause of 100 ms.
    virtual void PW_MoveClockHand(int from, int to);
    // Base: the clock's square repainted at once through the view's back buffer.
    virtual void DrawClock();
    // Base: the clock for the player whose turn it is, its seconds and the game timer.
    virtual void StartClock();
    void ResetClock() override;
    const TurnClockState& Clock() const { return m_clock; }

    // ---- Commands of the claim buttons. The claims answer 1 when the claim was carried out
    // now, 0 when it was refused, could not be sent, waits for the claim window or only opened
    // (or closed) the choice among the own tiles.
    virtual void OnStartButton();
    virtual int OnPongButton();
    virtual int OnKongButton();
    virtual void OnChowButton();
    virtual void OnPassButton();
    virtual int OnHuButton();
    virtual int OnHuCommand() { return OnHuButton(); }

    // ---- The local player's operations (base: the view's dialog buttons, no sprites).
    virtual void OnTimeOut();
    virtual void EnableClaimButton(int button, int on);
    virtual void EnableClaimButtons(int on);
    virtual void ShowBars(int show);
    virtual void LayoutBars();
    virtual void BeginTurn();
    virtual void ThrowDice();
    // Stops the delayed-draw and delayed-discard timers.
    virtual void KillAutoTimers();
    virtual void DrawFromWall();
    virtual void ShowWildcardDraw();
    virtual void CheckKongOption();
    virtual void SetWinOption(std::uint32_t word);
    // The local player's claims and plays, each one request: true when it was carried out (a
    // kong's replacement may still follow after its pause), false when it was refused, queued or
    // could not be sent, or (a flower) brought no replacement tile.
    virtual bool DoConcealedKong(TileId tile);
    virtual bool DoUpgradeKong(TileId tile);
    virtual bool DoKong();
    virtual bool DoPong();
    virtual bool DoChow();
    virtual bool DoFlower(int entry);
    virtual bool DoDiscard(int entry);
    virtual void AddFlower(int seat, TileId tile);
    // The seat's flowers shown where they lie: the part of its flower strip they cover is painted
    // anew.
    virtual void LayoutFlowerRow(int seat);
    // The joker marks of the own concealed records and of the drag record cleared.
    virtual void ClearJokerMarks();
    // The seat's face-up hand from a tile list, keeping its drawn tile apart.
    virtual void LayoutHandTiles(int seat, const TileList& list);
    virtual void MarkKongCandidatesForTurn() { MarkKongCandidates(); }
    // The kong button's caption of the view of kind 1 ("杠" or "消").
    virtual std::string GetKongCaption() const;
    virtual void SetKongCaption(const std::string& caption);

    // ---- Voices: the seat's voice files played directly, cutting off what plays.
    virtual std::string GetClaimSoundName(int kind) const;
    virtual std::string GetVoiceFolder(int seat) const;
    virtual int GetTileVoiceNumber(TileId tile) const { return GetTileKind(tile); }
    virtual void PlayVoice(int seat, const std::string& name);
    virtual void PlayTileVoice(int seat, TileId tile);
    // The claim voice of kind `kind` for the seat.
    void PlayClaimVoice(int seat, int kind) { PlayVoice(seat, GetClaimSoundName(kind)); }

    // ---- Requests (through the scene's request builders; 0 while there are none).
    MJSceneRequests* Requests();
    virtual int SendTableStalled();
    virtual int SendPlayerStatus(int status);

    // ---- Hand keeping, dice, deal and pointer input of view kind 1 (the scene replaces the
    // first ones; the pointer operations are this view's only).
    void DealOwnHand() override;
    void DealAnimation() override;
    // A drawn wildcard that joins the row keeps its face (only the wildcard flash shows the joker
    // picture); any other tile is merged into its place.
    void InsertDrawnTile(int seat) override;
    // At seats 1 and 2, whose painters draw the records upwards, an upgraded pong moves down one
    // record and its block's top record takes the fourth tile over the middle one, so that it is
    // drawn last, over the row (seats 0 and 3 keep the fourth tile in record n - 3).
    void UpgradeKongSeat1(const MJMeldRecord& meld) override;
    void UpgradeKongSeat2(const MJMeldRecord& meld) override;
    void MarkKongCandidates() override;
    void DropDraggedTile(int target) override;
    virtual void RollDice(int first, int second);
    // The dice rectangle shows frame `frame` (0-8) of the two dice strips.
    virtual void DrawDice(int first, int second, int frame);
    virtual int GetRaisedTile(int seat) const;
    virtual void RaiseHandTile(int seat, int index);
    virtual int HitTestOwnHand(int x, int y) const;
    // Window input of the view of kind 1; the answer of the last move or right press is the
    // cursor mode (LastCursorMode).
    void OnMouseMove(int flags, int x, int y) override;
    void OnLButtonDown(int flags, int x, int y) override;
    virtual int BeginTileDrag(int flags, int x, int y);
    int LastCursorMode() const { return m_cursor_mode; }

    // ---- The table of view kind 1: its pictures, the view it draws into and its drawing
    // (CMJTableBasePaint, Redraw and Geometry). While no view is attached every repaint does
    // nothing.
    TableBitmaps& Bitmaps() { return m_bitmaps; }
    const TableBitmaps& Bitmaps() const { return m_bitmaps; }
    // The view of kind 1 attaches its back buffer surface and pointer input (null detaches);
    // with a view the layouts take the sizes of the view's pictures.
    void AttachView(gdi::PaintSurface* surface, gdi::WindowInput* input);
    gdi::PaintSurface* GetPaintSurface() const { return m_surface; }
    gdi::WindowInput* GetWindowInput() const { return m_input; }
    // Everything of the table: banker line, wall, then per seat hand, river, pending tile and
    // flowers, last the clock.
    virtual void PaintTable(gdi::Dc& dc);
    virtual void DrawBankerInfo(gdi::Dc& dc);
    virtual void PaintClock(gdi::Dc& dc);
    virtual void DrawHand(gdi::Dc& dc, int seat);
    virtual void DrawHandSeat0(gdi::Dc& dc);
    virtual void DrawHandSeat1(gdi::Dc& dc);
    virtual void DrawHandSeat2(gdi::Dc& dc);
    virtual void DrawHandSeat3(gdi::Dc& dc);
    virtual void DrawRiver(gdi::Dc& dc, int seat);
    virtual void DrawRiverSeat0(gdi::Dc& dc);
    virtual void DrawRiverSeat1(gdi::Dc& dc);
    virtual void DrawRiverSeat2(gdi::Dc& dc);
    virtual void DrawRiverSeat3(gdi::Dc& dc);
    virtual void DrawPendingTile(gdi::Dc& dc, int seat);
    virtual void DrawFlowers(gdi::Dc& dc, int seat);
    virtual void DrawFlowersSeat0(gdi::Dc& dc);
    virtual void DrawFlowersSeat1(gdi::Dc& dc);
    virtual void DrawFlowersSeat2(gdi::Dc& dc);
    virtual void DrawFlowersSeat3(gdi::Dc& dc);
    virtual void DrawWall(gdi::Dc& dc);
    // Partial repaints through the view's back buffer.
    virtual void RedrawPendingTile(int seat);
    virtual void RedrawRiver(int seat);
    virtual void RedrawBankerInfo();
    virtual void RedrawIndicator();
    // Everything of the table that lies in `area` painted anew over the view's background (an
    // area whose content went away, as the enlarged indicator after its time).
    void RedrawTableRect(const engine::Rect& area);
    void ShowHandTiles(int seat) override;
    void ShowWall() override;
    // The hand rows of the view of kind 1: the side rows 10 pixels from the view's edges, the
    // top and bottom rows 4 pixels.
    engine::Rect GetSeatRect(int seat) const override;
    // The tile sizes of the view of kind 1's pictures (the own tiles 42 x 60 at every size).
    static TileMetrics GdiTileMetrics();
    // The own face-up hand of the view of kind 1 lies in lying tiles from the row's right end,
    // its drawn tile at the very end.
    void SetDrawnTile(int seat, TileId tile) override;
    void LayoutHandSeat3(const TileList& list) override;
    void ShowHandFaceUpSeat3(const TileList& list) override;
    // The look-at-hand button usable again.
    virtual void EnableLookButton();
    // The timer hook for ids 1984 to 2008 (empty in every table class).
    virtual void OnHookTimer(std::uintptr_t /*id*/) {}

    ISceneHost& Services() const { return m_services; }
    int GetDelayedDrawTimer() const { return m_delayed_draw_timer; }
    int GetDelayedDiscardTimer() const { return m_delayed_discard_timer; }
    void SetDelayedTimers(int draw, int discard)
    {
        m_delayed_draw_timer = draw;
        m_delayed_discard_timer = discard;
    }

protected:
    // The own chow choice opens: its voice, `button_off` and the pass button off, the claim sent,
    // the hand's chow candidates raised and the wait on the chow.
    void BeginChowChoice(ClaimKind button_off);
    // A pong or chow laid by `notice`'s chair: the meld placed by `place`, the source's pending
    // tile cleared and the clock turned to the claimant with the discard time.
    using MeldPlacer = void (MJTableCore::*)(int seat, const MJMeldRecord& meld);
    int TakeClaimedMeld(const MeldNotice& notice, const char* what, MeldPlacer place);
    // An own claim the server carried out, laid from its request body: the pong with the clock
    // turned to the own seat, the chow with the claim buttons off and the hand's marks cleared,
    // the kong on a discard without its drawn tile (false when the body does not read).
    void LayOwnPong(const MeldBody& body);
    void LayOwnChow(const MeldBody& body);
    bool LayOwnKongOnDiscard(const MeldBody& body, const TileReply& reply);
    // The own kong laid by `place`, the hand's marks cleared and the replacement drawn after its pause.
    void LayOwnKong(MeldPlacer place, const MJMeldRecord& meld, const TileReply& reply);
    // ---- The core's engine ports.
    int view_width() const override;
    int view_height() const override;
    int system_bar_height() const override { return 0; }
    void schedule_event(int code, int data, int delay_ms) override;
    void move_tile_sprite(int /*object*/, int /*x*/, int /*y*/) override {}
    void release_mouse_capture() override;
    // The view of kind 1 keeps the mouse while a tile is dragged.
    void capture_mouse();
    // The point of the last pointer input the view of kind 1 forwarded.
    ViewPoint cursor_in_table_view() const override { return m_pointer; }
    // The upgrade of a pong at seat 1 or 2 (UpgradeKongSeat1, UpgradeKongSeat2).
    void upgrade_kong_on_top_record(int seat, const MJMeldRecord& meld);
    void refresh_operation_bar() override;

    // One second of the turn clock.
    void ClockTick();
    // Timers 10 and 11: report the watched player's draw or discard.
    void OnDelayedActionTimer(std::uintptr_t id);
    // The chair whose turn it is to report a stalled table after `over_time` seconds at 0.
    int StallReporter(int over_time) const;
    // Clock seconds minus one, and the time-out when they run out.
    void CountDownForWait();
    // The view of kind 1; null while there is none.
    IGdiTableView* View() const;
    // The clock turned to the seat from the direction its hand starts a turn at.
    void TurnClockTo(int seat);
    // The clock turned from the seat that discarded to the seat after it.
    void TurnClockPast(int seat);
    // Where the clock hand starts a turn: the direction it shows (the scene: its target).
    virtual int clock_hand_origin() const { return m_clock.shown_direction; }
    // The claim records and buttons of another seat's discard; false when no seat has a claim
    // and the claim window closed at once.
    bool OfferClaimsOnDiscard(const DiscardNotice& notice, int seat);
    // A step the scene adds to a discard, after the discarded tile is shown.
    virtual void after_discard_shown(const DiscardNotice& /*notice*/) {}
    // The seat's pending tile out of use and repainted.
    void ClearPendingOf(int seat);
    // The wall record at `position` taken (checked), the wall repainted.
    void TakeWallPosition(int position);
    // A meld record from the request body of an own claim with the reply's replacement tile.
    bool MeldFromBody(int message_id, const MeldBody& body, TileId replacement, MJMeldRecord& out) const;
    // After an own kong or flower: the replacement tile into record 0 and what it offers.
    void FinishReplacement(const TileReply& reply);
    // The same after the replacement's pause: a blocking one, so that a click or a server message
    // that comes meanwhile meets the hand with its replacement.
    void FinishReplacementAfterPause(const TileReply& reply);
    // Blocks for `ms` through the host: painting goes on, input, messages and timers wait.
    void Pause(int ms);
    // The own drawn-tile record takes `tile`, face down in the hand.
    void TakeDrawnTile(TileId tile);
    // After a draw: the flowers to lay out, or else the kong and win options of the new hand.
    void OfferAfterDraw(std::uint32_t win_rule_word);
    // The two own tiles an own chow claims: the two raised, or the only pair the choice lists
    // when one is raised; nullopt when there is none or it makes no chow with the discard.
    std::optional<std::array<TileId, 2>> ChowPairToClaim();
    // The claim reply of an own claim read: true when it was carried out (code 10).
    bool TakeClaimReply(int code);
    // The control of a claim kind (1 碰 ... 5 过, 6 to 10 the extra buttons); 0 for none.
    static int ControlOfClaim(int kind);

    TurnClockState m_clock {};
    std::uint32_t m_notice_age_ms { 0 }; // how old the message being handled is
    bool m_notice_run_out { false };     // its clock's whole time has passed
    int m_delayed_draw_timer { 0 };
    int m_delayed_discard_timer { 0 };
    std::array<TableFont, kFontCount> m_fonts {};
    std::string m_kong_caption { "杠" };
    int m_cursor_mode { 0 };
    ViewPoint m_pointer {};

    // Repaints `area` through the view's back buffer: the view's background, then `paint`
    // clipped to the area, then the area shown. Nothing without a view or for an empty area.
    void RepaintArea(const engine::Rect& area, const std::function<void(gdi::Dc&)>& paint);
    // How many of the list's tiles a face-up layout of the own seat from record `first` lays.
    int CountLaidOwnTiles(const TileList& list, int first) const;
    // Records first..last of the own seat placed as face-up lying tiles from the row's end.
    void PlaceLaidOwnTiles(int first, int last);

private:
    ISceneHost& m_services;
    TableBitmaps m_bitmaps {};
    gdi::PaintSurface* m_surface { nullptr };
    gdi::WindowInput* m_input { nullptr };
    std::unique_ptr<MJSceneRequests> m_requests;
};

} // namespace table
