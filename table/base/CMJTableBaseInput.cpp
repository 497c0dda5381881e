// The table of view kind 1 under the pointer, and its dealing: the dice and the deal with their
// blocking pauses (the pointer and the server's messages wait for the dealt table), the own hand
// sorted when it is dealt, the kong candidates, the raised tile, the hit tests, and the
// right-button drag of an own tile to another place in the row.

#include "table/base/CMJTableBase.h"

#include "client/CGameApp.h"

#include <algorithm>

namespace table {

namespace {

constexpr int kRightButton = 0x2; // key flag of a held right button
constexpr int kLeftButton = 0x1;
constexpr int kTileWidth = 42;
constexpr int kTileHeight = 70; // a tile's hit box reaches below the picture
// The probe height lies inside the 80-pixel row height, so the drop test in DropDraggedTile is
// decided by the horizontal position alone.
constexpr int kDropProbeY = 10;
constexpr int kDropRowHeight = 80;
constexpr int kFlowerStepMs = 300;
constexpr int kDiceFrames = 9;
constexpr int kDiceFrameMs = 60;
// Wait kinds 6 to 10 stand for extra buttons 0 to 4; the button number is the kind minus 6.
constexpr int kExtraWaitFirst = 6;
constexpr int kExtraWaitLast = 10;
constexpr std::uint32_t kFlagsSync = 0;
constexpr std::uint32_t kFlagsAsync = 1;
constexpr std::uint32_t kFlagsHover = 0x11;

bool in_hand(const MJTile& r)
{
    return r.bUsed && r.bInHand;
}

} // namespace

// ---- Dealing ----

void CMJTableBase::DealOwnHand()
{
    // The base class has to fill the row before it can be sorted. Sorting starts at slot 1, so
    // slot 0, the place of the drawn tile, keeps its content. An onlooker's view is left in the
    // dealt order.
    MJTableCore::DealOwnHand();
    if (!Host().IsLookOn())
        SortHand(hand(kOwnSeat), 1, GetLastConcealed(kOwnSeat));
}

// Restores and shows the wall, then goes round the seats twice from the dealer in PrevSeat order,
// first for the hands and then for the flowers. Pauses block between the steps, so the caller gets
// control back when the deal has been shown. If the dealer's chair maps to no seat, just the wall
// is shown.
void CMJTableBase::DealAnimation()
{
    RestoreWall();
    ShowWall();
    const int dealer = ChairToSeat(GetTableConfig().GetDealerChair());
    if (!IsSeat(dealer))
        return;
    // Limits both rounds to the number of seats, so that a larger chair count can't deal to a seat
    // twice.
    const int chairs = std::clamp(GetChairCount(), 0, kSeats);
    client::CGameApp* app = m_services.GetGameApp();
    const bool silent = app && app->IsSilent();
    // Each seat's hand, then a pause: the deal's own sound, which plays to its end, or half a
    // second in silence or when no device played it.
    int seat = dealer;
    for (int i = 0; i < chairs && IsSeat(seat); ++i, seat = PrevSeat(seat)) {
        HandRow& row = hand(seat);
        for (int k = 1; k < hand_size(); ++k) {
            row[static_cast<std::size_t>(k)].bUsed = 1;
            row[static_cast<std::size_t>(k)].bInHand = 1;
        }
        // The dealer starts with one tile more than the others, and it goes into the drawn-tile
        // slot 0.
        if (seat == dealer) {
            row[0].bUsed = 1;
            row[0].bInHand = 1;
        }
        ShowHandTiles(seat);
        if (silent || PlaySound(table_sound::kHandTiles, kFlagsSync) != 0)
            Pause(kDealStepMs);
    }
    // Each seat's flowers, then a pause.
    seat = dealer;
    for (int i = 0; i < chairs && IsSeat(seat); ++i, seat = PrevSeat(seat)) {
        LayoutFlowerRow(seat);
        if (CountFlowers(seat) > 0)
            PlaySound(table_sound::kDiscard, kFlagsSync);
        // The pause comes even for a seat without flowers, which keeps the pace of the round even.
        Pause(kFlowerStepMs);
    }
}

void CMJTableBase::RollDice(int first, int second)
{
    if (first < 1 || first > 6 || second < 1 || second > 6)
        return;
    // The sound is started asynchronously so that it plays on while the frames below are drawn.
    PlaySound(table_sound::kDice, kFlagsAsync);
    for (int frame = 0; frame < kDiceFrames; ++frame) {
        // Pauses fall between frames, not before the first or after the last: 9 frames take 8
        // pauses of 60 ms, 480 ms in all. The last frame is not wiped here.
        if (frame > 0)
            Pause(kDiceFrameMs);
        DrawDice(first, second, frame);
    }
}

// ---- Hand marks ----

void CMJTableBase::MarkKongCandidates()
{
    // Disables the in-hand tiles that are not candidates, and HitTestOwnHand then passes over
    // them, so they can be neither raised nor clicked. With an empty candidate list every in-hand
    // tile is disabled.
    const TileList& candidates = ClaimChoice(ClaimKind::Kong).candidates;
    HandRow& row = hand(kOwnSeat);
    for (int i = 0; i < hand_slots(); ++i) {
        MJTile& r = row[static_cast<std::size_t>(i)];
        if (!in_hand(r))
            continue;
        r.bDisabled = std::find(candidates.begin(), candidates.end(), r.nTile) == candidates.end() ? 1 : 0;
    }
}

void CMJTableBase::ClearJokerMarks()
{
    HandRow& row = hand(kOwnSeat);
    for (int i = 0; i < hand_size(); ++i)
        row[static_cast<std::size_t>(i)].bJoker = 0;
    // The drag keeps its own copy of the mark, and DropDraggedTile writes it back into the row;
    // left set, it would bring a cleared mark back.
    m_drag.joker = 0;
}

// ---- Raised tile and hit tests ----

int CMJTableBase::GetRaisedTile(int seat) const
{
    if (!IsSeat(seat))
        return -1;
    for (int i = 0; i < hand_size(); ++i) {
        const MJTile& r = hand(seat)[static_cast<std::size_t>(i)];
        if (r.bRaised && r.bUsed)
            return i;
    }
    return -1;
}

// Lowers the whole row first, so at most one tile is raised afterwards. An index outside the row,
// such as -1, simply lowers them all. The caller has to redraw.
void CMJTableBase::RaiseHandTile(int seat, int index)
{
    if (!IsSeat(seat))
        return;
    HandRow& row = hand(seat);
    for (int i = 0; i < hand_size(); ++i)
        row[static_cast<std::size_t>(i)].bRaised = 0;
    if (index >= 0 && index < hand_slots())
        row[static_cast<std::size_t>(index)].bRaised = 1;
}

int CMJTableBase::HitTestOwnHand(int x, int y) const
{
    const engine::Rect row = GetSeatRect(kOwnSeat);
    if (!row.contains(x, y))
        return -1;
    // Tile positions are stored relative to the row, so the pointer is converted first. The box is
    // half open: a tile at nX 84 is hit from 84 to 125, and neighbours 42 apart don't overlap.
    const int rx = x - row.left;
    const int ry = y - row.top;
    for (int i = 0; i < hand_slots(); ++i) {
        const MJTile& r = hand(kOwnSeat)[static_cast<std::size_t>(i)];
        if (in_hand(r) && !r.bDisabled && rx >= r.nX && rx < r.nX + kTileWidth && ry >= r.nY &&
            ry < r.nY + kTileHeight)
            return i;
    }
    return -1;
}

// ---- Pointer input ----

void CMJTableBase::OnMouseMove(int flags, int x, int y)
{
    m_pointer = { x, y };
    m_cursor_mode = 0;
    if (Host().IsLookOn() || GetWaitKind() != wait_kind::kNone)
        return;
    // Cleared on each move and set again below only while the right button drags inside the row.
    // Whether a drag was begun is read from m_drag.source instead, which outlives this reset.
    m_drag.dragging = 0;
    const engine::Rect row = GetSeatRect(kOwnSeat);
    const bool inside = row.contains(x, y);
    const bool right = (flags & kRightButton) != 0;
    HandRow& own = hand(kOwnSeat);
    const bool dragging = m_drag.source >= 0 && m_drag.source < hand_slots();
    auto changed = [this] {
        ShowHandTiles(kOwnSeat);
        PlaySound(table_sound::kTileHover, kFlagsHover);
    };
    if (inside && !right) {
        const int t = HitTestOwnHand(x, y);
        const int raised = GetRaisedTile(kOwnSeat);
        m_cursor_mode = t >= 0 ? 1 : 0;
        if (t < 0) {
            if (raised >= 0) {
                own[static_cast<std::size_t>(raised)].bRaised = 0;
                changed();
            }
        } else if (t == raised) {
        } else if (m_drag.dropped) {
            // A set mark uses up one move over an unraised tile: it is cleared and nothing is
            // raised. The next such move raises the tile as usual.
            m_drag.dropped = 0;
        } else {
            RaiseHandTile(kOwnSeat, t);
            changed();
        }
        return;
    }
    if (inside && right) {
        if (!dragging)
            return;
        MJTile& r = own[static_cast<std::size_t>(m_drag.source)];
        // Keeps the grabbed point under the pointer: with x 300, row.left 100 and an offset of 10
        // the tile is drawn at 190. The slot's real place is kept in m_drag.x and put back on the
        // drop.
        r.nX = x - m_drag.grab_offset - row.left;
        r.bDragged = 1;
        ShowHandTiles(kOwnSeat);
        m_drag.dragging = 1;
        m_cursor_mode = 2;
        // With the capture held, moves beyond the view's edge still arrive, and the drag can be
        // ended by the branch below.
        capture_mouse();
        return;
    }
    // Leaving the row with the right button held ends the drag at once. Own slots run from right
    // to left, so slot 0 is at the right end and the last concealed slot at the left.
    if (right) {
        const int k = GetLastConcealed(kOwnSeat);
        if (!dragging || k < 0)
            return;
        const int last_left = row.left + own[static_cast<std::size_t>(k)].nX;
        if (x > last_left && x < row.right) {
            // The left edge of the dragged tile, less one pixel, picks the tile it lies over. If
            // none is found, -1 is passed on and DropDraggedTile decides from the tile's right
            // edge.
            const int e = x - m_drag.grab_offset - row.left - 1;
            int target = -1;
            for (int i = 0; i < hand_slots(); ++i) {
                const MJTile& r = own[static_cast<std::size_t>(i)];
                if (in_hand(r) && r.nX <= e && e <= r.nX + kTileWidth) {
                    target = i;
                    break;
                }
            }
            DropDraggedTile(target);
        } else if (x >= row.right) {
            // Right of the row asks for the drawn-tile slot; DropDraggedTile changes this to slot
            // 1 when there is no drawn tile.
            DropDraggedTile(0);
        } else {
            DropDraggedTile(k + 1);
        }
        return;
    }
    if ((flags & (kLeftButton | kRightButton)) == 0) {
        const int raised = GetRaisedTile(kOwnSeat);
        if (raised >= 0) {
            own[static_cast<std::size_t>(raised)].bRaised = 0;
            changed();
        }
    }
}

// The order of the tests matters: the indicator comes before the onlooker check, so onlookers can
// click it too, and a running drag is finished before the click can count as a button or a tile.
void CMJTableBase::OnLButtonDown(int /*flags*/, int x, int y)
{
    m_pointer = { x, y };
    const CMJTableConfig& config = GetTableConfig();
    if (config.HasIndicatorTile() && GetIndicatorRect().contains(x, y)) {
        const int position = config.GetIndicatorPosition();
        // The position indexes the wall, so one outside it marks nothing, though the timer and the
        // redraw still follow.
        if (position >= 0 && position < tile_total())
            m_wall[static_cast<std::size_t>(position)].bMarked = 1;
        m_services.StartViewTimer(table_timer::kIndicator, 1000);
        RedrawIndicator();
        return;
    }
    if (Host().IsLookOn())
        return;
    // A left click during a right-button drag drops the tile where the click is.
    if (m_drag.dragging) {
        FinishDragAtCursor();
        return;
    }
    const int kind = GetWaitKind();
    if (kind >= kExtraWaitFirst && kind <= kExtraWaitLast && HasExtraButton(kind - kExtraWaitFirst)) {
        RunExtraOperation(kind - kExtraWaitFirst);
        return;
    }
    const int t = HitTestOwnHand(x, y);
    // Beyond this point a click needs a tile under it and the turn to be the own seat's.
    if (t < 0 || PW_GetPointTo() != kOwnDirection)
        return;
    MJTile& record = hand(kOwnSeat)[static_cast<std::size_t>(t)];
    TileList raised = EmptyTileList();
    switch (kind) {
    case wait_kind::kChow: {
        // Each click toggles the tile, so a wrong choice can be taken back. The chow goes on when
        // exactly two tiles are raised.
        record.bRaised = record.bRaised ? 0 : 1;
        ShowHandTiles(kOwnSeat);
        if (GetRaisedTiles(raised) != 2)
            return;
        const MJClaimChoice& chow = ClaimChoice(ClaimKind::Chow);
        if (chow.wait && GetSeconds() >= chow.claim_time) {
            // The clock is set to what remains beyond the claim time: 12 seconds with a claim time
            // of 5 leave 7. If nothing remains, the timeout runs at once. DoChow is not called on
            // this path.
            const int left = GetSeconds() - chow.claim_time;
            SetSeconds(std::max(left, 0));
            if (left <= 0)
                OnTimeOut();
            return;
        }
        DoChow();
        return;
    }
    case wait_kind::kKong: {
        record.bRaised = record.bRaised ? 0 : 1;
        ShowHandTiles(kOwnSeat);
        if (GetRaisedTiles(raised) != 1)
            return;
        // One raised tile is enough, since another tile of its kind tells which kong it is: with
        // no meld the kong is concealed, and in a pong it upgrades that pong. Any other meld does
        // nothing.
        const int at = FindHandTile(kOwnSeat, GetOtherSameKindTiles(raised[0])[0]);
        if (at < 0)
            return;
        const int meld = hand(kOwnSeat)[static_cast<std::size_t>(at)].nMeld;
        if (meld == kMeldNone)
            DoConcealedKong(raised[0]);
        else if (meld == kMeldPong)
            DoUpgradeKong(raised[0]);
        return;
    }
    case wait_kind::kNone:
        // Discarding needs a drawn tile and a tile that is already raised, which normally happens
        // as the pointer moves over it. A flower is played as a flower instead of being discarded.
        if (HasDrawnTile(kOwnSeat) && record.bRaised) {
            if (IsFlowerTile(record.nTile))
                DoFlower(t);
            else
                DoDiscard(t);
        }
        return;
    default:
        return;
    }
}

// Prepares a drag from a raised tile and returns 2, or 0 when none can start. Nothing moves yet:
// OnMouseMove sets m_drag.dragging on the first move in the row with the right button held.
int CMJTableBase::BeginTileDrag(int /*flags*/, int x, int y)
{
    m_pointer = { x, y };
    m_cursor_mode = 0;
    if (Host().IsLookOn() || GetWaitKind() != wait_kind::kNone)
        return 0;
    // Forgets the previous source first, so a press that hits no raised tile can't continue an
    // older drag.
    m_drag.source = -1;
    const int t = HitTestOwnHand(x, y);
    if (t < 0 || !hand(kOwnSeat)[static_cast<std::size_t>(t)].bRaised)
        return 0;
    const MJTile& r = hand(kOwnSeat)[static_cast<std::size_t>(t)];
    m_drag.source = t;
    // The tile and its mark are copied because the shift in DropDraggedTile overwrites the source
    // slot; the position is copied because dragging changes nX.
    m_drag.tile = r.nTile;
    m_drag.joker = r.bJoker;
    m_drag.x = r.nX;
    m_drag.y = r.nY;
    m_drag.grab_offset = x - GetSeatRect(kOwnSeat).left - r.nX;
    m_cursor_mode = 2;
    return 2;
}

// Takes index as an insertion place and moves tiles between slots, while the slots keep their
// positions. An index of -1 means that no place was found yet. Without a valid source it does
// nothing.
void CMJTableBase::DropDraggedTile(int index)
{
    HandRow& row = hand(kOwnSeat);
    const int d = m_drag.source;
    if (d < 0 || d >= hand_slots())
        return;
    const int k = GetLastConcealed(kOwnSeat);
    int target = index;
    if (target == -1 && k >= 0) {
        // The place after the last concealed record, only when the dragged tile's right edge
        // still lies over the row.
        const int edge = row[static_cast<std::size_t>(d)].nX + kTileWidth;
        const engine::Rect over { 0, 0, row[static_cast<std::size_t>(k)].nX + kTileWidth, kDropRowHeight };
        if (over.contains(edge, kDropProbeY))
            target = k + 1;
    }
    // Slot 0 is reserved for a drawn tile; without one the tile goes to slot 1, the nearest place
    // beside it.
    if (target == 0 && !(row[0].bInHand && HasDrawnTile(kOwnSeat)))
        target = 1;
    MJTile& dragged = row[static_cast<std::size_t>(d)];
    dragged.bRaised = 0;
    dragged.bDragged = 0;
    // The slot gets its own position back before the shift, because another tile may now come to
    // stand in it.
    dragged.nX = m_drag.x;
    // With no usable target, or with the tile's own slot, nothing is shifted and the tile returns
    // to where it was.
    if (target != d && target >= 0 && target < hand_slots()) {
        int receiver = target;
        if (d < target) {
            // Moving to a higher slot closes the gap at the source, so the tile lands one below
            // the target: from 2 to 5, slots 3 and 4 move down and slot 4 receives it. From 5 to
            // 2, slots 4, 3 and 2 move up and slot 2 receives it.
            for (int j = d; j < target - 1; ++j)
                move_tile(row[static_cast<std::size_t>(j)], row[static_cast<std::size_t>(j + 1)]);
            receiver = target - 1;
        } else {
            for (int j = d; j > target; --j)
                move_tile(row[static_cast<std::size_t>(j)], row[static_cast<std::size_t>(j - 1)]);
        }
        MJTile& r = row[static_cast<std::size_t>(receiver)];
        r.nTile = m_drag.tile;
        r.bJoker = m_drag.joker;
        r.bDisabled = 0;
    }
    ShowHandTiles(kOwnSeat);
    PlaySound(table_sound::kTileHover, kFlagsHover);
    m_drag.dragging = 0;
    // Clearing the source ends the drag; until BeginTileDrag sets it again, moves with the right
    // button held have nothing to drag.
    m_drag.source = -1;
}

} // namespace table
