// This game's bars and panels: the picture tool bar along the bottom edge with 确定 and 上局, the
// operation bar above the own hand, the information panel (stake and tiles left in the wall), and
// the result panel drawn from the stored result of the last hand (also the hand played before a
// reconnect), with concealed kongs kept face down when hands are revealed.

#include "table/scene/CQuliTableScene.h"

#include "client/CGameApp.h"
#include "engine/base/EngineLog.h"
#include "engine/core/ControlRecord.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/ImageButton.h"
#include "engine/mouse/MouseControl.h"
#include "engine/mouse/MouseState.h"
#include "rules/LogicRecords.h"
#include "table/core/CMJSeatPainter.h"
#include "table/core/CQuliTableConfig.h"
#include "table/core/HandDump.h"
#include "table/core/TextFormat.h"

#include <algorithm>
#include <iterator>

namespace table {

namespace {

// Buttons and the result panel are created at this far-off position, so nothing appears on the
// table before a layout or drawing call gives them a real place.
constexpr int kParked = -100000;
constexpr int kPanelWidth = 566;
constexpr int kPanelHeight = 465;
constexpr int kPanelLayer = 10;
constexpr int kOkLayer = 11;
constexpr int kButtonLayer = 100000;
constexpr int kPanelControlFlags = 144;
constexpr int kBarInset = 12;
constexpr int kStartAboveSeat = 45;
constexpr int kBarGap = 20;
constexpr int kBarLift = 30;
constexpr int kOkBelowCentre = 208;
constexpr std::int32_t kImageSoundPress = 29010;
constexpr std::int32_t kImageSoundEnter = 29011;
constexpr int kSoundHoverEngineCode = 91;
constexpr int kSoundHoverEndEngineCode = 92;

// These sizes are taken from the record types themselves, so the loops below follow the arrays if
// a record changes its length. The temporaries serve just to name the members.
constexpr std::size_t kFinalTilesPerChair = std::size(rules::QuliResultRecord {}.hand_ids[0]);
constexpr std::size_t kFanNamesRoom = sizeof(rules::QuliResultRecord {}.fan_names);
constexpr std::size_t kMeldGroups = std::size(rules::QuliResultRecord {}.melds[0]);
constexpr int kFans = static_cast<int>(std::size(rules::SeatResultBlock {}.counters));
// The result kind of a drawn hand.
constexpr std::int32_t kDrawnHandFlag = 2;

// Result panel layout.
constexpr int kTileWidth = 26;
constexpr int kTilesRight = 500;
constexpr int kHandRight = 464;
constexpr int kGroupGap = 10;
constexpr int kFourthLift = 11;
constexpr int kColumnX = 27;
constexpr int kColumnStep = 130;
constexpr int kNameY = 200;
constexpr int kStatusY = 215;
constexpr int kFanY = 230;
constexpr int kFanStep = 15;
constexpr int kOpenKongY = 325;
constexpr int kAddedKongY = 340;
constexpr int kConcealedKongY = 355;
constexpr int kHandPointsY = 385;
constexpr int kSilverY = 405;
constexpr int kIconX = 66;
constexpr int kIconY = 342;
constexpr int kSelfDrawnIconWidth = 64;
constexpr int kWinIconWidth = 52;
constexpr int kIconHeight = 53;
constexpr engine::ColourRef kWhite = 0xFFFFFF;
constexpr engine::ColourRef kOwnColour = 0xFF8000;
constexpr engine::ColourRef kInfoColour = 0xFFFF;
constexpr int kResultFont = 12;
constexpr int kInfoFont = 16;
constexpr int kFontWeight = 400;
constexpr const char* kFace = "宋体";
constexpr int kMeldOrientation = 3;
constexpr std::uint32_t kWmQuit = 0x0012;
constexpr std::uint32_t kFollowedDealerSoundFlags = 17;
constexpr int kFollowedDealerColour = 255;

// The y of the first winner's row on the result panel and the distance to the next row.
struct Rows
{
    int first;
    int step;
};

// More winners get a higher start and tighter rows, so that all of them end above the name line at
// y 200. Three winners stand at 55, 97 and 139, two at 72 and 122, and one at 100. No winner also
// gives the last case, but then no row is drawn.
Rows rows_for(int winners)
{
    if (winners >= 3)
        return { 55, 17 + 25 };
    if (winners == 2)
        return { 72, 25 + 25 };
    return { 100, 50 + 25 };
}

} // namespace

// ---- The stored result ----

const rules::SeatResultBlock& StoredResult::Entry(int chair) const
{
    // The empty block is static because the function returns a reference, which has to outlive the
    // call. A chair outside the entries thus reads as a result of zeros.
    static const rules::SeatResultBlock kNone {};
    if (chair < 0 || chair >= static_cast<int>(kEntries))
        return kNone;
    return entries[static_cast<std::size_t>(chair)];
}

// The names lie in one character array, separated by '|'. The loop steps over index separators,
// and the name then runs to the next '|', a zero or the end of the array. With "A|B|C", index 1
// moves to position 2 and returns "B", while index 3 finds no third separator and returns an empty
// string.
std::string CQuliTableScene::GetFanName(int index) const
{
    if (index < 0 || index >= kFans)
        return {};
    const char* names = m_result.record.fan_names;
    std::size_t at = 0;
    for (int k = 0; k < index; ++k) {
        // The position is tested before the character is read, since the array may be full to its
        // last byte with no closing zero.
        while (at < kFanNamesRoom && names[at] != 0 && names[at] != '|')
            ++at;
        if (at >= kFanNamesRoom || names[at] != '|')
            return {};
        ++at;
    }
    std::size_t end = at;
    while (end < kFanNamesRoom && names[end] != 0 && names[end] != '|')
        ++end;
    return std::string(names + at, end - at);
}

// ---- Buttons and bars ----

engine::ImageButton* CQuliTableScene::CreateButton(const std::string& pack, std::int32_t code,
                                                   const std::string& hint, int flags, bool sounds)
{
    // The engine takes over the new button, and the pointer kept here does not own it. The caller
    // gets null if the registration fails, so users of the stored buttons test them first.
    auto* button = static_cast<engine::ImageButton*>(
        Core().RegisterControlObject(std::make_unique<engine::ImageButton>()));
    if (!button)
        return nullptr;
    // A picture that fails to load is logged but does not stop the set-up: the button is still
    // registered, configured and returned.
    if (!button->Create(pack, code, nullptr, 0))
        engine::WriteDailyLog("按钮图片错误:%s", pack.c_str());
    if (sounds)
        button->SetStrings(engine::ScriptValue(0, 0), engine::ScriptValue(kImageSoundPress, 0),
                           engine::ScriptValue(kImageSoundEnter, 0));
    button->SetDisplayFlags(static_cast<std::uint32_t>(flags));
    // The long-hover handlers are tied to the hint, so a button created with an empty hint sends
    // neither of the two hover codes.
    if (!hint.empty()) {
        button->SetName(hint);
        if (engine::ControlRecord* record = button->GetRecord()) {
            record->SetHandler(engine::mouse_event::kLongHover, kSoundHoverEngineCode, 0, nullptr);
            record->SetHandler(engine::mouse_event::kLongHoverEnd, kSoundHoverEndEngineCode, 0, nullptr);
        }
    }
    // This layer is the default for buttons. CreateButtons lowers it for 确定 afterwards, so a
    // change of order there would lose the lower layer.
    button->SetLayer(kButtonLayer);
    button->MoveTo(kParked, kParked);
    button->Hide();
    return button;
}

// The style's name is read before the folder is switched, because it is needed at the end to
// switch back. Every picture loaded in between comes from "Common", whatever the skin.
void CQuliTableScene::CreateButtons()
{
    const std::string style = SkinName();
    SetSkinFolder("Common");
    // The result panel is a text entity that starts hidden and is remembered by its id. Each later
    // use looks the id up again and copes with a null entity.
    engine::Entity* panel =
        CreateText(kButtonDisplayLayer, kParked, kParked, kPanelWidth, kPanelHeight, kNoColour, "");
    if (panel) {
        panel->SetLayer(kPanelLayer);
        ShowEntity(panel, 0);
        m_result_plane = panel->GetId();
        // Dragging the panel arrives in OnButton as kResultMove, which also has to move 确定, since
        // that button is a separate control.
        if (engine::ControlRecord* control = AllocControl(panel->GetId(), kPanelControlFlags))
            SetControlHandler(control, engine::mouse_event::kLeftDrag, scene_event::kResultMove);
    }
    // The order is a contract: slots 0 to 3 follow this list and kToolCodes, slot 4 is the
    // screenshot and slot 5 is 上局. The names in DumpToolPlaces and the x values in LayoutBars are
    // indexed the same way.
    static constexpr std::array<const char*, 4> kToolPacks { "音乐.pps", "换肤.pps", "排序.pps", "托管.pps" };
    for (std::size_t i = 0; i < kToolPacks.size(); ++i) {
        LoadPicture(kToolPacks[i], kToolPacks[i], kNoColour);
        m_pictured_tools[i] = CreateButton(kToolPacks[i], kToolCodes[i], "", 0, false);
    }
    LoadPicture("截图.pps", "截图.pps", kNoColour);
    m_pictured_tools[4] = CreateButton("截图.pps", scene_event::kScreenshot, "", 0, false);
    LoadPicture("确定.pps", "确定.pps", kNoColour);
    m_ok_button = CreateButton("确定.pps", scene_event::kResultOk, "", 0, true);
    // Layer 11 puts 确定 one above the panel's layer 10, instead of the common button layer set by
    // CreateButton.
    if (m_ok_button)
        m_ok_button->SetLayer(kOkLayer);
    LoadPicture("上局.pps", "上局.pps", kNoColour);
    m_last_result_button = CreateButton("上局.pps", scene_event::kLastResult, "", 0, false);
    // The same button is held twice: as slot 5 it is shown and hidden with the other tools, and
    // through its own member it is enabled and placed separately.
    m_pictured_tools[5] = m_last_result_button;
    m_drawn_icon = LoadPicture("流局.pps", "流局图标", kNoColour);
    m_self_drawn_icon = LoadPicture("结果自摸.pps", "结果自摸图标", kNoColour);
    m_win_icon = LoadPicture("结果胡.pps", "结果胡图标", kNoColour);
    // Later pictures (a skin change) come from the style's folder again.
    SetSkinFolder(style);
}

// Null means either an index outside the slots or a button that could not be created, so callers
// need a single test for both.
engine::ImageButton* CQuliTableScene::PicturedTool(int index) const
{
    return index >= 0 && index < kToolButtons ? m_pictured_tools[static_cast<std::size_t>(index)] : nullptr;
}

void CQuliTableScene::ShowToolButtons()
{
    for (engine::ImageButton* tool : m_pictured_tools)
        if (tool)
            tool->Show();
    // Showing the tools also refreshes whether 上局 can be pressed, so a result that has come in
    // since the last call is taken into account here.
    if (m_last_result_button)
        EnableButton(m_last_result_button->GetRecord(), HasPreviousResult());
    DumpToolPlaces();
}

// The test hook's places of the tool buttons while they are shown (DumpPlace skips hidden ones).
void CQuliTableScene::DumpToolPlaces()
{
    if (!IsHandDumpOn())
        return;
    static constexpr std::array<const char*, kToolButtons> kNames { "music",    "skin",       "sort",
                                                                    "autoplay", "screenshot", "last-result" };
    for (int i = 0; i < kToolButtons; ++i)
        if (engine::ImageButton* tool = PicturedTool(i))
            DumpPlace(kNames[static_cast<std::size_t>(i)], tool->Bound());
}

void CQuliTableScene::HideToolButtons()
{
    for (engine::ImageButton* tool : m_pictured_tools)
        if (tool)
            tool->Hide();
}

void CQuliTableScene::ShowBars(int show)
{
    // An onlooker's 看牌 follows the hand with the bars (each turn, the end of a hand).
    RefreshLookButton();
    // For an onlooker any request to show becomes a request to hide, so both the operation bar and
    // the tool buttons stay away. The look button is refreshed before this, as it does not depend
    // on the argument.
    if (Host().IsLookOn())
        show = 0;
    if (engine::BUTTONFRAME* bar = OperationBar())
        show ? bar->Show() : bar->Hide();
    if (show)
        ShowToolButtons();
    else
        HideToolButtons();
}

void CQuliTableScene::LayoutBars()
{
    const engine::ViewRecord view = GetViewInfo();
    const int w = view.world_width;
    const int h = view.world_height;
    const int y = h - kBarInset;
    if (engine::ControlRecord* look = LookButton()) {
        MoveControl(look, 40, y);
        DumpLookPlace();
    }
    // A negative x counts from the right edge: with a world width of 1024, -25 gives 999. 上局 is
    // not in this list and is placed at w - 75 below, which is 949 there.
    static constexpr std::array<int, 5> kToolX { 25, 75, 175, -25, 125 }; // 音乐 换肤 排序 托管 截图
    for (std::size_t i = 0; i < kToolX.size(); ++i)
        if (engine::ImageButton* tool = m_pictured_tools[i])
            tool->MoveTo(kToolX[i] < 0 ? w + kToolX[i] : kToolX[i], y);
    if (m_last_result_button)
        m_last_result_button->MoveTo(w - 75, y);
    // The places are noted after the last tool has moved, so that the hook sees the new positions.
    DumpToolPlaces();
    if (engine::ControlRecord* start = StartButton()) {
        // On a low-resolution screen the start button is centred over the own seat's row and 45
        // above its top. With left 100 and right 700 the sum is 100 + 350 - 50 = 400.
        if (Host().IsLowResolution()) {
            const engine::Rect seat = GetSeatRect(kOwnSeat);
            MoveControl(start, seat.left + seat.right / 2 - seat.left / 2, seat.top - kStartAboveSeat);
        } else {
            MoveControl(start, w / 2, h * 6 / 7);
        }
    }
    if (engine::BUTTONFRAME* bar = OperationBar()) {
        // Chow adds a fifth button, at index 4. The bar is resized before its width is read for
        // the move below, because the width depends on the number of buttons.
        const bool chow = GetTableConfig().GetInfoWord112();
        bar->Resize(chow ? 5 : 4, nullptr, 0, 0);
        if (chow)
            bar->OnButton(4, ClaimButton(static_cast<int>(ClaimKind::Chow)));
        const engine::Rect right_row = GetSeatRect(2);
        const engine::Rect own_row = GetSeatRect(kOwnSeat);
        // Seat rectangles are measured within the view. Adding the world height less the view
        // height carries the own row's top over to the world, where the bar is placed.
        const int view_height = 2 * view.half_screen_height;
        // Half the bar's width is taken off because the position is its centre. With w 1024, a bar
        // 300 wide and a right-hand row 60 wide, x is 1024 - 150 - 60 - 20 = 794, which leaves a
        // gap of 20 before that row.
        bar->MoveTo(w - bar->GetWidth() / 2 - right_row.width() - kBarGap,
                    h - view_height + own_row.top - kBarLift);
        DumpPlace("claim-bar", GetEntity(bar->GetFrameEntity()));
    }
}

// ---- Information panel ----

int CQuliTableScene::CountWallTiles() const
{
    int n = 0;
    // The bound is the smaller of the game's tile total and the record array, so a larger tile set
    // cannot run past m_wall. A record counts as a tile left while its bUsed is set.
    for (int i = 0; i < std::min(tile_total(), kWallRecords); ++i)
        n += m_wall[static_cast<std::size_t>(i)].bUsed ? 1 : 0;
    return n;
}

// The information panel shows the number of tiles left, so it is redrawn with the wall. The test
// for a running game keeps a wall drawn between hands from bringing the panel back.
void CQuliTableScene::ShowWall()
{
    CMJTableScene::ShowWall();
    if (Services().IsGameRunning())
        DrawInfoPanel();
}

// The dealer's marks, with this game's info panel in the centre (it shows the stake too).
void CQuliTableScene::RedrawBankerInfo()
{
    // The dealer's seat is marked first, and the centre is then left to DrawInfoPanel, which
    // places the wind marks itself.
    MarkDealerSeat();
    DrawInfoPanel();
}

void CQuliTableScene::DrawInfoPanel()
{
    engine::Entity* plane = GetEntity(m_info_panel);
    if (!plane)
        return;
    PlaceWindMarks();
    engine::TextEntity text(*plane);
    // The old text is cleared before anything is drawn, as the panel is drawn afresh at each call.
    // The font has to be set before the stake is fitted, because the fitting measures text in the
    // current font.
    text.Clear();
    text.SetFont(kInfoFont, kFontWeight, kFace);
    text.SetTextColour(kInfoColour);
    // The stake icon is centred at (30, 50), above the "剩余" line at y 70.
    const engine::FrameRect buff { m_common_pictures.buff, 30, 0, 30, 30, nullptr };
    DrawPlane(m_info_panel, 30, 50, 30, 30, buff, 0.0, 1.0, kNoColour);
    const CMJTableConfig& config = GetTableConfig();
    const bool money = config.IsMoneyGame() != 0;
    // A money game whose stake is zero shows 1. A score game shows its stake as it is, zero
    // included.
    const int amount =
        money ? (config.GetSilverStake() == 0 ? 1 : config.GetSilverStake()) : config.GetScoreStake();
    // A stake too long for the panel shows "…" in place of its last digits.
    constexpr int kStakeX = 30 / 2 + 30;
    // The text starts at x 45, so the room for it is the panel's width less 45: a panel 120 wide
    // leaves 75 for the leading space, the number and the unit.
    const std::string stake =
        FitNumberText(" ", FormatText("%d", amount), money ? " 两" : " 分", plane->GetWidth() - kStakeX,
                      [&text](std::string_view shown) { return text.MeasureWidth(shown); });
    text.DrawText(kStakeX, 50, stake);
    text.DrawText(13, 70, FormatText("剩余:%d 张", CountWallTiles()));
    ShowEntity(plane, 1);
    PlaceInfoPanel();
}

void CQuliTableScene::PlaceInfoPanel()
{
    engine::Entity* plane = GetEntity(m_info_panel);
    if (!plane)
        return;
    const engine::Rect centre = GetCentreRect();
    // The panel takes the centre rectangle without its left 85, and is moved by its middle. With a
    // centre from 400 to 600, the part runs from 485 to 600 and x becomes 57 + 485 + 1 = 543.
    const engine::Rect info { centre.left + 85, centre.top, centre.right, centre.bottom };
    plane->MoveTo((info.right - info.left) / 2 + info.left + 1, (info.bottom - info.top) / 2 + info.top + 1);
    plane->Update();
    DumpPlace("info", plane);
}

// ---- Result ----

int CQuliTableScene::IsResultPanelUp() const
{
    // GetEntity is not a const method, hence the cast. The panel is only read here.
    const engine::Entity* panel = const_cast<CQuliTableScene*>(this)->GetEntity(m_result_plane);
    return panel && panel->GetShown() ? 1 : 0;
}

// The kongs are kept by chair, so the seat is converted first. A missing tile or a seat without a
// chair gives 0, which callers take as a tile that may be shown.
int CQuliTableScene::IsConcealedKongTile(int seat, TileId tile) const
{
    const int chair = SeatToChair(seat);
    if (tile == kNoTile || chair < 0 || chair >= kSeats)
        return 0;
    // Suit and value are compared rather than the tile id, because one stored tile stands for the
    // whole kong and each of its four copies has an id of its own. Empty slots are passed over.
    for (TileId kong : m_concealed_kongs[static_cast<std::size_t>(chair)])
        if (kong != kNoTile && kong >= 0 && GetTileSuit(kong) == GetTileSuit(tile) &&
            GetTileValue(kong) == GetTileValue(tile))
            return 1;
    return 0;
}

// The result record and its entries, kept for the panel and 上局; the concealed kongs keep their
// tiles face down when the hands are revealed.
void CQuliTableScene::store_result()
{
    const CMJTableConfig& config = GetTableConfig();
    const rules::QuliResultRecord* record = config.GetResult();
    // Without a record the earlier result and its kongs stay as they are, so the panel and 上局 keep
    // showing the last hand that was stored.
    if (!record)
        return;
    // The whole result is emptied first. If this hand brings two entries, entries from a previous
    // hand would otherwise remain in the places behind them.
    m_result = StoredResult {};
    m_result.record = *record;
    // The count comes with the game data, so it is held to the room in the array. An entry that is
    // null leaves its place at zeros.
    const int entries = std::clamp(config.GetResultEntryCount(), 0, static_cast<int>(StoredResult::kEntries));
    for (int i = 0; i < entries; ++i)
        if (const rules::SeatResultBlock* entry = config.GetResultEntry(i))
            m_result.entries[static_cast<std::size_t>(i)] = *entry;
    take_concealed_kongs();
}

// This runs both for a fresh result and for one restored after a reconnect. IsConcealedKongTile
// reads this copy and not the record, so each path that replaces the record has to call it.
void CQuliTableScene::take_concealed_kongs()
{
    for (int chair = 0; chair < kSeats; ++chair)
        for (int k = 0; k < 4; ++k)
            m_concealed_kongs[static_cast<std::size_t>(chair)][static_cast<std::size_t>(k)] =
                m_result.record.concealed_kong_tiles[chair][k];
}

// This closes the panel and does nothing to the table. 确定 follows it with ResetAfterResult, while
// 上局 and a new deal use it alone.
void CQuliTableScene::hide_result_panel()
{
    if (m_ok_button)
        m_ok_button->Hide();
    if (engine::Entity* panel = GetEntity(m_result_plane))
        ShowEntity(panel, 0);
    m_panel_shown = 0;
}

int CQuliTableScene::OnGameResult(const ResultNotice& notice)
{
    // The result is stored before the base class handles the notice, so that a hand revealed from
    // then on is checked against this hand's concealed kongs and not the previous hand's.
    store_result();
    // A kong or claim that waited for the window ends with the hand.
    m_pending_claim = 0;
    m_waiting_kong = kNoTile;
    // The panel's state is taken before the base handler runs and before DrawResultPanel, which
    // would make the answer yes each time.
    const bool was_up = IsResultPanelUp() != 0;
    const int handled = CMJTableScene::OnGameResult(notice);
    // A winner's chair outside the chairs in play, such as a negative one, plays no voice. The
    // chair has to map to a real seat as well.
    const int winner = GetTableConfig().GetWinnerChair();
    if (winner >= 0 && winner < std::clamp(GetChairCount(), 0, kSeats))
        if (const int seat = ChairToSeat(winner); IsSeat(seat))
            PlayVoice(seat, "hu1");
    // The hand is over: auto-play ends with it, as if its button had been pressed.
    std::string ended;
    if (IsAutoPlayShown())
        ended = EndAutoPlay();
    DumpResultStateForTest(GetAutoPlayState(), IsAutoPlayShown(), ended);
    // 排序 is turned off once the hand is over. ResetAfterResult turns it on again, or OnNewRound if
    // the panel was still up.
    if (engine::ImageButton* sort = PicturedTool(kSortTool))
        EnableButton(sort->GetRecord(), 0);
    // From here on 上局 has something to show, so OnButton no longer ignores it.
    m_no_previous_result = 0;
    // A panel already up shows an earlier hand (上局): this hand's result takes its place rather
    // than closing it, which would leave the result unseen and the table cleared.
    if (was_up)
        engine::WriteDailyLog("结算: 上局的结果换成本局的结果");
    DrawResultPanel();
    return handled;
}

// The statuses of the mahjong scene, and the non-dealers following the dealer's first discard
// (闲家跟庄) with its sound and chat line.
int CQuliTableScene::OnPlayerStatus(const PlayerStatusNotice& notice)
{
    // The followed-dealer status is dealt with entirely here and does not reach the base class;
    // all other statuses go there unchanged.
    if (notice.status != player_status::kFollowedDealer)
        return CMJTableScene::OnPlayerStatus(notice);
    PlaySound(table_sound::kFollowedDealer, kFollowedDealerSoundFlags);
    Services().ShowChatText(FormatText("<c=%d>闲家跟庄成功!\r\n", kFollowedDealerColour));
    return 1;
}

// A new hand dealt while the result panel is still up (确定 not pressed): the panel and 确定 go,
// and 排序, off since the result, comes back for the new hand.
int CQuliTableScene::OnNewRound()
{
    // This comes before the base class starts the round. The table is not reset here, since
    // ResetAfterResult belongs to the time between hands.
    if (IsResultPanelUp()) {
        hide_result_panel();
        if (engine::ImageButton* sort = PicturedTool(kSortTool))
            EnableButton(sort->GetRecord(), 1);
    }
    const int handled = CMJTableScene::OnNewRound();
    RefreshLookButton(); // the hand runs from its deal: 看牌 can ask
    return handled;
}

// Everything on the panel is drawn from m_result, so the same call serves a hand that has just
// ended and 上局. It can be repeated, because the canvas is cleared each time.
void CQuliTableScene::DrawResultPanel()
{
    engine::Entity* panel = GetEntity(m_result_plane);
    if (!panel)
        return;
    ResultPanelCanvas canvas(*panel, m_panel_marks);
    canvas.Clear();
    canvas.Picture(0, 0, "结算", GetFrameRect(m_result_panel, 0));
    canvas.SetFont(kResultFont, kFontWeight, kFace);
    canvas.SetColour(kWhite);
    const Rows rows = rows_for(m_result.record.mj.winners);
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    int row_y = rows.first;
    for (int chair = 0; chair < chairs; ++chair) {
        // The row moves down for winners alone, while every chair gets its column. If chairs 1 and
        // 3 win, their rows stand at 72 and 122 with nothing left free for chairs 0 and 2.
        if (m_result.record.mj.winner_flags[chair] > 0) {
            draw_winner_row(canvas, chair, row_y);
            row_y += rows.step;
        }
        draw_result_column(canvas, chair);
    }
    // A panel that was dragged away returns to the middle at each drawing. 确定 is placed from the
    // same centre, so the two stay together.
    const engine::ViewRecord view = GetViewInfo();
    panel->MoveTo(view.centre_x, view.centre_y);
    ShowEntity(panel, 1);
    panel->Update();
    m_panel_shown = 1;
    if (m_ok_button) {
        // The panel is 465 high and reaches about 232 below its centre, so an offset of 208 keeps
        // the button's middle just inside the lower edge.
        m_ok_button->MoveTo(view.centre_x, view.centre_y + kOkBelowCentre);
        m_ok_button->Show();
        DumpPlace("ok", m_ok_button->Bound());
    }
}

void CQuliTableScene::draw_result_tile(ResultPanelCanvas& canvas, int x, int y, TileId tile,
                                       bool face_down) const
{
    // The face picture is looked up even for a tile lying face down, because its width and height
    // also set how much of the back is drawn. Both kinds then line up in a row.
    const Picture p = MiddlePicture(kMeldOrientation, tile);
    const engine::FrameRect source =
        face_down ? engine::FrameRect { m_table_pictures.back[1], 0, 0, p.width, p.height, nullptr }
                  : engine::FrameRect { p.image, p.sx, 0, p.width, p.height, nullptr };
    canvas.Tile(x, y, tile, face_down, source);
}

// A winner's row: the name, then right to left the winning tile, the final hand (kinds rising
// left to right, without the winning tile) and the meld groups, a concealed kong's tiles face down
// with its fourth tile face up on top.
void CQuliTableScene::draw_winner_row(ResultPanelCanvas& canvas, int chair, int row_y) const
{
    const rules::QuliResultRecord& r = m_result.record;
    const TileId win_tile = r.mj.tile;
    canvas.SetColour(kWhite);
    canvas.Text(30, row_y + 10, Host().GetSeatName(chair));
    if (win_tile != kNoTile && win_tile >= 0)
        draw_result_tile(canvas, kTilesRight, row_y, win_tile, false);
    std::vector<TileId> tiles;
    // The count from the record is held to the array's length, and ids outside the tile set are
    // passed over in the loop.
    const int count = std::clamp(r.hand_counts[chair], 0, static_cast<int>(kFinalTilesPerChair));
    bool skipped = false;
    for (int k = 0; k < count; ++k) {
        const TileId t = r.hand_ids[chair][k];
        if (t < 0 || t >= GetTileTotal())
            continue;
        // The winning tile is drawn by itself at the right, so its entry is left out of the hand.
        // The flag limits this to one entry.
        if (!skipped && t == win_tile) {
            skipped = true;
            continue;
        }
        tiles.push_back(t);
    }
    // The sort is falling because the drawing goes from right to left. Kinds 3, 7 and 5 become 7,
    // 5, 3, are placed at x 464, 438 and 412, and so read 3, 5, 7 from the left.
    std::sort(tiles.begin(), tiles.end(),
              [&](TileId a, TileId b) { return GetTileKind(a) > GetTileKind(b); });
    int tx = kHandRight;
    for (TileId t : tiles) {
        draw_result_tile(canvas, tx, row_y, t, false);
        tx -= kTileWidth;
    }
    // The melds continue where the hand ended. After three hand tiles tx is 386, and the gap makes
    // it 376; the first group then stands at 324, 350 and 376, and the next one starts from 324 -
    // 26 - 10 = 288.
    tx -= kGroupGap;
    const int seat = ChairToSeat(chair);
    for (std::size_t g = 0; g < kMeldGroups; ++g) {
        const auto& tiles_of_group = r.melds[chair][g].tiles;
        std::array<TileId, 4> group {};
        std::copy(std::begin(tiles_of_group), std::end(tiles_of_group), group.begin());
        // A group is empty when its first three places are all negative, and it then takes up no
        // width. An empty fourth place is normal for a group of three and is tested separately.
        if (group[0] < 0 && group[1] < 0 && group[2] < 0)
            continue;
        const int left = tx - 2 * kTileWidth;
        for (std::size_t k = 0; k < 3; ++k)
            if (group[k] >= 0 && group[k] < GetTileTotal())
                draw_result_tile(canvas, left + static_cast<int>(k) * kTileWidth, row_y, group[k],
                                 IsConcealedKongTile(seat, group[k]) != 0);
        // The fourth tile sits over the middle one, raised by 11. It is passed as face up whatever
        // the kong, so a concealed kong can still be recognised by it.
        if (group[3] >= 0 && group[3] < GetTileTotal())
            draw_result_tile(canvas, left + kTileWidth, row_y - kFourthLift, group[3], false);
        tx = left - kTileWidth - kGroupGap;
    }
}

// A chair's column: name, status, the winner's fan lines, kongs, the hand's points and silver
// and the winner's icon.
void CQuliTableScene::draw_result_column(ResultPanelCanvas& canvas, int chair) const
{
    const rules::QuliResultRecord& r = m_result.record;
    const rules::GameResultRecord& base = r.mj.card.base;
    const rules::SeatResultBlock& entry = m_result.Entry(chair);
    // Columns follow the chair and not the seat on screen: chairs 0 to 3 start at x 27, 157, 287
    // and 417.
    const int x = kColumnX + kColumnStep * chair;
    const bool won = r.mj.winner_flags[chair] > 0;
    const bool drawn = base.kind == kDrawnHandFlag;
    const int discarder = r.mj.source;
    const std::int32_t pays_all = r.mj.payer_user_id;
    // An onlooker has no chair of his own. The value -1 matches no column, so no name gets the own
    // colour.
    const int own = Host().IsLookOn() ? -1 : OwnChair();
    const std::string name = Host().GetSeatName(chair);
    canvas.SetColour(chair == own ? kOwnColour : kWhite);
    canvas.Text(x, kNameY, chair == base.banker ? FormatText("%s(庄)", name.c_str()) : name);
    canvas.SetColour(kWhite);
    // The tests run from weakest to strongest, and a later one replaces the text of an earlier
    // one. A chair that both pays for all and discarded the winning tile ends with 放冲, except in a
    // drawn hand, where the discarder test does not apply.
    std::string status;
    if (won)
        status = discarder == -1 ? "自摸" : "胡";
    if (drawn)
        status = r.mj.variant_zeros[chair] > 0 ? "听牌" : "流局";
    // Without a painter the user id is 0, which cannot match, because the comparison below also
    // asks for a payer other than 0.
    const CMJSeatPainter* painter = const_cast<CQuliTableScene*>(this)->Services().GetSeatPainter();
    const std::int32_t user = painter ? painter->Seat(ChairToSeat(chair)).user_id : 0;
    if (pays_all != 0 && user == pays_all)
        status = "承包";
    if (!drawn && discarder == chair)
        status = "放冲";
    if (!status.empty())
        canvas.Text(x, kStatusY, status);
    if (won) {
        int fy = kFanY;
        for (int f = 0; f < kFans; ++f) {
            // The sign selects the wording: 5 is shown as 5分 and -2 as ×2. INT32_MIN has no
            // positive counterpart in 32 bits, so it is shown as INT32_MAX instead of being
            // negated.
            const std::int32_t v = entry.counters[f];
            if (v == 0)
                continue;
            const std::string fan = GetFanName(f);
            canvas.Text(x, fy,
                        v > 0 ? FormatText("%s %d分", fan.c_str(), v)
                              : FormatText("%s ×%d", fan.c_str(), v == INT32_MIN ? INT32_MAX : -v));
            fy += kFanStep;
        }
        // The total takes the line after the last fan shown. Fans that are zero use no line, so
        // three fans at 230, 245 and 260 put the total at 275.
        if (const std::int32_t total = entry.fan_total; total > 0)
            canvas.Text(x, fy, FormatText("总计 %d分", total));
    }
    // Each format takes exactly one number. Unlike the fans, the kongs have fixed lines, so a
    // score of zero leaves its line blank and the others do not move up.
    const std::array<std::pair<std::int32_t, const char*>, 3> kongs {
        { { entry.exposed_kong_score, "明杠 %d分" },
          { entry.added_kong_score, "补杠 %d分" },
          { entry.concealed_kong_score, "暗杠 %d分" } }
    };
    const std::array<int, 3> kong_y { kOpenKongY, kAddedKongY, kConcealedKongY };
    for (std::size_t k = 0; k < kongs.size(); ++k)
        if (const std::int32_t v = kongs[k].first; v != 0)
            canvas.Text(x, kong_y[k], FormatText(kongs[k].second, v));
    canvas.Text(x, kHandPointsY, FormatText("共计 %d分", base.score_changes[chair]));
    canvas.Text(x, kSilverY, FormatText("%d两", base.silver_changes[chair]));
    if (won) {
        // A source of -1 means self-drawn, the same test as for the status text above, so the icon
        // and the wording are chosen alike. The two icons differ in width.
        const bool self = discarder == -1;
        const engine::FrameRect icon { self ? m_self_drawn_icon : m_win_icon,      0,           0,
                                       self ? kSelfDrawnIconWidth : kWinIconWidth, kIconHeight, nullptr };
        canvas.Picture(x + kIconX, kIconY, self ? "结果自摸图标" : "结果胡图标", icon);
    }
}

void CQuliTableScene::OnLayout()
{
    CMJTableScene::OnLayout();
    // The info panel is drawn at each change of the wall; between hands and under the result it
    // is not, so it follows the centre panel here.
    if (const engine::Entity* info = GetEntity(m_info_panel); info && info->GetShown())
        PlaceInfoPanel();
    engine::Entity* panel = GetEntity(m_result_plane);
    if (!panel || !panel->GetShown())
        return;
    // A layout change moves a visible panel back to the middle, even if it had been dragged, and
    // takes 确定 with it. A hidden panel needs nothing, as DrawResultPanel places it when it is next
    // shown.
    const engine::ViewRecord view = GetViewInfo();
    panel->MoveTo(view.centre_x, view.centre_y);
    panel->Update();
    if (m_ok_button) {
        m_ok_button->MoveTo(view.centre_x, view.centre_y + kOkBelowCentre);
        DumpPlace("ok", m_ok_button->Bound());
    }
}

void CQuliTableScene::ResetAfterResult()
{
    // While a hand is running nothing may be cleared. If the player opens 上局 during play and
    // closes it with 确定, the panel goes and the table stays as it is.
    if (!Services().HasMainWindow() || Services().IsGameRunning() || IsHandRunningFlag())
        return;
    ClearForNextHand();
    if (engine::Entity* info = GetEntity(m_info_panel))
        ShowEntity(info, 0);
    // The last hand's wind marks go with its info panel (the start button stands where seat 3's was).
    for (std::int32_t mark : m_wind_marks)
        if (engine::Entity* entity = GetEntity(mark))
            ShowEntity(entity, 0);
    // The flag has to be cleared before the call, because DrawClock hides the clock's face when it
    // finds the flag at zero.
    m_clock_shown = 0;
    DrawClock();
    RefreshItems(refresh_kind::kAll);
    // An onlooker's table is cleared as well, but he gets no 排序, no change of the bars and no
    // start button.
    if (Host().IsLookOn())
        return;
    if (engine::ImageButton* sort = PicturedTool(kSortTool))
        EnableButton(sort->GetRecord(), 1);
    ShowBars(0);
    ShowStartButton(1);
}

int CQuliTableScene::OnButton(std::int32_t code, const engine::EventData& data, std::int32_t /*target*/)
{
    engine::Entity* panel = GetEntity(m_result_plane);
    // This is true only for an existing panel, so the drag case can use the pointer after testing
    // this flag alone.
    const bool shown = panel && panel->GetShown();
    switch (code) {
    case scene_event::kResultOk:
        hide_result_panel();
        ResetAfterResult();
        return 1;
    case scene_event::kResultMove:
        // The data is used only if it really is a mouse state. The panel and 确定 are moved by the
        // same distance, which keeps the button at its place on the panel.
        if (const auto* drag = data.typed<engine::MouseState>(); drag && shown) {
            const int dx = drag->dx;
            const int dy = drag->dy;
            panel->MoveBy(dx, dy);
            if (m_ok_button)
                m_ok_button->MoveBy(dx, dy);
        }
        return 1;
    case scene_event::kLastResult:
        // With no earlier result the press is swallowed. Otherwise 上局 is a switch that opens or
        // closes the panel, and closing it this way does not clear the table.
        if (m_no_previous_result)
            return 1;
        if (shown) {
            hide_result_panel();
        } else {
            DrawResultPanel();
        }
        DumpStateForTest(IsResultPanelUp() ? "last-result 1" : "last-result 0");
        return 1;
    case scene_event::kPointerFaded:
        EndPointerSweep();
        return 1;
    case scene_event::kResultQuit:
        hand(kOwnSeat)[0].nTile = 0;
        ShowHandTiles(kOwnSeat);
        // The quit message is posted to the main frame's queue and not handled within this call.
        // Without an application or a frame nothing is posted.
        if (client::CGameApp* app = Services().GetGameApp())
            if (client::IGameFrame* frame = app->GetMainFrame())
                frame->post_message(kWmQuit, 0, 0);
        return 1;
    default:
        return 1;
    }
}

// The previous hand's result comes back with the game data, so that 上局 works after a reconnect.
void CQuliTableScene::after_restore_clear()
{
    // The kept result exists in this game's own configuration type alone, so with another type the
    // stored result and the flag are left unchanged.
    if (auto* config = dynamic_cast<CQuliTableConfig*>(&GetTableConfig())) {
        const rules::SeatInfoRecord& data = config->GameData();
        m_no_previous_result = data.first_result_flag != 0 ? 1 : 0;
        m_result.record = data.kept_result;
        // All kept seats are copied, so StoredResult must have room for at least as many entries.
        // The kongs are taken afterwards because they are read from the record just assigned.
        std::copy(std::begin(data.kept_seats), std::end(data.kept_seats), m_result.entries.begin());
        take_concealed_kongs();
    }
}

void CQuliTableScene::before_restore_clock()
{
    SetOperationBarOff();
}

void CQuliTableScene::SetOperationBarOff()
{
    if (engine::BUTTONFRAME* bar = OperationBar())
        bar->Hide();
}

// ---- Revealed hands ----

void CQuliTableScene::PlaceRevealedHand(int seat, const TileList& list, bool with_drawn_tile)
{
    if (!IsSeat(seat))
        return;
    // The two copy calls fill the row from different records, 0 or 1, and the rest of the method
    // depends on which was used. An empty list ends here and leaves positions and faces untouched.
    const int count = with_drawn_tile ? CopyTilesToHand(seat, list) : CopyTilesToConcealed(seat, list);
    if (count <= 0)
        return;
    HandRow& row = hand(seat);
    // With the drawn tile the list fills records 0 to count - 1 and record 0 is put apart; else it
    // fills records 1 to count.
    const int last = std::min(with_drawn_tile ? count - 1 : count, hand_size() - 1);
    // The range matches the records just filled. Fourteen tiles with the drawn one end at 13, and
    // so do thirteen without it; the cap keeps a longer list inside the row.
    SortHand(row, with_drawn_tile ? 0 : 1, last);
    // This pass includes record 0, which the placing loop below skips by starting at 1. Without it
    // the tile put apart would not be turned up.
    if (with_drawn_tile)
        for (int i = 0; i < hand_slots(); ++i)
            if (!IsConcealedKongTile(seat, row[static_cast<std::size_t>(i)].nTile))
                row[static_cast<std::size_t>(i)].nFace = kFaceUp;
    // Each seat's row grows along its own edge. For seat 1, x is 36 at k 1 and 62 at k 2, and seat
    // 2 runs down from y 40 in steps of 21. Seats 0 and 3 count back from the row's length, so
    // their later records have smaller coordinates.
    for (int k = 1; k <= last; ++k) {
        MJTile& r = row[static_cast<std::size_t>(k)];
        switch (seat) {
        case 0:
            r.nX = 0;
            r.nY = GetSeatRowLength(0) - 2 * 11 - (k + 1) * 21 - 8;
            r.nDir = 2;
            break;
        case 1:
            r.nX = k * 26 + 10;
            r.nY = GetHandRowY(1);
            r.nDir = 3;
            break;
        case 2:
            r.nX = GetSeatRowDepth(2) - 33;
            r.nY = k * 21 + 11 + 8;
            r.nDir = 0;
            break;
        default:
            r.nX = GetSeatRowLength(3) - (k + 5) * 26 - 12;
            r.nY = GetHandRowY(3);
            r.nDir = 1;
            break;
        }
        // A concealed kong's tile keeps the face it had, as nothing here turns it down. The other
        // tiles are turned up.
        if (!IsConcealedKongTile(seat, r.nTile))
            r.nFace = kFaceUp;
        r.bUsed = 1;
        r.bInHand = 0;
    }
    // Record 0 is read after the sort, so the tile handed on is the one that stands there now, not
    // necessarily the first of the list.
    if (with_drawn_tile)
        SetDrawnTile(seat, row[0].nTile);
}

// These four show a hand without a drawn tile, so records 1 onward are filled and record 0 is not
// set by the placing.
void CQuliTableScene::ShowHandFaceUpSeat0(const TileList& list)
{
    PlaceRevealedHand(0, list, false);
}
void CQuliTableScene::ShowHandFaceUpSeat1(const TileList& list)
{
    PlaceRevealedHand(1, list, false);
}
void CQuliTableScene::ShowHandFaceUpSeat2(const TileList& list)
{
    PlaceRevealedHand(2, list, false);
}
void CQuliTableScene::ShowHandFaceUpSeat3(const TileList& list)
{
    PlaceRevealedHand(3, list, false);
}
// These four take a list that includes the drawn tile, so record 0 is filled too and goes to
// SetDrawnTile at the end.
void CQuliTableScene::LayoutHandSeat0(const TileList& list)
{
    PlaceRevealedHand(0, list, true);
}
void CQuliTableScene::LayoutHandSeat1(const TileList& list)
{
    PlaceRevealedHand(1, list, true);
}
void CQuliTableScene::LayoutHandSeat2(const TileList& list)
{
    PlaceRevealedHand(2, list, true);
}
void CQuliTableScene::LayoutHandSeat3(const TileList& list)
{
    PlaceRevealedHand(3, list, true);
}

} // namespace table
