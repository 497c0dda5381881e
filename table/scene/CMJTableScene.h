#pragma once
// CMJTableScene: the engine-drawn mahjong table (view kind 2). It draws every tile record of the
// hand state through a pool of engine sprites (a record in use is bound to one pool entry; before
// an area is redrawn the pool is validated and the changed records lose their sprites), gives the
// local player's concealed tiles tile controls that raise the scene's engine events, loads the
// scene's pictures from the skin folders and creates its long-lived objects once (buttons, bars,
// clock, dice, plates, marks, effects), routes the engine events of its controls by code range,
// and follows the game server's mahjong messages (IMJTableHandlers: the dispatcher calls them
// with records already checked).
//
// Operations of the later layers (the clock's drawing, the local player's actions, voices, the
// tool bar, the result panel, auto-play) stay the empty virtual operations of the class chain.
//
// The scene owns its engine objects through the engine core; the pool and the tile controls are
// made by InitGameData and live until the engine shuts down. GUI thread only.

#include "engine/entities/FrameList.h"
#include "engine/game/ButtonFrame.h"
#include "table/base/CMJTableBase.h"
#include "table/base/TableScene.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/MJTableHandlers.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class ControlRecord;
class Entity;
} // namespace engine

namespace table {

// Event codes of the result panel and the other buttons the game's scene adds.
namespace scene_event {
constexpr std::int32_t kResultQuit = 210060;
constexpr std::int32_t kResultOk = 210062;
constexpr std::int32_t kResultMove = 210063;
constexpr std::int32_t kLastResult = 210064;
} // namespace scene_event

// A seat's name plate: a text plane, ten buff slots (kinds, 0 empty) and their icon sprites.
struct SeatPlate
{
    static constexpr int kSlots = 10;
    std::int32_t plane { 0 };
    std::array<int, kSlots> buffs {};
    std::array<std::int32_t, kSlots> icons {};
};

// A kind of seat-plate icon: kind 1 is the dealer mark.
struct BuffKind
{
    int in_use { 0 };
    std::string name;
    engine::FrameRect rect {};
};

// An entry of the display-item table: an entity refreshed with the items of its kind.
struct DisplayItem
{
    std::int32_t entity { 0 };
    int kind { 0 };
};

// The table pictures of a style (resource ids).
struct TablePictures
{
    std::int32_t cloth { 0 };
    std::array<std::int32_t, 2> wall_back {};
    std::array<std::int32_t, 2> wall_face {};
    std::array<std::int32_t, 2> back {};
    std::int32_t large { 0 };
    std::array<std::int32_t, 4> middle {};
    std::array<std::int32_t, 3> side {};
    std::int32_t clock { 0 };
    std::int32_t clock_hand { 0 };
    std::int32_t joker { 0 };
    std::int32_t claim_buttons { 0 };
    std::array<std::int32_t, 3> operation_bar {}; // left, main, right
    std::array<std::int32_t, 3> system_bar {};
};

// The pictures of skins/Common (resource ids).
struct CommonPictures
{
    std::array<std::int32_t, 12> dice {};
    std::int32_t start { 0 };
    std::int32_t look { 0 };
    std::int32_t digits { 0 };
    std::int32_t winds { 0 };
    std::int32_t buff { 0 };
    std::int32_t arrow { 0 };
    std::int32_t autoplay { 0 };
    std::int32_t hu { 0 };
    std::int32_t note { 0 };
    std::int32_t hand { 0 };
    std::int32_t particle { 0 };
};

// The refresh kinds of RefreshItems (pool kinds; 100 everything).
namespace refresh_kind {
constexpr int kWall = 1;
constexpr int kHands = 2;
constexpr int kFlowers = 4;
constexpr int kRivers = 5;
constexpr int kPending = 6;
constexpr int kAll = 100;
} // namespace refresh_kind

// Moves the list's values above `floor` to its front in their order and fills the rest with the
// floor; the number kept.
int KeepAbove(int* list, int count, int floor);

// The scene draws the seats' names itself, on its seat plates: it is the seat painter's port, and
// a redraw of a seat's name (a player ready, a new hand) draws that seat's plate again at once.
class CMJTableScene : public CMJTableBase, public ISeatPainterPort
{
public:
    static constexpr int kViewKind = 2;
    static constexpr int kPoolEntries = kSpritePoolEntries - 1; // entries 1-336
    static constexpr int kControls = kTileControls - 1;         // controls 1-31
    static constexpr int kBuffKinds = 50;
    static constexpr int kDealerBuff = 1;
    static constexpr int kStyles = 3;
    static constexpr int kTileDisplayLayer = 2;
    static constexpr int kButtonDisplayLayer = 4;
    static constexpr int kDragLayer = 2900;
    // Claim-button picture widths in sheet cells: 杠 one and 吃 two while offered, either five while
    // the player chooses among several kongs or chows.
    static constexpr int kKongCells = 1;
    static constexpr int kChowCells = 2;
    static constexpr int kChoiceCells = 5;
    static constexpr engine::ColourRef kNoColour = 0xFF00FF;

    CMJTableScene(ITableHost& host, ISceneHost& services);
    ~CMJTableScene() override;

    // ---- What the application and the table view see (TableScene).
    engine::GameBase* GetGame() override { return this; }
    CMJSeatMap& GetSeatMap() override { return *this; }
    IMJTableHandlers* GetTableHandlers() override { return this; }
    ISeatPainterPort* GetSeatPainterPort() override { return this; }
    void LogGameMessage(std::int32_t message_id, std::span<const std::uint8_t> body) override
    {
        MJTableCore::LogGameMessage(message_id, body);
    }
    void RelayoutScene() override { LayoutBars(); }
    void ReloadSkinBitmaps() override { InitTable(); }

    // ---- Engine hooks.
    void LoadResources() override { LoadCommonResources(); }
    void InitGameData() override;
    void OnGameStart() override { OnStart2(); }
    void OnTimer(std::uintptr_t id) override;
    int OnGameEvent(std::int32_t code, const engine::EventData& data, std::int32_t target) override
    {
        return OnEngineEvent(code, data, target);
    }
    void OnShutdown() override { SaveSettings(); }
    void OnLayout() override;
    void InitTable() override {}
    void LoadSkinBitmaps() override {}
    void CreateFonts() override {}

    // ---- Start state, routing, reset.
    virtual void OnStart2();
    virtual int OnEngineEvent(std::int32_t code, const engine::EventData& data, std::int32_t target);
    virtual int OnButtonEvent(std::int32_t code, const engine::EventData& data, std::int32_t target);
    virtual int OnTileFlowEvent(std::int32_t code, const engine::EventData& data, std::int32_t target);
    virtual int OnAnimationEvent(std::int32_t code, const engine::EventData& data, std::int32_t target);
    virtual int OnTileControlEvent(std::int32_t code, const engine::EventData& data, std::int32_t target);
    virtual int OnButton(std::int32_t code, const engine::EventData& data, std::int32_t target);
    void ResetTurnState() override;
    void ResetAfterHand() override;
    void RefreshItems(int kind) override;
    virtual void DrawSeatPlate(int seat);
    // ---- The seat painter's port: a seat's name is its plate.
    engine::Rect SeatArea(int seat) const override { return GetSeatRect(seat); }
    void RedrawSeatName(int seat) override { DrawSeatPlate(seat); }
    void RepaintSeatBox(int /*seat*/, const engine::Rect& /*box*/) override {}
    // The picture and source cell of a button's code (all zero for other codes).
    virtual engine::FrameRect GetButtonImageRect(std::int32_t code) const;
    virtual void SaveSettings();
    virtual void CreateButtons() {}
    virtual void ShowNewHandState();
    virtual void ShowResumedState();
    void AddDisplayItem(std::int32_t entity, int kind) { m_display_items.push_back({ entity, kind }); }

    // ---- Resources and objects.
    virtual void LoadCommonResources();
    virtual void LoadTableResources(const std::string& style);
    virtual void SetSoundFolder(const std::string& name);
    virtual void SetSkinFolder(const std::string& name);
    virtual void ReleaseTablePictures();
    // The current style's table cloth as the display list's tiled background (744 x 710).
    void SetClothBackground();
    virtual void CreateToolbar();
    virtual void CreateClock();
    virtual void CreateSpritePool();
    virtual void CreateTileControls();
    virtual void CreateInfoPanel();
    virtual void CreateSeatPlates();
    virtual void CreateMarks();
    virtual void CreateDice();
    virtual void SetupMouse();
    virtual void CreateEffects();
    virtual void LoadAIWeights() {}
    virtual engine::ControlRecord* CreateClaimButton(int x, int y, const engine::FrameRect& rect,
                                                     std::int32_t code, engine::ColourRef key);
    virtual engine::ControlRecord* CreateToolButton(int x, int y, const engine::FrameRect& rect,
                                                    std::int32_t code, const char* label,
                                                    engine::ColourRef colour);
    void ReleaseSpritePool();
    void ClearTable() override;
    void RestoreTable() override;
    // Steps a game adds to the restore sequence: right after the table is cleared, and after the
    // centre texts, before the hand is marked running and the clock starts.
    virtual void after_restore_clear() {}
    virtual void before_restore_clock() {}
    // Between hands: the state word cleared, the table cleared, no dealer marks.
    void ClearForNextHand();

    // ---- Sprite pool and tile controls.
    int AllocSprite();
    void ReleaseSprite(MJTile& record, int entry);
    void ReleaseTileSprite(MJTile& record);
    void ReleaseAllSprites();
    void ValidateSpritePool();
    // Releases every bound sprite: a new view size moves the seats' rectangles, and the next
    // refresh binds each record again at its new place.
    void ReleaseBoundSprites();
    int AllocTileControl();
    virtual void BindTileControl(int entry);
    virtual void RefreshTileControls();
    void ShowWall() override;
    void RedrawRiver(int seat) override;
    void RedrawPendingTile(int seat) override;
    void ShowHandTiles(int seat) override;
    // The scene deals, marks and drags the own tiles with the table core's operations and takes
    // pointer input through the engine; the view of kind 1's versions are not its.
    void DealOwnHand() override { MJTableCore::DealOwnHand(); }
    void DealAnimation() override { MJTableCore::DealAnimation(); }
    void MarkKongCandidates() override { MJTableCore::MarkKongCandidates(); }
    void DropDraggedTile(int target) override { MJTableCore::DropDraggedTile(target); }
    // A drawn wildcard keeps its joker mark in the row; the scene's sprites take their draw order
    // from the records' layers, so an upgraded kong keeps its fourth tile in record n - 3.
    void InsertDrawnTile(int seat) override { MJTableCore::InsertDrawnTile(seat); }
    void UpgradeKongSeat1(const MJMeldRecord& meld) override { MJTableCore::UpgradeKongSeat1(meld); }
    void UpgradeKongSeat2(const MJMeldRecord& meld) override { MJTableCore::UpgradeKongSeat2(meld); }
    void OnMouseMove(int flags, int x, int y) override { engine::GameBase::OnMouseMove(flags, x, y); }
    void OnLButtonDown(int flags, int x, int y) override { engine::GameBase::OnLButtonDown(flags, x, y); }
    // The scene's hand rows follow its own tile sizes and bar, not the view of kind 1's.
    engine::Rect GetSeatRect(int seat) const override { return MJTableCore::GetSeatRect(seat); }
    void SetDrawnTile(int seat, TileId tile) override { MJTableCore::SetDrawnTile(seat, tile); }
    void LayoutHandSeat3(const TileList& list) override { MJTableCore::LayoutHandSeat3(list); }
    void ShowHandFaceUpSeat3(const TileList& list) override { MJTableCore::ShowHandFaceUpSeat3(list); }
    void AddFlower(int seat, TileId tile) override;
    void LayoutFlowerRow(int seat) override;
    virtual void OnTileClick(MJTile& record, int entry);
    virtual void BeginOwnTileDrag(MJTile& record, int entry);
    virtual void DragOwnTile(MJTile& record, int entry);
    virtual void DropOwnTile(MJTile& record, int entry);
    virtual void ToggleChowTile(MJTile& record, int entry);
    virtual void ToggleKongTile(MJTile& record, int entry);
    void SetWaitKind(int kind) override;
    void SetPointTo(int direction) override;

    // ---- Scene event helpers, plates and marks.
    virtual void SetClaimButtonEnabled(engine::ControlRecord* control, int on);
    virtual void ShowNote(const std::string& text);
    virtual int RedrawSeatPlateIcons(int seat);
    virtual void PlaceSeatPlateIcon(int index, int x, int y, engine::Entity* icon);
    virtual void SetSeatPlateBuff(int seat, int kind);
    virtual engine::Point GetSeatMarkPoint(int seat) const;
    virtual void PlaceWindMarks();
    virtual void ShowWinEffect(int seat);
    virtual void HideSystemBar();
    virtual void ShowSystemBar();
    virtual void ShowToolButtons() { ShowSystemBar(); }
    virtual void HideToolButtons() { HideSystemBar(); }

    // ---- Game message handlers (called by the dispatcher; the others are the table's).
    bool HoldsNotices() const override { return m_dealing; }
    int OnNewRound() override;
    int OnGameResult(const ResultNotice& notice) override;
    // Logs the first frame composed after a discard or the dealt hand arrived, with the time
    // since it arrived: the message-to-screen time.
    int AfterRender() override;
    int OnClaimClosed() override;
    int OnKongCalled(const KongCalledNotice& notice) override;
    int OnHandTiles(const HandTilesNotice& notice) override;
    virtual void EndFlowerReveal();
    // The test hook's "state dealt N0 N1 N2 N3": each chair's concealed tiles once the deal and what
    // came during it are shown.
    void DumpDealtCounts() const;

    // ---- Operations of the later layers (empty here).
    virtual void StartDealing() {}
    virtual void RevealFlowers() {}
    virtual void ShowFlowerRow(int /*seat*/) {}
    virtual void RequestLookAtHand() {}
    virtual void ToggleMusic() {}
    virtual void NextSkin() {}
    virtual void OnSortButton() {}
    virtual void ToggleAutoPlay() {}
    virtual void SaveScreenshot() {}
    virtual void PW_Moveing(const engine::EventData& /*data*/) {}
    virtual void AutoPlayStep() {}
    // The centre panel's texts: the dealer's marks and the stake.
    virtual void DrawCentreTexts() { RedrawBankerInfo(); }
    void RedrawBankerInfo() override;
    void MarkDealerSeat();
    virtual void ShowStartButton(int show);
    virtual void ShowLookButton(int show);
    // The look-at-hand wait is over: 看牌 lights again when it can ask.
    void EnableLookButton() override;
    // A request went: 看牌 stays dim for its wait.
    void StartLookWait();
    // An onlooker's 看牌 is lit only while a press can ask: a hand runs, the watched hand is not
    // shown face up and no request is waiting; otherwise it is dim.
    void RefreshLookButton();
    void EnableClaimButton(int button, int on) override;
    virtual void SetHandRunning(int on) { m_hand_running = on; }
    int IsHandRunningFlag() const { return m_hand_running; }
    virtual int IsResultPanelUp() const { return 0; }
    virtual void SetOperationBarOff() {}

    // ---- State reads (tests, later layers).
    const MJSpriteSlot& PoolEntry(int entry) const
    {
        return m_pool[static_cast<std::size_t>(clamp_entry(entry))];
    }
    engine::Entity* EntrySprite(int entry);
    engine::ControlRecord* TileControl(int control) const;
    int TileControlEntry(int control) const;
    const SeatPlate& Plate(int seat) const { return m_plates[static_cast<std::size_t>(seat & 3)]; }
    const TablePictures& Pictures() const { return m_table_pictures; }
    const CommonPictures& Common() const { return m_common_pictures; }
    const std::string& SkinName() const { return m_skin_name; }
    const std::string& SkinFolder() const { return m_skin_folder; }
    const std::string& SoundFolder() const { return m_sound_folder; }
    int GetStyleIndex() const { return m_style_index; }
    int GetMusicFlag() const { return m_music; }
    int GetRobotFlag() const { return m_robot; }
    int GetAutoPlayState() const { return m_auto_play; }
    void SetAutoPlayState(int state) { m_auto_play = state; }
    int GetAutoStepDivisor() const { return m_auto_step_divisor; }
    const engine::ButtonFrameDescription& OperationBarParts() const { return m_operation_parts; }
    const engine::ButtonFrameDescription& SystemBarParts() const { return m_system_parts; }
    engine::BUTTONFRAME* OperationBar() const { return m_operation_bar; }
    engine::BUTTONFRAME* SystemBar() const { return m_system_bar; }
    engine::ControlRecord* StartButton() const { return m_start_button; }
    engine::ControlRecord* LookButton() const { return m_look_button; }
    engine::ControlRecord* ClaimButton(int button) const;
    // Whether the claim button is lit (clickable) now. Dimming a button leaves what was offered
    // in the claim-choice record: a claim the server queued is sent again from it.
    bool IsClaimButtonLit(ClaimKind kind) const;
    // A claim button's picture width in sheet cells (0 without the button).
    int ClaimButtonCells(ClaimKind kind);
    void SetClaimButtonCells(ClaimKind kind, int cells);
    engine::ControlRecord* ToolButtonControl(int index) const;
    std::int32_t MovingTile() const { return m_moving_tile; }
    std::int32_t ClockFace() const { return m_clock_face; }
    std::int32_t InfoPanel() const { return m_info_panel; }
    std::int32_t WindMark(int k) const { return m_wind_marks[static_cast<std::size_t>(k & 3)]; }
    std::int32_t NoteBoard() const { return m_note_board; }
    std::int32_t HandPointer() const { return m_hand_pointer; }
    std::int32_t AutoPlayBanner() const { return m_auto_banner; }
    std::int32_t SystemBarArrow() const { return m_arrow; }
    const std::array<std::int32_t, 5>& Emitters() const { return m_emitters; }
    const std::array<std::int32_t, 4>& DiceEntities() const { return m_dice; }
    // The plate-icon kind 0-49; an empty kind (not in use) for any other.
    const BuffKind& Buff(int kind) const;
    int SystemBarShown() const { return m_system_bar_shown; }
    // The automatic-play banner's current colour.
    engine::ColourRef BannerColour() const { return m_banner_colour; }
    // One step of the banner's colour effect with three random components (0-255).
    int StepBannerColour(int red, int green, int blue);

protected:
    engine::Entity* ClaimButtonSprite(ClaimKind kind);
    // What arrived that no frame has shown yet (empty when nothing), and when it arrived.
    std::string m_frame_note;
    std::chrono::steady_clock::time_point m_frame_note_since {};
    void note_for_next_frame(std::string what);
    // The discard's first frame is timed; an offer made during the deal is kept for its end.
    void after_discard_shown(const DiscardNotice& notice) override;
    // The scene's clock hand stands at its target whenever a turn starts.
    int clock_hand_origin() const override { return PW_GetPointTo(); }

    // From the new round to the deal's end (dice, dealt hands, flower rows): the bars are not shown
    // and the turn's clock has not started yet, so the hand's notifications wait in the dispatcher
    // meanwhile (a quick banker's discard, a draw, a claim, even the result) and are shown when
    // the deal ends, as if they had come after it.
    bool m_dealing { false };

    int system_bar_height() const override;
    void move_tile_sprite(int object, int x, int y) override;
    // The engine mouse's point in the logical view.
    ViewPoint cursor_in_table_view() const override;
    // The auto-play banner's centre: the centre panel's.
    engine::Point BannerPlace() const;
    // A seat plate's centre moved in until the whole plate lies in the view.
    engine::Point KeepPlateInView(int seat, engine::Point centre);

    static int clamp_entry(int entry) { return entry >= 0 && entry < kSpritePoolEntries ? entry : 0; }
    MJTile* EntryRecord(int entry);
    // Binds one record of an area kind to a new pool entry; the entry, 0 when none was free.
    int BindRecord(MJTile& record, PoolKind kind, int index, int seat_argument);
    struct Picture
    {
        std::int32_t image { 0 };
        int sx { 0 };
        int width { 0 };
        int height { 0 };
    };
    // The picture of a hand record; false (logged) for a face-down concealed tile of seats 0-2.
    bool HandPicture(const MJTile& record, bool in_hand, Picture& out);
    Picture MiddlePicture(int orientation, TileId tile) const;
    int Column(TileId tile) const { return GetTilePicture(tile); }
    std::int32_t LoadPicture(const char* file, const char* label, engine::ColourRef key);
    void ToggleRaised(MJTile& record, int entry, bool update);
    void LayOwnHand();
    engine::Entity* ControlEntity(const engine::EventData& data, int& control_index);
    // The test hook's places (table/core/HandDump.h): a shown entity's box in the view's pixels,
    // and the own concealed tiles with whether a click plays them now.
    void DumpPlace(std::string_view name, const engine::Entity* entity);
    // The box from the first entity's to the last's (both shown).
    void DumpPlaceSpan(std::string_view name, const engine::Entity* first, const engine::Entity* last);
    void DumpStartPlace();
    // A claim button's name in the hook's lines (pong, kong, chow, hu, pass); empty for none.
    static std::string_view ClaimPlaceName(int button);
    // The claim buttons lit now, by those names: "pong+pass", or "-" for none.
    std::string LitClaimNames() const;
    // The look-at-hand button's place, and whether it takes a press (state look-button 0|1).
    void DumpLookPlace();
    void DumpOwnTiles();
    // The win stamp of a seat as it shows once grown to its picture's size: "win-SEAT".
    void DumpWinStamp(int seat);
    // The wind marks and the win stamps shown now, moved to their seats' places in the view as it
    // is laid out now.
    void FollowLayout();
    void DumpPlatePlace(int seat, engine::Point centre);

    std::array<MJSpriteSlot, kSpritePoolEntries> m_pool {};
    std::array<engine::ControlRecord*, kTileControls> m_tile_controls {};
    std::array<int, kTileControls> m_control_entry {};
    TablePictures m_table_pictures {};
    CommonPictures m_common_pictures {};
    engine::ButtonFrameDescription m_operation_parts {};
    engine::ButtonFrameDescription m_system_parts {};
    std::array<std::string, kStyles> m_styles { "Classic", "Classic", "Classic" };
    int m_style_index { 0 };
    int m_music { 0 };
    int m_robot { 0 };
    int m_auto_play { 0 };
    int m_auto_step_divisor { 0 };
    int m_discard_extra { 0 };
    int m_hand_running { 0 };
    std::string m_skin_name;
    std::string m_skin_folder;
    std::string m_sound_folder;

    engine::ControlRecord* m_start_button { nullptr };
    engine::ControlRecord* m_look_button { nullptr };
    bool m_look_waiting { false };                            // a request waits its 15 seconds
    int m_look_lit { -1 };                                    // how 看牌 was last drawn, -1 not yet
    std::array<engine::ControlRecord*, 6> m_claim_buttons {}; // by ClaimKind
    std::array<bool, 6> m_claim_lit {};                       // by ClaimKind
    engine::BUTTONFRAME* m_operation_bar { nullptr };
    engine::BUTTONFRAME* m_system_bar { nullptr };
    std::array<engine::ControlRecord*, 5> m_tool_buttons {}; // 音乐 换肤 排序 托管 截屏
    int m_system_bar_shown { 0 };
    std::int32_t m_arrow { 0 };
    std::int32_t m_moving_tile { 0 };
    int m_moving_group { 0 };
    std::int32_t m_clock_face { 0 };
    std::int32_t m_clock_hand { 0 };
    std::array<std::int32_t, 2> m_clock_digits {};
    int m_clock_group { 0 };
    std::int32_t m_info_panel { 0 };
    std::array<SeatPlate, kSeats> m_plates {};
    std::array<BuffKind, kBuffKinds> m_buff_kinds {};
    std::array<std::int32_t, 4> m_wind_marks {};
    std::array<engine::FrameList, 12> m_dice_tables {};
    std::array<std::int32_t, 4> m_dice {};
    std::array<int, 2> m_dice_groups {};
    std::int32_t m_auto_banner { 0 };
    int m_auto_banner_effect { 0 };
    engine::ColourRef m_banner_colour { 0x0000FF };
    std::int32_t m_note_board { 0 };
    std::int32_t m_hand_pointer { 0 };
    int m_pointer_group { 0 };
    std::array<std::int32_t, 5> m_emitters {};
    // A winner's big 胡 and its particle emitters, by seat; they stay until the table is cleared.
    struct WinStamp
    {
        std::int32_t sprite { 0 };
        std::array<std::int32_t, 5> emitters {};
    };
    std::array<WinStamp, kSeats> m_win_stamps {};
    std::vector<DisplayItem> m_display_items;
};

} // namespace table
