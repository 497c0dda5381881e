// The scene's core: construction, the engine hooks, the routing of engine events by code range,
// the timers, the start state, the reset after a hand, the refresh of display items and the seat
// name plates.

#include "table/scene/CMJTableScene.h"

#include "engine/base/EngineLog.h"

#include "engine/core/ControlRecord.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/ButtonFrame.h"
#include "engine/text/RichTextRenderer.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/GameSettings.h"
#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kPlateWidth = 200;
constexpr int kPlateHeight = 50;
constexpr int kPlateGapLow = 5;
constexpr int kPlateGapHigh = 25;
constexpr engine::ColourRef kReadyColour = 0x00FFFF;
constexpr engine::ColourRef kNameColour = 0xFFFFFF;

bool in_range(std::int32_t code, std::int32_t first, std::int32_t last)
{
    // Both ends belong to the range.
    return code >= first && code <= last;
}

} // namespace

CMJTableScene::CMJTableScene(ITableHost& host, ISceneHost& services) : CMJTableBase(host, services)
{
    SetDelayedTimers(0, 0);
    SetViewKind(kViewKind);
    m_wall.fill(MJTile {});
    for (HandRow& row : m_hands)
        row.fill(MJTile {});
    for (auto& row : m_rivers)
        row.fill(MJTile {});
    for (auto& row : m_flowers)
        row.fill(MJTile {});
    m_pending.fill(MJTile {});
    m_drag = MJDragState {};
    m_claims = ClaimChoices {};
    m_clock = TurnClockState {};
}

CMJTableScene::~CMJTableScene() = default;

// ---- Routing ----

int CMJTableScene::OnEngineEvent(std::int32_t code, const engine::EventData& data, std::int32_t target)
{
    using namespace scene_event;
    // The ranges are tried in this order and the first that holds the code takes it, so a code
    // lying in two ranges goes to the earlier handler. What no range holds falls through to
    // OnButton, which does nothing and returns 1. A new range must be placed with this order in
    // mind.
    if (in_range(code, kFirstAnimation, kLastAnimation))
        return OnAnimationEvent(code, data, target);
    if (in_range(code, kStart, kLastButton))
        return OnButtonEvent(code, data, target);
    if (in_range(code, kFirst, kLastTileFlow))
        return OnTileFlowEvent(code, data, target);
    if (in_range(code, kFirstTileControl, kLastTileControl))
        return OnTileControlEvent(code, data, target);
    return OnButton(code, data, target);
}

int CMJTableScene::OnButton(std::int32_t /*code*/, const engine::EventData& /*data*/, std::int32_t /*target*/)
{
    return 1;
}

// ---- Timers ----

void CMJTableScene::OnTimer(std::uintptr_t id)
{
    switch (id) {
    case table_timer::kLookWait:
        // The wait is a single shot: without the kill the timer would fire again and light the
        // button during a later wait.
        Services().KillViewTimer(id);
        EnableLookButton();
        return;
    case table_timer::kIndicator:
    case table_timer::kWildFlash:
    case table_timer::kSceneSpare:
        return;
    case table_timer::kDelayedDraw:
    case table_timer::kDelayedDiscard:
        OnDelayedActionTimer(id);
        return;
    default:
        break;
    }
    // Only the clock timer now in use counts: a tick still under way from an earlier clock has
    // another id and is dropped. Standalone, the clock does not run at all.
    if (id < table_timer::kFirstClock || id != Services().GetClockTimerId() || Services().IsStandalone())
        return;
    ClockTick();
    // The automatic step comes after the tick, so it sees the clock already moved on. Values of 1
    // and 2 leave the step out, though ResetAfterHand treats each nonzero value as auto-play.
    if (m_auto_play > 2)
        AutoPlayStep();
}

// ---- Start state ----

void CMJTableScene::OnStart2()
{
    Log("游戏开始!...");
    CMJSeatPainter* painter = Services().GetSeatPainter();
    // The seats' players are read first because the plates, drawn by the refresh below, take names
    // and ready marks from the painter.
    if (painter)
        painter->ReadSeatPlayers();
    const int onlooker = Host().IsLookOn();
    const int resuming = Services().HasTableData();
    // Onlookers and returning players find a hand that began without them, so it is rebuilt from
    // the table data; when no hand is running there is nothing to restore.
    if ((resuming || onlooker) && GetTableConfig().IsHandRunning()) {
        RestoreTable();
        if (painter)
            painter->Refresh();
    }
    // Only a seated player who starts afresh gets the start button. A robot presses it at once and
    // then switches auto-play.
    if (!onlooker && !resuming) {
        ShowStartButton(1);
        if (m_robot) {
            OnStartButton();
            ToggleAutoPlay();
        }
    }
    if (onlooker) {
        ShowLookButton(1);
        RefreshLookButton();
    }
    RefreshItems(refresh_kind::kAll);
    if (m_music)
        ToggleMusic();
}

// Does the part of OnStart2 that a freshly seated player gets. It neither restores a table nor
// asks whether the user is an onlooker, so the caller must know that this state fits.
void CMJTableScene::ShowNewHandState()
{
    ShowStartButton(1);
    if (m_robot) {
        OnStartButton();
        ToggleAutoPlay();
    }
    RefreshItems(refresh_kind::kAll);
    if (m_music)
        ToggleMusic();
}

// The counterpart of ShowNewHandState for a table already in play: it offers no start button, and
// an onlooker gets the look button only while a hand is running.
void CMJTableScene::ShowResumedState()
{
    if (GetTableConfig().IsHandRunning()) {
        RestoreTable();
        if (CMJSeatPainter* painter = Services().GetSeatPainter())
            painter->Refresh();
        if (Host().IsLookOn())
            ShowLookButton(1);
    }
    // Comes after RestoreTable, since whether the button is lit depends on the own seat's hand
    // being known. For a seated player the call returns at once.
    RefreshLookButton();
    RefreshItems(refresh_kind::kAll);
    if (m_music)
        ToggleMusic();
}

void CMJTableScene::ShowStartButton(int show)
{
    // A handle of 0 means there is no button to show or hide; the place is dumped for the test
    // hook even then.
    if (m_start_button)
        ShowControl(m_start_button, show);
    if (show)
        DumpStartPlace();
}

void CMJTableScene::ShowLookButton(int show)
{
    if (m_look_button)
        ShowControl(m_look_button, show);
    if (show)
        DumpLookPlace();
}

void CMJTableScene::EnableLookButton()
{
    m_look_waiting = false;
    RefreshLookButton();
}

// Darkens the look button until EnableLookButton ends the wait, which OnTimer calls on the
// look-wait timer. The timer itself is not started here.
void CMJTableScene::StartLookWait()
{
    m_look_waiting = true;
    RefreshLookButton();
}

void CMJTableScene::RefreshLookButton()
{
    if (!m_look_button || !Host().IsLookOn())
        return;
    // Lit only when no wait is on, a hand is running and the own seat's tiles are still unknown.
    // Once they are known there is nothing left to ask for and it goes dark.
    const int lit = !m_look_waiting && GetTableConfig().IsHandRunning() && !IsHandKnown(kOwnSeat) ? 1 : 0;
    // The last state is remembered, so repeated calls neither set the control again nor write a
    // second line for the test hook.
    if (lit == m_look_lit)
        return;
    m_look_lit = lit;
    SetClaimButtonEnabled(m_look_button, lit);
    DumpStateForTest(lit ? "look-button 1" : "look-button 0");
}

// ---- Reset, layout, refresh ----

void CMJTableScene::ResetTurnState()
{
    // The base's turn state is reset first; then the buff marks are emptied and the icons redrawn,
    // or the old marks would stay on the plates.
    CMJTableBase::ResetTurnState();
    for (int seat = 0; seat < kSeats; ++seat) {
        m_plates[static_cast<std::size_t>(seat)].buffs.fill(0);
        RedrawSeatPlateIcons(seat);
    }
}

void CMJTableScene::ClearForNextHand()
{
    GetTableConfig().SetStateWord(0);
    ClearTable();
    // The ready marks were cleared at the result: those that came since (a player who pressed
    // start while the result panel was up) stand.
    if (CMJSeatPainter* painter = Services().GetSeatPainter())
        painter->SetAllDealer(0);
}

void CMJTableScene::ResetAfterHand()
{
    // A call made while a hand runs or the result panel is up is dropped and not remembered; the
    // caller has to call again when that is over.
    if (!Services().HasMainWindow() || Services().IsGameRunning() || IsResultPanelUp())
        return;
    ClearForNextHand();
    for (int seat = 0; seat < kSeats; ++seat) {
        const SeatPlate& plate = m_plates[static_cast<std::size_t>(seat)];
        for (std::int32_t icon : plate.icons)
            if (engine::Entity* e = GetEntity(icon))
                ShowEntity(e, 0);
    }
    RefreshItems(refresh_kind::kAll);
    // An onlooker's table is cleared like a player's, but he has no operation bar or start button
    // to prepare.
    if (Host().IsLookOn())
        return;
    SetOperationBarOff();
    ShowStartButton(1);
    // With auto-play on, the next hand is started without waiting for a click.
    if (m_auto_play)
        OnStartButton();
}

void CMJTableScene::OnLayout()
{
    // The world takes the view's new size (the places below are computed from it) and the cloth
    // covers it again.
    SetClothBackground();
    // Read after SetClothBackground, because an earlier record would still hold the old world
    // size.
    const engine::ViewRecord view = GetViewInfo();
    // Puts the centre half a screen short of the world's full height: with a world 1200 high and a
    // half screen of 300 it lies at 900, and the view covers 600 to 1200.
    GetDisplayList().SetViewCentre(view.centre_x, view.world_height - view.half_screen_height, 1);
    LayoutBars();
    // The auto-play banner stays centred on the centre panel, which moves with the view's size.
    if (engine::Entity* banner = GetEntity(m_auto_banner)) {
        const engine::Point centre = BannerPlace();
        banner->MoveTo(centre.x, centre.y);
        banner->Update();
    }
    DumpStartPlace();
    FollowLayout();
    // Goes over all seats, while RefreshItems reaches only those that have a chair. At a table
    // with fewer chairs the other plates would otherwise keep the places of the old size.
    for (int seat = 0; seat < kSeats; ++seat)
        DrawSeatPlate(seat);
    ReleaseBoundSprites();
    RefreshItems(refresh_kind::kAll);
    InvalidateAll();
    if (IsHandDumpOn()) {
        DumpOwnTiles();
        DumpStateForTest(FormatText("view %d %d", view.screen_width, view.screen_height));
    }
}

void CMJTableScene::RefreshItems(int kind)
{
    const bool all = kind == refresh_kind::kAll;
    // Clamped because the count bounds the loop below; a count outside the range could otherwise
    // ask for chairs that no seat stands for.
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    // Runs an operation for each chair in use, by its seat as seen from this player; chairs that
    // map to no seat are left out.
    auto each_seat = [&](auto&& op) {
        for (int chair = 0; chair < chairs; ++chair) {
            const int seat = ChairToSeat(chair);
            if (IsSeat(seat))
                op(seat);
        }
    };
    if (all || kind == refresh_kind::kWall)
        ShowWall();
    if (all || kind == refresh_kind::kHands)
        each_seat([&](int seat) { ShowHandTiles(seat); });
    if (all || kind == refresh_kind::kRivers)
        each_seat([&](int seat) { RedrawRiver(seat); });
    if (all || kind == refresh_kind::kFlowers)
        each_seat([&](int seat) { LayoutFlowerRow(seat); });
    if (all || kind == refresh_kind::kPending) {
        each_seat([&](int seat) { RedrawPendingTile(seat); });
        // The clock and the plates have no kind of their own here and are drawn only by a full
        // refresh.
        if (all) {
            DrawClock();
            each_seat([&](int seat) { DrawSeatPlate(seat); });
        }
    }
    // An item filed under kAll is updated at each refresh, whatever kind was asked for.
    for (const DisplayItem& item : m_display_items)
        if (item.kind == kind || item.kind == refresh_kind::kAll)
            if (engine::Entity* e = GetEntity(item.entity))
                e->Update();
}

void CMJTableScene::DrawSeatPlate(int seat)
{
    if (!IsSeat(seat))
        return;
    SeatPlate& plate = m_plates[static_cast<std::size_t>(seat)];
    engine::Entity* entity = GetEntity(plate.plane);
    if (!entity)
        return;
    engine::TextEntity text(*entity);
    // The old text must go first, or a new name would be drawn over the one before.
    text.Clear();
    const engine::Rect r = GetSeatRect(seat);
    CMJSeatPainter* painter = Services().GetSeatPainter();
    const std::string name = painter ? painter->Seat(seat).name : std::string {};
    const bool ready = painter && painter->Seat(seat).ready != 0;
    const engine::TextStyle& style = GetRichText()->Style();
    text.SetTextColour(ready ? kReadyColour : kNameColour);
    const int length = static_cast<int>(name.size());
    // Centres the name by counting each byte as half an advance, so half the text is advance *
    // length / 4. With an advance of 16 and 8 bytes the text starts at 100 - 32 = 68.
    text.DrawText(kPlateWidth / 2 - style.advance * length / 4, kPlateHeight / 2 - style.size / 2, name);
    const int cx = r.left + r.right / 2 - r.left / 2;
    const int cy = r.top + r.bottom / 2 - r.top / 2;
    const bool low = Host().IsLowResolution() != 0;
    // On a low-resolution screen the plate lies on the opposite side of the seat's rectangle, at a
    // smaller distance. Seat 0 with its left edge at 300 and right edge at 360 gets x 365 there
    // and 275 otherwise, before KeepPlateInView moves it.
    const int gap = low ? kPlateGapLow : kPlateGapHigh;
    engine::Point at {};
    switch (seat) {
    case 0:
        at = low ? engine::Point { r.right + gap, cy } : engine::Point { r.left - gap, cy };
        break;
    case 1:
        at = low ? engine::Point { cx, r.bottom + gap } : engine::Point { cx, r.top - gap };
        break;
    case 2:
        at = low ? engine::Point { r.left - gap, cy } : engine::Point { r.right + gap, cy };
        break;
    default:
        at = low ? engine::Point { cx, r.top - gap } : engine::Point { cx, r.bottom + gap };
        break;
    }
    // The plate is moved to its final place before its icons are redrawn and before it is shown.
    at = KeepPlateInView(seat, at);
    entity->MoveTo(at.x, at.y);
    RedrawSeatPlateIcons(seat);
    ShowEntity(entity, 1);
    if (IsHandDumpOn())
        DumpPlatePlace(seat, at);
}

// The test hook's place of a seat's plate (the name lies on it) in the view's pixels, around its
// centre; the side seats' plates stand on end.
void CMJTableScene::DumpPlatePlace(int seat, engine::Point centre)
{
    // Seats 1 and 3 have plates 200 wide and 50 high, the other two 50 wide and 200 high. Seat 1
    // centred at 400, 60 gives the box 300, 35 to 500, 85. KeepPlateInView uses the same sizes;
    // change both together.
    const bool across = seat == 1 || seat == 3;
    const int half_w = (across ? kPlateWidth : kPlateHeight) / 2;
    const int half_h = (across ? kPlateHeight : kPlateWidth) / 2;
    const engine::Point at = GetDisplayList().WorldToScreen(kTileDisplayLayer, centre.x, centre.y);
    DumpPlaceForTest(FormatText("plate-%d", seat),
                     ScreenBox { at.x - half_w, at.y - half_h, at.x + half_w, at.y + half_h });
}

// Outside the rows, where a plate stands on a large screen, a small view would cut it (and the
// dealer mark on it) at its edge: the plate moves in until it lies wholly in the view.
engine::Point CMJTableScene::KeepPlateInView(int seat, engine::Point centre)
{
    const bool upright = seat == 1 || seat == 3; // the side seats' plates are turned on end
    const int half_w = (upright ? kPlateWidth : kPlateHeight) / 2;
    const int half_h = (upright ? kPlateHeight : kPlateWidth) / 2;
    // In the screen's pixels, which the world's may be a pixel off from (an odd view size).
    const engine::DisplayList& list = GetDisplayList();
    const engine::ViewRecord view = list.GetView();
    engine::Point at = list.WorldToScreen(kTileDisplayLayer, centre.x, centre.y);
    // In a view 800 wide a half width of 100 keeps the centre between 100 and 700. A view narrower
    // than the plate would make the lower bound exceed the upper one, which std::clamp does not
    // allow, so the place is then left as it is.
    if (view.screen_width >= 2 * half_w)
        at.x = std::clamp(at.x, half_w, view.screen_width - half_w);
    if (view.screen_height >= 2 * half_h)
        at.y = std::clamp(at.y, half_h, view.screen_height - half_h);
    return list.ScreenToWorld(kTileDisplayLayer, at.x, at.y);
}

engine::FrameRect CMJTableScene::GetButtonImageRect(std::int32_t code) const
{
    using namespace scene_event;
    const int w = GetTileMetrics().claim_cell;
    const int tw = GetTileMetrics().tool_cell;
    // The pictures are strips of square cells in one row: with a claim cell of 60, kHu in column 3
    // starts at x 180. The column numbers below must match the order in the pictures.
    auto claim = [&](int column) {
        return engine::FrameRect { m_table_pictures.claim_buttons, column * w, 0, w, w, nullptr };
    };
    auto tool = [&](int column) {
        return engine::FrameRect { m_common_pictures.buff, column * tw, 0, tw, tw, nullptr };
    };
    switch (code) {
    case kPong:
        return claim(0);
    case kKong:
        return claim(1);
    case kChow:
        return claim(2);
    case kHu:
        return claim(3);
    case kPass:
        return claim(4);
    case kMusic:
        return tool(2);
    case kSkin:
        return tool(3);
    case kSort:
        return tool(4);
    case kAutoPlay:
        return tool(5);
    default:
        // A code without a picture gets an empty rectangle.
        return engine::FrameRect {};
    }
}

void CMJTableScene::SaveSettings()
{
    for (engine::FrameList& table : m_dice_tables)
        table = engine::FrameList {};
    const GameSettings settings(Services().GetIniPath());
    // A failed write is only logged; the settings in use stay as they are.
    if (!settings.WriteSceneSettings(m_style_index, m_music))
        engine::WriteLogText("游戏设置保存失败");
}

// ---- Engine ports of the pool ----

int CMJTableScene::system_bar_height() const
{
    return m_system_bar ? m_system_bar->GetHeight() : 0;
}

void CMJTableScene::move_tile_sprite(int object, int x, int y)
{
    // Pool entries count from 1, so 0 stands for no tile and is ignored, as is a number beyond the
    // pool.
    if (object <= 0 || object > kPoolEntries)
        return;
    if (engine::Entity* sprite = EntrySprite(object)) {
        sprite->MoveTo(x, y);
        sprite->Update();
    }
}

ViewPoint CMJTableScene::cursor_in_table_view() const
{
    const engine::Point p = GetLogicalSize();
    return ViewPoint { p.x, p.y };
}

} // namespace table
