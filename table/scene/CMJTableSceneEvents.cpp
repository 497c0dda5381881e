// The scene's handlers of button, tile-flow and animation events, and the small display
// operations they and the game messages use: lit and dim claim buttons, the note board, the seat
// plates' icons, the mark points in front of the seats, the wind marks, the win effect and the
// system bar's slide.

#include "table/scene/CMJTableScene.h"

#include "engine/base/EngineLog.h"

#include "engine/core/ControlRecord.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/entities/TextEntity.h"
#include "engine/game/ButtonFrame.h"
#include "engine/mouse/CursorPort.h"
#include "engine/mouse/MouseControl.h"
#include "engine/mouse/MouseState.h"
#include "table/core/CMJTableConfig.h"
#include "table/core/TextFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace table {

namespace {

// A lit claim button rests at 0.8 rather than full opacity, which leaves room for the hover event
// to raise it to 1.0 as feedback.
constexpr double kLitAlpha = 0.8;
constexpr double kDimAlpha = 0.3;
constexpr engine::ColourRef kLitTint = 0x0000FF;
constexpr int kButtonCallbackBase = 35; // system callbacks 38, 39, 40 and 43 for kinds 3, 4, 5, 8
constexpr int kMarkDistance = 35;
// The banker panel: the banker icon centred at (30, 50), the stake beside it, 16-pixel 宋体.
constexpr int kBankerIconX = 30;
constexpr int kBankerIconY = 50;
constexpr int kInfoFont = 16;
constexpr int kInfoWeight = 400;
constexpr const char* kInfoFace = "宋体";
constexpr engine::ColourRef kInfoColour = 0xFFFF;
constexpr int kIconSize = 30;
constexpr int kFirstIconX = 30;
constexpr int kOtherIconX = 60;
constexpr int kIconY = 25;
constexpr double kNoteFadeStep = 0.15;
constexpr double kNoteAlpha = 0.8;
constexpr engine::ColourRef kNoteTextColour = 0xFF0000;
constexpr int kWinLayer = 5000;
constexpr int kWinGrowth = 3;
constexpr int kWinEmitterLayerStep = 5001;
constexpr int kWinParticles = 10;
constexpr int kWinParticlePeriod = 100;
constexpr int kParticleCell = 20;
constexpr int kParticleLife = 30;
constexpr int kParticleSpeed = 4;
constexpr double kPointerFadeStep = -0.05;
constexpr int kBarSlideSpeed = 50;
constexpr int kBarSlideTime = 30;
constexpr std::uint32_t kSoundFlagsWin = 0x11;
constexpr std::uint32_t kSoundFlagsAsyncOnly = 1;

} // namespace

// Values equal to the floor are dropped too, and duplicates above it are kept. With floor 0, {0,
// 1, 0, 5} becomes {1, 5, 0, 0} and the result is 2. A null list or a count of zero or less
// returns 0 and touches nothing.
int KeepAbove(int* list, int count, int floor)
{
    if (!list || count <= 0)
        return 0;
    std::vector<int> copy(list, list + count);
    int kept = 0;
    for (int value : copy)
        if (value > floor)
            list[kept++] = value;
    for (int i = kept; i < count; ++i)
        list[i] = floor;
    return kept;
}

// ---- Button, tile-flow and animation events ----

int CMJTableScene::OnButtonEvent(std::int32_t code, const engine::EventData& data, std::int32_t /*target*/)
{
    using namespace scene_event;
    // Hover has to be handled before the auto-play state is cleared below: moving the pointer
    // across a button must not count as the player taking over.
    if (code == kButtonHover) {
        PlaySound(table_sound::kButtonHover, kSoundFlagsAsyncOnly);
        // The event carries the mouse state, and its hovered control leads to the button's sprite.
        // Each lookup may fail, for instance when the control is gone, and then only the sound is
        // played.
        if (const auto* state = data.typed<engine::MouseState>()) {
            if (engine::ControlRecord* control = Core().FindControl(state->hovered_control)) {
                if (engine::Entity* entity = GetEntity(control->GetEntityId())) {
                    entity->SetAlpha(1.0);
                    entity->Update();
                }
            }
        }
        return 1;
    }
    if (code == kLastButton)
        return 1;
    // Every code that gets this far ends the auto-play state before its handler runs, including
    // codes the switch does not know. A new event that is not a deliberate press belongs above
    // this line.
    m_auto_play = 0;
    switch (code) {
    case kStart:
        OnStartButton();
        break;
    case kLookAtHand:
        RequestLookAtHand();
        break;
    case kChow:
        OnChowButton();
        break;
    case kPong:
        OnPongButton();
        break;
    case kKong:
        OnKongButton();
        break;
    case kHu:
        OnHuCommand();
        break;
    case kPass:
        OnPassButton();
        break;
    case kMusic:
        ToggleMusic();
        break;
    case kSkin:
        NextSkin();
        break;
    case kSort:
        OnSortButton();
        break;
    case kAutoPlay:
    case kAutoPlayClick:
    case kAutoPlayRightClick:
        ToggleAutoPlay();
        break;
    case kScreenshot:
        SaveScreenshot();
        break;
    default:
        break;
    }
    return 1;
}

// Two of the steps need a number from the event, the deal step and the flower row; without an
// integer payload they are skipped. The other steps ignore the payload. The result is 1 for every
// code, known or not.
int CMJTableScene::OnTileFlowEvent(std::int32_t code, const engine::EventData& data, std::int32_t /*target*/)
{
    using namespace scene_event;
    const auto* word = data.typed<std::int32_t>();
    switch (code) {
    case kDealStart:
        StartDealing();
        break;
    case kDealStep:
        if (word)
            OnDealStep(*word);
        break;
    case kRevealFlowers:
        RevealFlowers();
        break;
    case kShowFlowerRow:
        if (word)
            ShowFlowerRow(*word);
        break;
    case kFlowerRevealEnd:
        EndFlowerReveal();
        break;
    default:
        break;
    }
    return 1;
}

// The result depends on the case: the clock step, showing or hiding the note and the end of the
// wildcard flash return 0, and all other codes return 1. Keep this in mind when adding a case or
// merging two.
int CMJTableScene::OnAnimationEvent(std::int32_t code, const engine::EventData& data, std::int32_t /*target*/)
{
    using namespace scene_event;
    switch (code) {
    case kClockStep:
        PW_Moveing(data);
        return 0;
    case kSystemBarSlid:
        // HideSystemBar names this event as the end of its slide. The arrow is shown only now,
        // centred on the strip of the bar that stays in view: with a right part 40 wide it stands
        // at x = 20, at the bar's own height.
        if (engine::Entity* bar = m_system_bar ? GetEntity(m_system_bar->GetFrameEntity()) : nullptr) {
            if (bar->GetShown()) {
                if (engine::Entity* arrow = GetEntity(m_arrow)) {
                    arrow->MoveTo(m_system_parts.right.width / 2, bar->GetState().y);
                    ShowEntity(arrow, 1);
                }
            }
        }
        return 1;
    case kSystemBarEnter:
    case kSystemBarLeave: {
        engine::Entity* bar = m_system_bar ? GetEntity(m_system_bar->GetFrameEntity()) : nullptr;
        // The event alone does not decide. The pointer's present place is tested as well, and the
        // shown flag keeps a repeated enter or leave from starting the same slide again. Without a
        // bar, over is false, so an enter does nothing.
        const bool over = bar && IsUnderMouse(bar);
        if (code == kSystemBarEnter && over && !m_system_bar_shown)
            ShowToolButtons();
        else if (code == kSystemBarLeave && !over && m_system_bar_shown)
            HideToolButtons();
        return 1;
    }
    case kMouseLeft:
        SetCursor(engine::system_cursor::kArrow);
        return 1;
    case kShowNote:
        if (const auto* text = data.typed<std::string>())
            ShowNote(*text);
        return 0;
    case kHideNote:
        if (engine::Entity* board = GetEntity(m_note_board))
            ShowEntity(board, 0);
        return 0;
    case kPrintHovered:
        if (engine::MouseControl* mouse = GetMouse())
            Services().ShowChatText(std::to_string(mouse->State().hovered_entity) + "\r\n");
        return 1;
    case kDrawEnd:
        // The flying tile is hidden before the row is drawn, so that the drawn tile is not seen
        // twice.
        if (engine::Entity* moving = GetEntity(m_moving_tile)) {
            ShowEntity(moving, 0);
            moving->Update();
        }
        ShowHandTiles(kOwnSeat);
        // Record 0 of the own hand holds the tile just drawn. The row is already shown at this
        // point, so the wildcard's flash plays over a complete hand; kWildFlashEnd follows when it
        // is over.
        if (IsWildTile(hand(kOwnSeat)[0].nTile) && IsJokerFlashOn() == 1)
            ShowWildcardDraw();
        return 1;
    case kDiscardEnd:
        if (engine::Entity* moving = GetEntity(m_moving_tile)) {
            ShowEntity(moving, 0);
            moving->Update();
        }
        // The discard now appears as the seat's pending tile, and the voice reads its tile from
        // that same record. The record must therefore still hold the discard when this event
        // arrives. The hand row is drawn again last.
        RedrawPendingTile(kOwnSeat);
        PlayTileVoice(kOwnSeat, m_pending[kOwnSeat].nTile);
        ShowHandTiles(kOwnSeat);
        return 1;
    case kSortEnd: {
        const int keep = HasDrawnTile(kOwnSeat) ? 0 : 1;
        // The records are sorted before the row is redrawn, and only then does the hand pointer
        // start to fade, by 0.05 a step down to 0. The end of the fade raises kPointerFaded.
        SortHand(hand(kOwnSeat), keep, GetLastConcealed(kOwnSeat));
        ShowHandTiles(kOwnSeat);
        if (engine::Entity* pointer = GetEntity(m_hand_pointer))
            ApplyScale(pointer, kPointerFadeStep, 0.0, m_pointer_group, 0, kPointerFaded,
                       engine::EventData {}, 0, 0);
        return 1;
    }
    case kShowOwnHand:
        ShowHandTiles(kOwnSeat);
        return 1;
    case kWildFlashEnd:
        // The record's sprite is given up first, so ShowHandTiles has to bind the tile again and
        // does not go on with the sprite it had during the flash.
        ReleaseTileSprite(hand(kOwnSeat)[0]);
        ShowHandTiles(kOwnSeat);
        return 0;
    default:
        if (code >= 210040 && code <= 210043)
            Services().ShowChatText("111\r\n");
        else if (code >= 210044 && code <= 210047)
            Services().ShowChatText("222\r\n");
        return 1;
    }
}

// ---- Claim buttons and the note board ----

void CMJTableScene::SetClaimButtonEnabled(engine::ControlRecord* control, int on)
{
    // A button that was not created is accepted, so callers such as EnableClaimButton can pass
    // their table entry unchecked.
    if (!control)
        return;
    using namespace engine::mouse_event;
    engine::Entity* sprite = GetEntity(control->GetEntityId());
    // Being lit means both a look and a set of handlers. The sprite may be missing; the handlers
    // are set all the same.
    if (on) {
        if (sprite) {
            sprite->SetAlpha(kLitAlpha);
            engine::SpriteEntity(*sprite).SetBackColour(kLitTint);
            sprite->Update();
        }
        // Entering raises the scene's own hover event, which OnButtonEvent answers with the sound
        // and full opacity. The other four kinds go to engine callbacks numbered 35 plus the kind,
        // so kind 3 gets callback 38.
        SetControlHandler(control, kEnter, scene_event::kButtonHover);
        for (int kind : { kLeave, kLeftPress, kLeftRelease, kClick })
            SetControlHandlerOffset(control, kind, kButtonCallbackBase);
        return;
    }
    if (sprite) {
        sprite->SetAlpha(kDimAlpha);
        engine::SpriteEntity(*sprite).SetBackColour(kNoColour);
        sprite->Update();
    }
    // Handler 0 is set for all five kinds that lighting a button fills in, which is what makes a
    // dim button ignore the pointer. A kind added to the lit branch must be cleared here as well.
    for (int kind : { kEnter, kLeave, kLeftPress, kLeftRelease, kClick })
        SetControlHandler(control, kind, 0);
}

// Lights or dims one claim button; a number outside Pong to Pass is ignored. The lit flag is
// stored even when the button's control does not exist, so IsClaimButtonLit reports what was asked
// for, not what is on the screen.
void CMJTableScene::EnableClaimButton(int button, int on)
{
    if (button < static_cast<int>(ClaimKind::Pong) || button > static_cast<int>(ClaimKind::Pass))
        return;
    // Only the button: the record keeps what the server offered, for a queued claim's repeat.
    m_claim_lit[static_cast<std::size_t>(button)] = on != 0;
    engine::ControlRecord* control = m_claim_buttons[static_cast<std::size_t>(button)];
    SetClaimButtonEnabled(control, on);
    // Either way the button leaves a choice mode: its picture is the offered width again.
    if (button == static_cast<int>(ClaimKind::Kong))
        SetClaimButtonCells(ClaimKind::Kong, kKongCells);
    else if (button == static_cast<int>(ClaimKind::Chow))
        SetClaimButtonCells(ClaimKind::Chow, kChowCells);
    if (on && control)
        DumpPlace(ClaimPlaceName(button), GetEntity(control->GetEntityId()));
}

// Reads the stored flag and not the sprite, whose opacity also changes on hover. The cast turns a
// negative kind into a huge index, so the single upper bound check rejects it too.
bool CMJTableScene::IsClaimButtonLit(ClaimKind kind) const
{
    const auto k = static_cast<std::size_t>(kind);
    return k < m_claim_lit.size() && m_claim_lit[k];
}

// Slot 0 of the table is never handed out: 0, negative numbers and numbers past the end all give
// null.
engine::ControlRecord* CMJTableScene::ClaimButton(int button) const
{
    return button > 0 && button < static_cast<int>(m_claim_buttons.size())
               ? m_claim_buttons[static_cast<std::size_t>(button)]
               : nullptr;
}

const BuffKind& CMJTableScene::Buff(int kind) const
{
    // The function returns a reference, so the empty kind must outlive the call; a static object
    // does, where a local one would leave the caller with a dangling reference.
    static const BuffKind kNone {};
    return kind >= 0 && kind < kBuffKinds ? m_buff_kinds[static_cast<std::size_t>(kind)] : kNone;
}

engine::Entity* CMJTableScene::ClaimButtonSprite(ClaimKind kind)
{
    const engine::ControlRecord* button = ClaimButton(static_cast<int>(kind));
    return button ? GetEntity(button->GetEntityId()) : nullptr;
}

// Derives the count from the sprite's present width, the reverse of SetClaimButtonCells. With a
// cell 40 wide, a chow button 80 wide gives 2 and one in choice mode, 200 wide, gives 5. The cell
// width must not be zero.
int CMJTableScene::ClaimButtonCells(ClaimKind kind)
{
    const engine::Entity* sprite = ClaimButtonSprite(kind);
    return sprite ? sprite->GetWidth() / GetTileMetrics().claim_cell : 0;
}

void CMJTableScene::SetClaimButtonCells(ClaimKind kind, int cells)
{
    engine::Entity* sprite = ClaimButtonSprite(kind);
    if (!sprite)
        return;
    // Only the width follows the cell count; the height is read back from the sprite and kept.
    sprite->SetSize(cells * GetTileMetrics().claim_cell, sprite->GetHeight());
    sprite->Update();
}

engine::ControlRecord* CMJTableScene::ToolButtonControl(int index) const
{
    return index >= 0 && index < static_cast<int>(m_tool_buttons.size())
               ? m_tool_buttons[static_cast<std::size_t>(index)]
               : nullptr;
}

void CMJTableScene::ShowNote(const std::string& text)
{
    engine::Entity* board = GetEntity(m_note_board);
    if (!board)
        return;
    const engine::FrameRect r = GetFrameRect(m_common_pictures.note, 0);
    // Opacity goes to 0 before the board is shown, so it does not flash up at its last opacity or
    // at its old place before the fade begins.
    board->SetAlpha(0.0);
    board->Show();
    // Beside the cursor (the mouse control's logical position), half the board above it.
    const engine::MouseState* mouse = Mouse();
    // Without a mouse state the cursor counts as (0, 0), and the note still appears, at the view's
    // corner.
    const engine::Point cursor = mouse ? engine::Point { mouse->x, mouse->y } : engine::Point {};
    MoveEntityTo(board, cursor.x, cursor.y - r.height / 2);
    board->Update();
    // The board's picture is drawn first and covers the previous note; the new text goes on top of
    // it, starting a quarter of the way in from the left and the top. Swapping the two would hide
    // the text.
    DrawPlaneAt(m_note_board, 0, 0, r.width, r.height, r, 0.0, 1.0, kNoColour);
    engine::TextEntity(*board).SetTextColour(kNoteTextColour);
    WritePlane(m_note_board, r.width / 4, r.height / 4, text, nullptr);
    // Fades in from 0 by 0.15 a step up to 0.8, so in about six steps. No end event is asked for;
    // hiding the note is left to kHideNote.
    ApplyScale(board, kNoteFadeStep, kNoteAlpha, 0, 0, 0, engine::EventData {}, 0, 0);
}

// ---- Seat plates, mark points, wind marks ----

int CMJTableScene::RedrawSeatPlateIcons(int seat)
{
    if (!IsSeat(seat))
        return 0;
    SeatPlate& plate = m_plates[static_cast<std::size_t>(seat)];
    // Packs the kinds to the front, so the icons have no gaps and a kind that SetSeatPlateBuff put
    // in the last slot moves up: {1, 0, ..., 0, 7} becomes {1, 7, 0, ..., 0}.
    KeepAbove(plate.buffs.data(), SeatPlate::kSlots, 0);
    int shown = 0;
    for (int i = 0; i < SeatPlate::kSlots; ++i) {
        engine::Entity* icon = GetEntity(plate.icons[static_cast<std::size_t>(i)]);
        if (!icon)
            continue;
        const int kind = plate.buffs[static_cast<std::size_t>(i)];
        // A kind of 50 or more has no entry in the table: its icon is hidden and not counted,
        // though the number keeps its slot. The result is therefore the number of icons shown, not
        // of slots filled.
        if (kind > 0 && kind < kBuffKinds) {
            const engine::FrameRect& r = m_buff_kinds[static_cast<std::size_t>(kind)].rect;
            engine::SpriteEntity(*icon).SetImage(r.image, r.x, r.y, r.width, r.height, kNoColour);
            ShowEntity(icon, 1);
            ++shown;
        } else {
            ShowEntity(icon, 0);
        }
        icon->Update();
    }
    return shown;
}

void CMJTableScene::PlaceSeatPlateIcon(int index, int x, int y, engine::Entity* icon)
{
    if (!icon)
        return;
    icon->SetSize(kIconSize, kIconSize);
    icon->MoveTo(x + (index == 0 ? kFirstIconX : kOtherIconX), y + kIconY);
}

void CMJTableScene::SetSeatPlateBuff(int seat, int kind)
{
    if (!IsSeat(seat))
        return;
    // The new kind goes into the last slot and the redraw moves it up behind the others. When all
    // ten slots are taken, it replaces the tenth. Duplicates are not checked here, so a caller
    // that wants a kind once must look first, as MarkDealerSeat does.
    m_plates[static_cast<std::size_t>(seat)].buffs[SeatPlate::kSlots - 1] = kind;
    RedrawSeatPlateIcons(seat);
}

// The point lies 35 pixels off the seat's rectangle, on the side facing the table's middle and
// halfway along that side. For seat 0 with a rectangle from (0, 200) to (100, 400) it is (135,
// 300). Any number other than 0, 1 or 2 is treated as the seat at the bottom.
engine::Point CMJTableScene::GetSeatMarkPoint(int seat) const
{
    const engine::Rect r = GetSeatRect(seat);
    const int mid_x = r.left + (r.right - r.left) / 2;
    const int mid_y = r.top + (r.bottom - r.top) / 2;
    switch (seat) {
    case 0:
        return { r.right + kMarkDistance, mid_y };
    case 1:
        return { mid_x, r.bottom + kMarkDistance };
    case 2:
        return { r.left - kMarkDistance, mid_y };
    default:
        return { mid_x, r.top - kMarkDistance };
    }
}

void CMJTableScene::PlaceWindMarks()
{
    const int dealer = ChairToSeat(GetTableConfig().GetDealerChair());
    // With no valid dealer the marks stay as they are, shown or hidden, and only the log tells of
    // it.
    if (!IsSeat(dealer)) {
        engine::WriteLogText("错误的游戏数据，庄家不在座位上");
        return;
    }
    for (int k = 0; k < 4; ++k) {
        engine::Entity* mark = GetEntity(m_wind_marks[static_cast<std::size_t>(k)]);
        if (!mark)
            continue;
        // Mark 0 goes to the dealer and the following marks to descending seats. Adding 4 keeps
        // the left side of the remainder positive: for dealer 0 the marks go to seats 0, 3, 2 and
        // 1.
        const engine::Point p = GetSeatMarkPoint((dealer + 4 - k) % 4);
        MoveEntityTo(mark, p.x, p.y);
        ShowEntity(mark, 1);
    }
}

void CMJTableScene::FollowLayout()
{
    const engine::Entity* first_mark = GetEntity(m_wind_marks[0]);
    // The first mark's state stands for all four. The test is needed because PlaceWindMarks also
    // shows the marks, so calling it regardless would bring up hidden ones on a mere change of
    // layout.
    if (first_mark && first_mark->GetShown())
        PlaceWindMarks();
    for (int seat = 0; seat < kSeats; ++seat) {
        const WinStamp& stamp = m_win_stamps[static_cast<std::size_t>(seat)];
        const engine::Point p = GetSeatMarkPoint(seat);
        engine::Entity* sprite = GetEntity(stamp.sprite);
        // A seat without a win stamp has no sprite to find and is passed over, together with its
        // emitters.
        if (!sprite)
            continue;
        sprite->MoveTo(p.x, p.y);
        sprite->Update();
        for (std::int32_t id : stamp.emitters)
            if (engine::Entity* emitter = GetEntity(id)) {
                emitter->MoveTo(p.x, p.y);
                emitter->Update();
            }
        DumpWinStamp(seat);
    }
}

// The dealer's seat: the wind marks from 东 on, and the banker mark on its plate (once).
void CMJTableScene::MarkDealerSeat()
{
    PlaceWindMarks();
    const int dealer = ChairToSeat(GetTableConfig().GetDealerChair());
    if (!IsSeat(dealer))
        return;
    const auto& buffs = m_plates[static_cast<std::size_t>(dealer)].buffs;
    // RedrawBankerInfo comes through here on every redraw, so without this search each redraw
    // would add another dealer icon to the plate. Nothing here takes the mark from another seat's
    // plate.
    if (std::find(buffs.begin(), buffs.end(), kDealerBuff) == buffs.end())
        SetSeatPlateBuff(dealer, kDealerBuff);
}

void CMJTableScene::RedrawBankerInfo()
{
    // Done before the panel is looked up, so the dealer's marks are updated even when the panel
    // does not exist.
    MarkDealerSeat();
    engine::Entity* plane = GetEntity(m_info_panel);
    if (!plane)
        return;
    engine::TextEntity text(*plane);
    // The plane keeps what was drawn on it, so the old icon and stake are wiped before the new
    // ones are drawn.
    text.Clear();
    text.SetFont(kInfoFont, kInfoWeight, kInfoFace);
    text.SetTextColour(kInfoColour);
    const engine::FrameRect banker = m_buff_kinds[kDealerBuff].rect;
    DrawPlane(m_info_panel, kBankerIconX, kBankerIconY, banker.width, banker.height, banker, 0.0, 1.0,
              kNoColour);
    const CMJTableConfig& config = GetTableConfig();
    const std::string stake = config.IsMoneyGame() ? FormatText(" %d 两", config.GetSilverStake())
                                                   : FormatText(" %d 分", config.GetScoreStake());
    // The icon is centred on its point, so half its width further right is its edge, where the
    // text begins: an icon 40 wide puts the text at x = 50. The blank at the start of the stake
    // text makes the gap.
    text.DrawText(kBankerIconX + banker.width / 2, kBankerIconY, stake);
    const engine::Rect r = GetBankerInfoRect();
    plane->MoveTo(r.left + (r.right - r.left) / 2 + 1, r.top + (r.bottom - r.top) / 2 + 1);
    ShowEntity(plane, 1);
    plane->Update();
}

void CMJTableScene::ShowWinEffect(int seat)
{
    const engine::Point p = GetSeatMarkPoint(seat);
    const engine::FrameRect r = GetFrameRect(m_common_pictures.hu, 0);
    WinStamp none;
    // For an invalid seat the ids go into a local record that is dropped on return. The effect is
    // still shown, but FollowLayout cannot move it later.
    WinStamp& stamp = IsSeat(seat) ? m_win_stamps[static_cast<std::size_t>(seat)] : none;
    // Old ids are forgotten before anything is created, so if a sprite or an emitter cannot be
    // made, its entry stays 0 and does not point to an earlier win's entity.
    stamp = WinStamp {};
    engine::Entity* sprite =
        CreateSpriteEx(kTileDisplayLayer, p.x, p.y, r.image, r.x, r.y, r.width, r.height, 0, "", kNoColour);
    if (sprite) {
        stamp.sprite = sprite->GetId();
        AddPending(sprite->GetId());
        sprite->SetLayer(kWinLayer);
        ShowEntity(sprite, 1);
        // The picture grows from 1 x 1 to its full size by 3 pixels a step, so one 91 pixels wide
        // needs 30 steps.
        ApplyRotate(sprite, 1, 1, r.width, r.height, kWinGrowth, kWinGrowth, 0, 0, 0, engine::EventData {},
                    0);
    }
    // Each emitter takes its own 20-pixel cell of the particle picture, at x = 0, 20, 40, 60 and
    // 80, while k runs from 0 to 4 through the stamp's five entries. The loop's cell count and the
    // size of that array must stay equal.
    for (int c = 0, k = 0; c < 5 * kParticleCell; c += kParticleCell, ++k) {
        engine::Entity* emitter = CreateAnimation(
            kTileDisplayLayer, p.x, p.y, m_common_pictures.particle, c, 0, kParticleCell, kParticleCell, 0,
            &engine::SpawnParticlePreset, &engine::UpdateParticlePreset, "");
        if (!emitter)
            continue;
        // Each emitter gets its own parameter object, because ownership moves into SetEmission;
        // one object could not serve all five.
        auto params = std::make_unique<engine::ParticlePresetParams>();
        params->x_spread = r.width;
        params->y_spread = r.height;
        params->life = kParticleLife;
        params->speed = kParticleSpeed;
        params->acceleration = 0;
        engine::ParticleEntity(*emitter).SetEmission(kWinParticles, kWinParticlePeriod, std::move(params));
        emitter->LayerBy(kWinEmitterLayerStep);
        ShowEntity(emitter, 1);
        emitter->Update();
        ApplyEntity(emitter, 0, 0, engine::EventData {}, 0);
        AddPending(emitter->GetId());
        stamp.emitters[static_cast<std::size_t>(k)] = emitter->GetId();
    }
    DumpWinStamp(seat);
    PlaySound(table_sound::kWin, kSoundFlagsWin);
}

// ---- The system bar's slide ----

void CMJTableScene::HideSystemBar()
{
    if (Host().IsLowResolution() && m_system_bar) {
        if (engine::Entity* bar = GetEntity(m_system_bar->GetFrameEntity())) {
            // Positions are centres, so this target leaves just the bar's right part in view. A
            // bar 300 wide with a right part of 40 moves to x = -110, which puts its right edge at
            // 40.
            const int x = m_system_parts.right.width - m_system_bar->GetWidth() / 2;
            AddCommand(bar->GetId(), 3, 1);
            ApplyMove(bar, 0, x, bar->GetState().y, kBarSlideSpeed, kBarSlideTime,
                      scene_event::kSystemBarSlid, engine::EventData {}, 0);
        }
    }
    // Cleared in every case, also at normal resolution, where the bar itself does not move.
    m_system_bar_shown = 0;
}

void CMJTableScene::ShowSystemBar()
{
    if (m_system_bar) {
        if (engine::Entity* bar = GetEntity(m_system_bar->GetFrameEntity())) {
            if (Host().IsLowResolution()) {
                AddCommand(bar->GetId(), 3, 1);
                // A centre at half the width brings the left edge to x = 0. This slide has no end
                // event, since kSystemBarSlid would bring back the arrow, which is hidden just
                // below as the bar starts to move.
                ApplyMove(bar, 0, m_system_bar->GetWidth() / 2, bar->GetState().y, kBarSlideSpeed,
                          kBarSlideTime, 0, engine::EventData {}, 0);
                if (engine::Entity* arrow = GetEntity(m_arrow))
                    ShowEntity(arrow, 0);
            } else {
                ShowEntity(bar, 1);
            }
        }
    }
    m_system_bar_shown = 1;
}

} // namespace table
