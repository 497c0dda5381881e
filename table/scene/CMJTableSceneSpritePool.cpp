// The scene's sprite pool and tile controls: binding records in use to pool sprites, releasing
// the sprites of changed records, the binders of the wall, rivers, pending tiles and hands with
// their picture tables, the own tiles' controls and what their events do.

#include "table/scene/CMJTableScene.h"

#include "engine/base/EngineLog.h"

#include "engine/core/ControlRecord.h"
#include "engine/core/EventData.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/mouse/CursorPort.h"
#include "engine/mouse/MouseControl.h"
#include "engine/mouse/MouseState.h"

#include <cstdio>

namespace table {

namespace {

// The disabled and wild alphas and tints are applied by BindRecord to tiles of the own seat. The
// hover alpha serves onlookers, whose hover changes the alpha instead of lifting the tile.
constexpr double kDisabledAlpha = 0.6;
constexpr double kWildAlpha = 0.7;
constexpr double kHoverAlpha = 0.8;
constexpr engine::ColourRef kDisabledTint = 0x000000;
constexpr engine::ColourRef kWildTint = 0x120AF5;
constexpr int kRiverTileWidth0 = 33; // orientations 0 and 2: 33 x 32
constexpr int kRiverTileHeight0 = 32;
constexpr int kRiverTileWidth1 = 26; // orientations 1 and 3: 26 x 36
constexpr int kRiverTileHeight1 = 36;
constexpr int kSideTileWidth = 19; // standing tiles of seats 0 and 2: 19 x 49
constexpr int kSideTileHeight = 49;
constexpr int kTopTileWidth = 26; // standing tiles of seat 1: 26 x 37
constexpr int kTopTileHeight = 37;

bool even_orientation(int orientation)
{
    return orientation % 2 == 0;
}

} // namespace

// ---- Entries ----

engine::Entity* CMJTableScene::EntrySprite(int entry)
{
    // Entry 0 stands for "no sprite": an unbound record holds nObject 0 and the pool loops start
    // at 1. Callers must therefore expect null here.
    if (entry <= 0 || entry >= kSpritePoolEntries)
        return nullptr;
    return GetEntity(m_pool[static_cast<std::size_t>(entry)].sprite);
}

engine::ControlRecord* CMJTableScene::TileControl(int control) const
{
    return control > 0 && control < kTileControls ? m_tile_controls[static_cast<std::size_t>(control)]
                                                  : nullptr;
}

// Maps a control back to the pool entry it serves, the reverse of the slot's control field. 0
// means the control serves no tile, and OnTileControlEvent then ignores the event.
int CMJTableScene::TileControlEntry(int control) const
{
    return control > 0 && control < kTileControls ? m_control_entry[static_cast<std::size_t>(control)] : 0;
}

// A slot names its record by kind, side and index instead of holding a pointer, so the record is
// looked up afresh on each call. The result can be null, which callers test.
MJTile* CMJTableScene::EntryRecord(int entry)
{
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(clamp_entry(entry))];
    return GetTileRecord(slot.kind, slot.side, slot.index);
}

// Returns the lowest free entry without reserving it. The entry counts as taken only once
// BindRecord writes its kind, so a second call before that would give the same number. A full pool
// is logged and gives 0.
int CMJTableScene::AllocSprite()
{
    for (int i = 1; i <= kPoolEntries; ++i)
        if (m_pool[static_cast<std::size_t>(i)].kind == static_cast<int>(PoolKind::Free))
            return i;
    engine::WriteLogText("实体请求错误，已无空闲实体!");
    return 0;
}

void CMJTableScene::ReleaseSprite(MJTile& record, int entry)
{
    if (entry <= 0 || entry > kPoolEntries)
        return;
    MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(entry)];
    record.nObject = 0;
    slot.kind = static_cast<int>(PoolKind::Free);
    slot.tile = kUnknownTile;
    // A free entry keeps no raised mark: its next record may be of any area.
    slot.raised = 0;
    if (engine::Entity* sprite = GetEntity(slot.sprite)) {
        // BindRecord sets alpha and tint only for disabled or wild tiles, and hovering may change
        // the alpha. Without this reset, the next record to get the sprite would inherit them.
        sprite->SetAlpha(1.0);
        engine::SpriteEntity(*sprite).SetBackColour(kNoColour);
        ShowEntity(sprite, 0);
    }
    if (slot.control != 0) {
        if (engine::ControlRecord* control = TileControl(slot.control)) {
            // The control is unbound and its reverse entry cleared together. A stale number in
            // m_control_entry would lead later mouse events to whatever record takes this entry
            // next.
            UnbindControl(control->GetId());
            m_control_entry[static_cast<std::size_t>(slot.control)] = 0;
        }
        slot.control = 0;
    }
}

void CMJTableScene::ReleaseTileSprite(MJTile& record)
{
    if (record.nObject != 0)
        ReleaseSprite(record, record.nObject);
}

void CMJTableScene::ReleaseAllSprites()
{
    for (int i = 1; i <= kPoolEntries; ++i) {
        if (m_pool[static_cast<std::size_t>(i)].kind == static_cast<int>(PoolKind::Free))
            continue;
        MJTile none {};
        // The record has to be looked up before the release, because the lookup uses the slot's
        // kind and ReleaseSprite sets that to Free.
        MJTile* r = EntryRecord(i);
        ReleaseSprite(r ? *r : none, i);
    }
}

// Compares each slot's snapshot, taken when it was bound, with the record as it is now, and
// releases the entry if they differ. That leaves nObject at 0, which is how the show and redraw
// methods recognise a record to bind again. The sweep covers the whole pool, so redrawing one
// river can also release changed hand sprites, and those stay hidden until their own area is
// shown.
void CMJTableScene::ValidateSpritePool()
{
    for (int i = 1; i <= kPoolEntries; ++i) {
        const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(i)];
        if (slot.kind == static_cast<int>(PoolKind::Free))
            continue;
        MJTile* r = EntryRecord(i);
        if (!r) {
            MJTile none {};
            ReleaseSprite(none, i);
            continue;
        }
        const bool hand_kind = slot.kind == static_cast<int>(PoolKind::Hand);
        const bool meld_kind = slot.kind == static_cast<int>(PoolKind::Meld);
        // An entry is stale when its record is unused, has moved between hand and meld, or differs
        // in face, direction, tile, disabled mark, side or raised mark. Position and layer are not
        // compared, so a record that only moved keeps its sprite where it was unless it is
        // released explicitly.
        const bool changed = r->bUsed == 0 || (hand_kind && r->nMeld != 0) ||
                             (meld_kind && r->nMeld == 0 && r->bInHand != 0) ||
                             (hand_kind && r->bInHand == 0) || r->nFace != slot.face || r->nDir != slot.dir ||
                             r->nTile != slot.tile || r->bDisabled != slot.disabled ||
                             r->nSide != slot.side || r->bRaised != slot.raised;
        if (changed) {
            ReleaseSprite(*r, i);
        } else if (r->nObject != i) {
            // Slot and record should point at each other. Here the record is unchanged but names
            // another entry, which is only logged; the entry stays in use.
            char text[128];
            std::snprintf(text, sizeof text, "麻将实体绑定错误，一个重复的可用绑定:mj->nObject:%d,i:%d\r\n",
                          r->nObject, i);
            engine::WriteLogText(text);
        }
    }
}

void CMJTableScene::ReleaseBoundSprites()
{
    // Releases entries whether or not their records changed, unlike ValidateSpritePool, so the
    // next show call binds the used records again with fresh positions.
    for (int i = 1; i <= kPoolEntries; ++i) {
        if (m_pool[static_cast<std::size_t>(i)].kind == static_cast<int>(PoolKind::Free))
            continue;
        MJTile none {};
        MJTile* r = EntryRecord(i);
        ReleaseSprite(r ? *r : none, i);
    }
}

// ---- Binding ----

int CMJTableScene::BindRecord(MJTile& record, PoolKind kind, int index, int seat_argument)
{
    // Picture and area are settled before an entry is taken, so a record that cannot be drawn uses
    // up nothing. The result is the entry number, 0 when the pool is full or the kind has no case
    // here, or -1 when HandPicture rejects the record. Callers pass -1 as seat_argument for areas
    // other than hands, which keeps the own seat's tints and controls away from them.
    Picture picture {};
    engine::Rect area {};
    // Tiles outside the hands are shifted by one pixel both ways; hands and melds set this to 0.
    int extra = 1;
    const TileMetrics& m = GetTileMetrics();
    switch (kind) {
    case PoolKind::Wall: {
        const bool upright = record.nSide == 0 || record.nSide == 2;
        const int o = upright ? 0 : 1;
        picture.image =
            record.nFace == kFaceDown ? m_table_pictures.wall_back[o] : m_table_pictures.wall_face[o];
        // The back is a single picture at column 0, while the faces lie side by side and are
        // picked by the tile's column.
        picture.sx = record.nFace == kFaceDown
                         ? 0
                         : Column(record.nTile) * (upright ? m.wall.side_height : m.wall.end_step);
        // Seats 0 and 2: SB wide (the cell step) and SA + LIFT high, the lift being vertical on
        // those sides; seats 1 and 3: EB wide and EA + LIFT high.
        picture.width = upright ? m.wall.side_height : m.wall.end_face;
        picture.height = upright ? m.wall.side_step + m.wall.lift : m.wall.end_step + m.wall.lift;
        area = GetWallRect(record.nSide);
        break;
    }
    case PoolKind::River:
        if (record.nFace == kFaceDown) {
            picture = MiddlePicture(record.nSide, record.nTile);
            // The size for this orientation is kept and only the sheet is exchanged. Backs exist
            // per parity of the side, so sides 0 and 2 share one, as do 1 and 3.
            picture.image = m_table_pictures.back[static_cast<std::size_t>(record.nSide & 1)];
            picture.sx = 0;
        } else {
            picture = MiddlePicture(record.nSide, record.nTile);
        }
        area = GetRiverRect(record.nSide);
        break;
    case PoolKind::Flower:
        picture = MiddlePicture(record.nSide, record.nTile);
        area = GetFlowerAreaRect(record.nSide);
        break;
    case PoolKind::Pending:
        picture.image = record.bWin == 1 ? m_common_pictures.hu : m_table_pictures.large;
        picture.sx = Column(record.nTile) * m.large.width;
        picture.width = m.large.width;
        picture.height = m.large.height;
        area = GetPendingTileRect(record.nSide);
        break;
    case PoolKind::Hand:
    case PoolKind::Meld:
        // This fails only for a face-down tile in another seat's hand. The -1 makes ShowHandTiles
        // give up on the rest of the row.
        if (!HandPicture(record, kind == PoolKind::Hand, picture))
            return -1;
        area = GetSeatRect(record.nSide);
        extra = 0;
        break;
    default:
        return 0;
    }
    const int e = AllocSprite();
    if (e == 0)
        return 0;
    MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(e)];
    record.nObject = e;
    // This copy is what ValidateSpritePool later compares with the record. A new record field that
    // affects the picture must be stored here and compared there, or a change to it will not
    // redraw the tile.
    slot.kind = static_cast<int>(kind);
    slot.index = index;
    slot.tile = record.nTile;
    slot.face = record.nFace;
    slot.disabled = record.bDisabled;
    slot.dir = record.nDir;
    slot.side = record.nSide;
    // Other kinds keep the 0 that ReleaseSprite left.
    if (kind == PoolKind::Hand || kind == PoolKind::Meld)
        slot.raised = record.bRaised;
    engine::Entity* sprite = GetEntity(slot.sprite);
    // Even without a sprite entity the entry stays bound to the record, so later redraws do not
    // try this record again.
    if (!sprite)
        return e;
    sprite->SetLayer(record.nLayer);
    // Sprites are placed by their centre, while nX and nY give the tile's top left corner within
    // its area. A river tile 33 wide at nX 0 gets 33 / 2 = 16 plus 1, so its centre lies 17 right
    // of the area's left edge.
    int cx = area.left + record.nX + picture.width / 2 + extra;
    int cy = area.top + record.nY + picture.height / 2 + extra;
    if (kind == PoolKind::Pending) {
        // A pending tile sits in a rectangle of its own, so the record's nX and nY are ignored.
        cx = area.left + m.large.width / 2 + 1;
        cy = area.top + m.large.height / 2 + 1;
    }
    // Only concealed tiles of the own hand react to the mouse. Own melds and the other seats'
    // tiles get no control.
    const bool own_tile = seat_argument == kOwnSeat && kind == PoolKind::Hand && record.nSide == kOwnSeat;
    if (own_tile) {
        const int c = AllocTileControl();
        // When the controls run out, the tile is still drawn but does not respond to the mouse.
        if (c != 0) {
            BindControl(m_tile_controls[static_cast<std::size_t>(c)], sprite, 0);
            // The slot must name the control before BindTileControl runs, because that method
            // finds the control through the slot.
            slot.control = c;
            BindTileControl(e);
        }
    }
    engine::SpriteEntity image(*sprite);
    image.SetImage(picture.image, picture.sx, 0, picture.width, picture.height, kNoColour);
    if (seat_argument == kOwnSeat) {
        // Disabled takes precedence over wild: a wild tile that is disabled gets the black tint
        // and alpha 0.6, not the wild tint and 0.7.
        if (slot.disabled) {
            image.SetBackColour(kDisabledTint);
            sprite->SetAlpha(kDisabledAlpha);
        } else if (IsWildTile(slot.tile)) {
            image.SetBackColour(kWildTint);
            sprite->SetAlpha(kWildAlpha);
        }
    }
    sprite->MoveTo(cx, cy);
    sprite->SetSize(picture.width, picture.height);
    ShowEntity(sprite, 1);
    return e;
}

CMJTableScene::Picture CMJTableScene::MiddlePicture(int orientation, TileId tile) const
{
    // Folds any orientation into 0 to 3, negative ones included: -1 becomes 3. HandPicture relies
    // on this when it passes nDir + 2, so direction 3 gives 5 and then 1, a picture 26 wide and 36
    // high. There, column 5 starts at 5 * 26 = 130.
    const int o = ((orientation % 4) + 4) % 4;
    Picture p;
    p.image = m_table_pictures.middle[static_cast<std::size_t>(o)];
    p.width = even_orientation(o) ? kRiverTileWidth0 : kRiverTileWidth1;
    p.height = even_orientation(o) ? kRiverTileHeight0 : kRiverTileHeight1;
    p.sx = Column(tile) * p.width;
    return p;
}

bool CMJTableScene::HandPicture(const MJTile& record, bool in_hand, Picture& out)
{
    const int side = record.nSide;
    const TileMetrics& m = GetTileMetrics();
    if (in_hand) {
        // The own hand shows the large face whatever nFace says, so this test must come before
        // those on the face.
        if (side == kOwnSeat) {
            out = Picture { m_table_pictures.large, Column(record.nTile) * m.large.width, m.large.width,
                            m.large.height };
            return true;
        }
        if (record.nFace == kFaceStanding) {
            // A standing tile shows one fixed picture per side, without a column, so its value is
            // not revealed. The clamp keeps the index within the three side pictures.
            const std::int32_t image =
                m_table_pictures.side[static_cast<std::size_t>(std::clamp(side, 0, 2))];
            out = side == 1 ? Picture { image, 0, kTopTileWidth, kTopTileHeight }
                            : Picture { image, 0, kSideTileWidth, kSideTileHeight };
            return true;
        }
        if (record.nFace != kFaceDown) {
            out = MiddlePicture(side, record.nTile);
            return true;
        }
        // A concealed tile of another seat is either standing or lying face up. Face down counts
        // as bad game data: it is logged and nothing is drawn.
        engine::WriteLogText(side == 1 ? "错误的游戏数据，1号位手上的麻将nFace不能为0"
                                       : "错误的游戏数据，0号位手上的麻将nFace不能为0");
        return false;
    }
    if (record.nFace == kFaceDown) {
        out = MiddlePicture(side, record.nTile);
        // A face-down meld tile takes size and back from the seat it belongs to, while a face-up
        // one follows its direction.
        out.image = m_table_pictures.back[static_cast<std::size_t>(side & 1)];
        out.sx = 0;
        return true;
    }
    // A meld tile shows the lying picture of the seat opposite its direction.
    out = MiddlePicture(record.nDir + 2, record.nTile);
    return true;
}

void CMJTableScene::ShowWall()
{
    // Validating first releases stale sprites, so the loop only has to bind used records whose
    // nObject is 0. Unchanged tiles keep their sprites, which makes repeated calls cheap. The
    // other redraw methods follow the same order.
    ValidateSpritePool();
    for (int i = 0; i < tile_total(); ++i) {
        MJTile& r = m_wall[static_cast<std::size_t>(i)];
        if (r.bUsed == 1 && r.nObject == 0)
            BindRecord(r, PoolKind::Wall, i, -1);
    }
}

void CMJTableScene::RedrawRiver(int seat)
{
    if (!IsSeat(seat))
        return;
    ValidateSpritePool();
    auto& row = m_rivers[static_cast<std::size_t>(seat)];
    for (int i = 0; i < kRiverRecords; ++i) {
        MJTile& r = row[static_cast<std::size_t>(i)];
        if (r.bUsed == 1 && r.nObject == 0)
            BindRecord(r, PoolKind::River, i, -1);
    }
}

void CMJTableScene::RedrawPendingTile(int seat)
{
    if (!IsSeat(seat))
        return;
    ValidateSpritePool();
    MJTile& r = m_pending[static_cast<std::size_t>(seat)];
    if (r.bUsed == 1 && r.nObject == 0)
        BindRecord(r, PoolKind::Pending, 0, -1);
}

void CMJTableScene::ShowHandTiles(int seat)
{
    if (!IsSeat(seat))
        return;
    ValidateSpritePool();
    HandRow& row = hand(seat);
    for (int i = 0; i < hand_slots(); ++i) {
        MJTile& r = row[static_cast<std::size_t>(i)];
        if (r.bUsed != 1 || r.nObject != 0)
            continue;
        const PoolKind kind = r.bInHand == 1 ? PoolKind::Hand : PoolKind::Meld;
        // Only a negative result ends the row, and it also skips the refresh below. A full pool
        // gives 0, and the loop goes on to the next tile.
        if (BindRecord(r, kind, i, seat) < 0)
            return;
    }
    if (seat == kOwnSeat) {
        // Newly bound tiles already have their handlers from BindRecord. This pass also updates
        // the tiles that kept their sprites, since the right click action may have changed
        // meanwhile.
        RefreshTileControls();
        RefreshLookButton(); // a watched hand shown face up, or a new hand's
    }
}

void CMJTableScene::AddFlower(int seat, TileId tile)
{
    if (!IsSeat(seat) || flower_slots() < 1)
        return;
    // Only the shown places: the records past them have no place of their own.
    auto& row = m_flowers[static_cast<std::size_t>(seat)];
    for (int i = 0; i < flower_slots(); ++i) {
        MJTile& r = row[static_cast<std::size_t>(i)];
        // Takes the first unused place and draws nothing; LayoutFlowerRow has to be called to make
        // the tile visible. When all shown places are used, the tile is not recorded.
        if (!r.bUsed) {
            r.bUsed = 1;
            r.nTile = tile;
            return;
        }
    }
}

void CMJTableScene::LayoutFlowerRow(int seat)
{
    if (!IsSeat(seat))
        return;
    ValidateSpritePool();
    auto& row = m_flowers[static_cast<std::size_t>(seat)];
    for (int i = 0; i < kFlowerRecords; ++i) {
        MJTile& r = row[static_cast<std::size_t>(i)];
        // An exhausted pool leaves the record without a sprite (logged by AllocSprite).
        if (r.bUsed == 1 && r.nObject == 0)
            BindRecord(r, PoolKind::Flower, i, -1);
    }
}

// ---- Tile controls ----

int CMJTableScene::AllocTileControl()
{
    for (int c = 1; c <= kControls; ++c) {
        engine::ControlRecord* control = m_tile_controls[static_cast<std::size_t>(c)];
        // A control is free when it is attached to no entity. Like AllocSprite, this reserves
        // nothing: BindRecord must attach the sprite before the next request.
        if (control && control->GetEntityId() == 0)
            return c;
    }
    engine::WriteLogText("控件请求错误，已无空闲实体!");
    return 0;
}

// Chooses the handlers for one own tile from the current game state. It can be run repeatedly on
// the same tile, and RefreshTileControls does so whenever the turn or the wait kind changes.
void CMJTableScene::BindTileControl(int entry)
{
    if (entry <= 0 || entry > kPoolEntries) {
        engine::WriteLogText("麻将牌控件设置错误，一个为空的麻将结构!");
        return;
    }
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(entry)];
    engine::ControlRecord* control = TileControl(slot.control);
    if (!control) {
        engine::WriteLogText("麻将牌控件设置错误，麻将控件未绑定!");
        return;
    }
    using namespace engine::mouse_event;
    using namespace scene_event;
    // Recorded before the handlers are set, because OnTileControlEvent needs this number to get
    // from the control to its tile.
    m_control_entry[static_cast<std::size_t>(slot.control)] = entry;
    // Onlookers get hover events only, so they can neither play nor drag a tile.
    if (Host().IsLookOn()) {
        SetControlHandler(control, kEnter, kOnlookerEnter);
        SetControlHandler(control, kLeave, kOnlookerLeave);
        return;
    }
    SetControlHandler(control, kEnter, kTileEnter);
    SetControlHandler(control, kLeave, kTileLeave);
    SetControlHandler(control, kRightPress, kTileRightPress);
    SetControlHandler(control, kRightRelease, kTileRightRelease);
    SetControlHandler(control, kRightDrag, kTileRightDrag);
    if (PW_GetPointTo() != kOwnDirection) {
        // Clears the click handler left from an earlier turn, so clicking does nothing while
        // another direction is to move. Hovering and dragging to sort the hand stay possible.
        SetControlHandler(control, kClick, 0);
        return;
    }
    // On the own turn the same click means different things: selecting tiles for a chow or kong,
    // answering a claim, or, with nothing awaited and a drawn tile in the hand, playing the tile.
    switch (GetWaitKind()) {
    case wait_kind::kChow:
        SetControlHandler(control, kClick, kTileClickChow);
        break;
    case wait_kind::kClaim:
        SetControlHandler(control, kClick, kTileClickWait);
        break;
    case wait_kind::kKong:
        SetControlHandler(control, kClick, kTileClickKong);
        break;
    case wait_kind::kNone:
        if (HasDrawnTile(kOwnSeat))
            SetControlHandler(control, kClick, kTileClickPlay);
        break;
    default:
        break;
    }
}

void CMJTableScene::RefreshTileControls()
{
    // An onlooker's handlers do not depend on turn or wait kind, so there is nothing to renew.
    if (Host().IsLookOn())
        return;
    for (int c = 1; c <= kControls; ++c) {
        engine::ControlRecord* control = m_tile_controls[static_cast<std::size_t>(c)];
        if (control && control->GetEntityId() != 0)
            BindTileControl(m_control_entry[static_cast<std::size_t>(c)]);
    }
    DumpOwnTiles();
}

void CMJTableScene::SetWaitKind(int kind)
{
    // The comparison must come before the base call overwrites the old kind, and the refresh after
    // it, since BindTileControl reads the new one.
    const bool changed = kind != GetWaitKind();
    CMJTableBase::SetWaitKind(kind);
    if (changed)
        RefreshTileControls();
}

void CMJTableScene::SetPointTo(int direction)
{
    CMJTableBase::SetPointTo(direction);
    // Refreshes even if the direction is the same as before, unlike SetWaitKind.
    RefreshTileControls();
}

// ---- Tile control events ----

engine::Entity* CMJTableScene::ControlEntity(const engine::EventData& data, int& control_index)
{
    // Set first so that every early return leaves 0, which TileControlEntry turns into "no entry".
    control_index = 0;
    const auto* state = data.typed<engine::MouseState>();
    if (!state)
        return nullptr;
    engine::ControlRecord* control = Core().FindControl(state->hovered_control);
    if (!control)
        return nullptr;
    // The hovered control may belong to something other than a tile. Only a match among the tile
    // controls yields an index and an entity.
    for (int c = 1; c <= kControls; ++c)
        if (m_tile_controls[static_cast<std::size_t>(c)] == control)
            control_index = c;
    return control_index != 0 ? GetEntity(control->GetEntityId()) : nullptr;
}

// Goes from the hovered control to its pool entry and from there to the record, then acts on the
// code that BindTileControl registered. If any link is missing the event is dropped. The result is
// 1 in every case.
int CMJTableScene::OnTileControlEvent(std::int32_t code, const engine::EventData& data,
                                      std::int32_t /*target*/)
{
    using namespace scene_event;
    int c = 0;
    engine::Entity* sprite = ControlEntity(data, c);
    const int entry = TileControlEntry(c);
    if (!sprite || entry == 0)
        return 1;
    MJTile* record = EntryRecord(entry);
    if (!record)
        return 1;
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(entry)];
    switch (code) {
    case kOnlookerEnter:
        sprite->SetAlpha(kHoverAlpha);
        sprite->Update();
        SetCursor(engine::system_cursor::kHand);
        PlaySound(table_sound::kTileHover, kSoundFlagsHover);
        break;
    case kOnlookerLeave:
        sprite->SetAlpha(1.0);
        sprite->Update();
        SetCursor(engine::system_cursor::kArrow);
        break;
    case kTileEnter:
        // Hovering lifts only the sprite and leaves bRaised alone, so it does not count as a
        // selection. A tile already raised by a click needs no lift.
        if (slot.raised != 1 && slot.disabled == 0) {
            sprite->MoveTo(sprite->GetState().x, GetOwnTileRaisedY());
            sprite->Update();
            SetCursor(engine::system_cursor::kHand);
            PlaySound(table_sound::kTileHover, kSoundFlagsHover);
        }
        break;
    case kTileLeave:
        // A tile selected by a click stays up when the mouse leaves; only a lift from hovering is
        // undone.
        if (slot.raised != 1) {
            sprite->MoveTo(sprite->GetState().x, GetOwnTileY());
            sprite->Update();
            SetCursor(engine::system_cursor::kArrow);
            PlaySound(table_sound::kTileHover, kSoundFlagsHover);
        }
        break;
    case kTileClickKong:
        ToggleKongTile(*record, entry);
        break;
    case kTileClickChow:
        ToggleChowTile(*record, entry);
        break;
    case kTileClickPlay:
        OnTileClick(*record, entry);
        break;
    case kTileRightPress:
        BeginOwnTileDrag(*record, entry);
        break;
    case kTileRightDrag:
        DragOwnTile(*record, entry);
        break;
    case kTileRightRelease:
        DropOwnTile(*record, entry);
        break;
    default:
        break;
    }
    return 1;
}

void CMJTableScene::OnTileClick(MJTile& record, int entry)
{
    if (Host().IsLookOn())
        return;
    // A click on an own tile ends automatic play, even if the tile is disabled and the click has
    // no other effect.
    m_auto_play = 0;
    if (record.bDisabled)
        return;
    // The plays take the tile's place in the own hand, which the entry keeps; the entry's own
    // number only names the sprite.
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(clamp_entry(entry))];
    if (IsFlowerTile(slot.tile))
        DoFlower(slot.index);
    else
        DoDiscard(slot.index);
}

void CMJTableScene::BeginOwnTileDrag(MJTile& record, int entry)
{
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(clamp_entry(entry))];
    // A drag starts only while nothing is awaited, no other drag is running and no tile of the
    // hand is disabled.
    if (Host().IsLookOn() || GetWaitKind() != wait_kind::kNone || record.bDisabled || slot.disabled ||
        m_drag.dragging || HasDisabledTile())
        return;
    // The point returned here is used as the mouse position, in the same coordinates as the seat
    // rectangle.
    const engine::Point mouse = GetLogicalSize();
    const engine::Rect r = GetSeatRect(kOwnSeat);
    m_drag.source = slot.index;
    m_drag.tile = record.nTile;
    m_drag.joker = record.bJoker;
    // The distance from the tile's left edge to the mouse. With the mouse at 250, the seat's left
    // at 100 and nX at 120, it is 250 - 100 - 120 = 30.
    m_drag.grab_offset = mouse.x - r.left - record.nX;
    m_drag.x = record.nX;
    m_drag.y = record.nY;
    // Kept so that DropOwnTile can put the sprite back from the drag layer to its own.
    m_drag.layer = record.nLayer;
    m_drag.dragging = 1;
    if (engine::Entity* sprite = EntrySprite(entry)) {
        sprite->SetLayer(kDragLayer);
        sprite->Update();
    }
}

void CMJTableScene::DragOwnTile(MJTile& record, int entry)
{
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(clamp_entry(entry))];
    if (Host().IsLookOn() || GetWaitKind() != wait_kind::kNone || record.bDisabled || slot.disabled ||
        !m_drag.dragging)
        return;
    // Events arrive for the tile under the mouse, which may not be the one that was picked up. In
    // that case the drag is cancelled and the tiles go back to their places.
    if (slot.index != m_drag.source) {
        SnapBackOwnTiles();
        m_drag.dragging = 0;
        m_drag.dropped = 1;
        return;
    }
    const engine::Point mouse = GetLogicalSize();
    const engine::Rect r = GetSeatRect(kOwnSeat);
    if (r.contains(mouse.x, mouse.y)) {
        if (engine::Entity* sprite = EntrySprite(entry)) {
            // The tile follows the mouse sideways only and keeps its height, with its centre at
            // the mouse.
            sprite->MoveTo(mouse.x, sprite->GetState().y);
            sprite->Update();
        }
    } else {
        // Leaving the seat's area counts as letting go, with the tile where it last was.
        DropOwnTile(record, entry);
    }
}

void CMJTableScene::DropOwnTile(MJTile& record, int entry)
{
    const MJSpriteSlot& slot = m_pool[static_cast<std::size_t>(clamp_entry(entry))];
    if (Host().IsLookOn() || GetWaitKind() != wait_kind::kNone || record.bDisabled || slot.disabled ||
        !m_drag.dragging)
        return;
    const engine::Rect r = GetSeatRect(kOwnSeat);
    engine::Entity* sprite = EntrySprite(entry);
    int x = 0;
    int y = 0;
    if (sprite) {
        // The hit test works relative to the seat's corner, so the sprite's table position is
        // converted. Without a sprite, the point 0, 0 is tested.
        x = sprite->GetState().x - r.left;
        y = sprite->GetState().y - r.top;
        sprite->SetLayer(m_drag.layer);
        sprite->Update();
    }
    DropDraggedTile(HitTestHandTile(x, y));
    // With the drag ended, a button release that follows a drop at the area's edge returns early
    // and does not drop the tile twice.
    m_drag.dragging = 0;
    m_drag.dropped = 1;
}

void CMJTableScene::ToggleRaised(MJTile& record, int entry, bool update)
{
    record.bRaised = record.bRaised ? 0 : 1;
    if (engine::Entity* sprite = EntrySprite(entry)) {
        sprite->MoveTo(sprite->GetState().x, record.bRaised ? GetOwnTileRaisedY() : GetOwnTileY());
        // The slot's mark changes along with the record's. Otherwise ValidateSpritePool would take
        // the tile for changed and release its sprite and control.
        m_pool[static_cast<std::size_t>(clamp_entry(entry))].raised = record.bRaised;
        if (update)
            sprite->Update();
    }
}

void CMJTableScene::ToggleChowTile(MJTile& record, int entry)
{
    if (Host().IsLookOn() || record.bDisabled)
        return;
    ToggleRaised(record, entry, true);
    TileList raised = EmptyTileList();
    // A chow needs two own tiles besides the claimed one. The first click only raises a tile, the
    // second completes the pair and sends the chow, and clicking a raised tile lowers it again.
    if (GetRaisedTiles(raised) == 2)
        DoChow();
}

void CMJTableScene::ToggleKongTile(MJTile& record, int entry)
{
    if (Host().IsLookOn() || record.bDisabled)
        return;
    ToggleRaised(record, entry, false);
    TileList raised = EmptyTileList();
    // One raised tile is enough to name the kind for a kong. Lowering it, or raising a second one,
    // does nothing further.
    if (GetRaisedTiles(raised) != 1)
        return;
    const TileId t = raised[0];
    const std::array<TileId, 3> others = GetOtherSameKindTiles(t);
    // One of the other three tiles of the kind tells which kong is meant. If it is not in the own
    // hand, nothing is sent.
    const int i = FindHandTile(kOwnSeat, others[0]);
    if (i < 0)
        return;
    // If that tile is unmelded, the kong is a concealed one. If it lies in a pong, the raised tile
    // is added to that pong. Other melds allow no kong here.
    switch (hand(kOwnSeat)[static_cast<std::size_t>(i)].nMeld) {
    case kMeldNone:
        DoConcealedKong(t);
        break;
    case kMeldPong:
        DoUpgradeKong(t);
        break;
    default:
        break;
    }
}

} // namespace table
