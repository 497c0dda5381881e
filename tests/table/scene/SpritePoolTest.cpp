// The sprite pool and the tile controls on the real engine: what a redraw releases and keeps,
// the pictures of each binder, the duplicate-binding report, exhaustion, the tile controls' codes
// by turn and role, and the own row's hover, click, chow, kong and right-button drag.

#include "SceneFixture.h"

#include "engine/mouse/MouseControl.h"

namespace scenetest {
namespace {

using table::MJTile;
using table::PoolKind;

class SpritePoolTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        Start();
        scene->ClearTable();
    }
    engine::SpriteData* Data(const MJTile& r)
    {
        engine::Entity* sprite = Sprite(r);
        return sprite ? engine::SpriteEntity(*sprite).Data() : nullptr;
    }
    // The own tile control of hand record i.
    engine::ControlRecord* OwnControl(int i)
    {
        const MJTile& r = scene->Hand(3)[static_cast<std::size_t>(i)];
        return r.nObject ? scene->TileControl(scene->PoolEntry(r.nObject).control) : nullptr;
    }
    void OwnTurn(int wait_kind, bool drawn)
    {
        scene->SetHand(3, { 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48 }, drawn ? 52 : table::kNoTile);
        scene->SetWaitKind(wait_kind);
        scene->SetPointTo(table::kOwnDirection);
        scene->ShowHandTiles(3);
    }
};

TEST_F(SpritePoolTest, ARedrawRebindsChangedRecordsAndKeepsTheRest)
{
    RecordingScene& s = *scene;
    s.AddDiscard(2, 40);
    s.RedrawRiver(2);
    MJTile& r = s.m_rivers[2][0];
    const int first = r.nObject;
    ASSERT_GT(first, 0);
    EXPECT_EQ(s.PoolEntry(first).kind, static_cast<int>(PoolKind::River));
    ASSERT_NE(Data(r), nullptr);
    EXPECT_EQ(Data(r)->image, s.Pictures().middle[2]);
    EXPECT_EQ(Data(r)->source_x, s.GetTilePicture(40) * 33);
    const int x = Sprite(r)->GetX();

    // Position, layer, win and joker marks are not compared: the sprite stays as it was.
    r.nX += 30;
    r.nLayer += 5;
    r.bWin = 1;
    r.bJoker = 1;
    s.RedrawRiver(2);
    EXPECT_EQ(r.nObject, first);
    EXPECT_EQ(Sprite(r)->GetX(), x);

    // A new face is released and bound again with the new picture.
    r.nTile = 44;
    s.RedrawRiver(2);
    ASSERT_GT(r.nObject, 0);
    EXPECT_EQ(s.PoolEntry(r.nObject).tile, 44);
    EXPECT_EQ(Data(r)->source_x, s.GetTilePicture(44) * 33);
    EXPECT_EQ(Sprite(r)->GetX(), x + 30);
    // Every compared field releases: a record out of use loses its sprite and binds nothing.
    for (auto change : { +[](MJTile& t) { t.nFace = 0; }, +[](MJTile& t) { t.nDir = 3; },
                         +[](MJTile& t) { t.bDisabled = 1; }, +[](MJTile& t) { t.bRaised = 1; },
                         +[](MJTile& t) { t.nSide = 1; } }) {
        const int before = r.nObject;
        change(r);
        s.ValidateSpritePool();
        EXPECT_EQ(r.nObject, 0);
        EXPECT_EQ(s.PoolEntry(before).kind, 0);
        EXPECT_EQ(s.PoolEntry(before).tile, table::kUnknownTile);
        s.RedrawRiver(r.nSide);
    }
    r.bUsed = 0;
    s.RedrawRiver(r.nSide);
    EXPECT_EQ(r.nObject, 0);
}

TEST_F(SpritePoolTest, ATileMovedIntoAMeldIsReboundAsAMeldTileWithoutItsControl)
{
    RecordingScene& s = *scene;
    OwnTurn(table::wait_kind::kNone, true);
    MJTile& r = s.Hand(3)[5];
    const int entry = r.nObject;
    ASSERT_GT(entry, 0);
    const int control = s.PoolEntry(entry).control;
    ASSERT_GT(control, 0);
    EXPECT_NE(s.TileControl(control)->GetEntityId(), 0);

    r.nMeld = table::kMeldPong;
    r.bInHand = 0;
    r.nFace = table::kFaceUp;
    r.nDir = 1;
    s.ShowHandTiles(3);
    EXPECT_EQ(s.TileControl(control)->GetEntityId(), 0); // the control is free again
    ASSERT_GT(r.nObject, 0);
    EXPECT_EQ(s.PoolEntry(r.nObject).kind, static_cast<int>(PoolKind::Meld));
    EXPECT_EQ(s.PoolEntry(r.nObject).control, 0);
    // A meld tile shows the lying picture of the seat opposite its direction.
    EXPECT_EQ(Data(r)->image, s.Pictures().middle[3]);
}

TEST_F(SpritePoolTest, BindersUseThePictureOfTheirAreaAndSide)
{
    RecordingScene& s = *scene;
    const table::TileMetrics& m = s.GetTileMetrics();
    s.ShowWall();
    const MJTile& wall = s.m_wall[0];
    ASSERT_GT(wall.nObject, 0);
    const bool upright = wall.nSide == 0 || wall.nSide == 2;
    EXPECT_EQ(Data(wall)->image, s.Pictures().wall_back[upright ? 0 : 1]);
    EXPECT_EQ(Sprite(wall)->GetWidth(), upright ? 22 : 16);
    EXPECT_EQ(Sprite(wall)->GetHeight(), upright ? 23 : 27);

    s.m_pending[1] = s.m_pending[1];
    s.m_pending[1].bUsed = 1;
    s.m_pending[1].nTile = 33;
    s.RedrawPendingTile(1);
    const MJTile& pending = s.m_pending[1];
    EXPECT_EQ(Data(pending)->image, s.Pictures().large);
    EXPECT_EQ(Data(pending)->source_x, s.GetTilePicture(33) * m.large.width);
    const engine::Rect area = s.GetPendingTileRect(1);
    EXPECT_EQ(Sprite(pending)->GetX(), area.left + m.large.width / 2 + 1);
    s.m_pending[1].bWin = 1;
    s.m_pending[1].nTile = 34; // a new face rebinds, now with the win picture
    s.RedrawPendingTile(1);
    EXPECT_EQ(Data(s.m_pending[1])->image, s.Common().hu);

    // Standing tiles of the other seats; the own row on the large strip with a control.
    s.SetHand(0, std::vector<TileId>(13, table::kUnknownTile));
    s.SetHand(1, std::vector<TileId>(13, table::kUnknownTile));
    s.ShowHandTiles(0);
    s.ShowHandTiles(1);
    EXPECT_EQ(Data(s.Hand(0)[1])->image, s.Pictures().side[0]);
    EXPECT_EQ(Sprite(s.Hand(0)[1])->GetWidth(), 19);
    EXPECT_EQ(Data(s.Hand(1)[1])->image, s.Pictures().side[1]);
    EXPECT_EQ(Sprite(s.Hand(1)[1])->GetHeight(), 37);
}

TEST_F(SpritePoolTest, AFaceDownConcealedTileOfAnotherSeatEndsTheBinderWithItsReport)
{
    RecordingScene& s = *scene;
    s.SetHand(1, std::vector<TileId>(13, table::kUnknownTile));
    s.Hand(1)[3].nFace = table::kFaceDown;
    s.ShowHandTiles(1);
    EXPECT_TRUE(log.Mentions("错误的游戏数据，1号位手上的麻将nFace不能为0"));
    EXPECT_GT(s.Hand(1)[2].nObject, 0);
    EXPECT_EQ(s.Hand(1)[3].nObject, 0);
    EXPECT_EQ(s.Hand(1)[4].nObject, 0);
}

TEST_F(SpritePoolTest, ARecordBoundTwiceIsReportedAndBothEntriesStay)
{
    RecordingScene& s = *scene;
    s.AddDiscard(0, 8);
    s.AddDiscard(0, 12);
    s.RedrawRiver(0);
    MJTile& a = s.m_rivers[0][0];
    MJTile& b = s.m_rivers[0][1];
    const int entry_b = b.nObject;
    b.nObject = a.nObject; // b's entry no longer matches b's record
    s.ValidateSpritePool();
    EXPECT_TRUE(log.Mentions("麻将实体绑定错误，一个重复的可用绑定:mj->nObject:"));
    EXPECT_NE(s.PoolEntry(entry_b).kind, 0);
    EXPECT_NE(s.PoolEntry(a.nObject).kind, 0);
}

TEST_F(SpritePoolTest, AnExhaustedPoolLeavesRecordsWithoutSpritesAndBindsThemLater)
{
    RecordingScene& s = *scene;
    for (int seat = 0; seat < 4; ++seat)
        for (int i = 0; i < 36; ++i)
            s.AddDiscard(seat, i % 136);
    for (int seat = 0; seat < 4; ++seat)
        s.RedrawRiver(seat); // 144 tiles
    s.ShowWall();            // 136 more
    for (int seat = 0; seat < 3; ++seat)
        s.SetHand(seat, std::vector<TileId>(13, table::kUnknownTile));
    for (int seat = 0; seat < 3; ++seat)
        s.ShowHandTiles(seat); // 39 more: 319
    s.SetHand(3, std::vector<TileId>(13, 0), 4);
    for (int i = 0; i < 14; ++i)
        s.Hand(3)[static_cast<std::size_t>(i)].nTile = i * 4;
    s.ShowHandTiles(3); // 14 more: 333
    for (int f = 0; f < 8; ++f)
        s.AddFlower(0, 136 + f);
    s.LayoutFlowerRow(0); // 3 of 8 find an entry
    EXPECT_EQ(s.BoundEntries(), 336);
    EXPECT_TRUE(log.Mentions("实体请求错误，已无空闲实体!"));
    EXPECT_EQ(s.m_flowers[0][7].nObject, 0);
    // Freed entries serve the records that waited.
    for (int i = 0; i < 10; ++i)
        s.m_rivers[2][static_cast<std::size_t>(i)].bUsed = 0;
    s.LayoutFlowerRow(0);
    EXPECT_GT(s.m_flowers[0][7].nObject, 0);
}

// The scene orders its sprites by the records' layers: an upgraded kong of the top seat keeps its
// fourth tile in record n - 3, its sprite above the row's, and a drawn wildcard joins the row
// with its joker mark.
TEST_F(SpritePoolTest, AnUpgradedKongAndAKeptWildcardKeepTheScenesRecords)
{
    RecordingScene& s = *scene;
    table::MJMeldRecord pong;
    pong.chair = s.SeatToChair(1);
    pong.source_chair = s.SeatToChair(3);
    pong.claimed = 41; // 41, 50, 59 and 68 are one kind
    pong.hand = { 50, 59, table::kNoTile };
    s.PlacePongMeld(1, pong);
    table::MJMeldRecord up = pong;
    up.source_chair = pong.chair;
    up.claimed = 68;
    up.hand = { table::kNoTile, table::kNoTile, table::kNoTile };
    s.PlaceUpgradedKong(1, up);
    s.ShowHandTiles(1);
    const MJTile& fourth = s.Hand(1)[14];
    EXPECT_EQ(fourth.nTile, 68);
    EXPECT_EQ(fourth.nY, s.Hand(1)[16].nY - 11);
    ASSERT_NE(Sprite(fourth), nullptr);
    for (int k = 15; k <= 17; ++k) {
        ASSERT_NE(Sprite(s.Hand(1)[k]), nullptr) << k;
        EXPECT_LT(Sprite(s.Hand(1)[k])->GetLayer(), Sprite(fourth)->GetLayer()) << k;
    }

    constexpr table::TileId kWild = 100;
    config.Block().summary.wild_card = kWild;
    config.Block().summary.second_wild_card = -1;
    s.rule_flags |= 0x1; // a rule word that knows wildcards
    s.SetHand(3, { 0, 4, 8 }, kWild);
    s.InsertDrawnTile(3);
    EXPECT_EQ(s.Hand(3)[4].nTile, kWild);
    EXPECT_EQ(s.Hand(3)[4].bJoker, 1);
}

TEST_F(SpritePoolTest, OwnTilesAreDimmedWhenDisabledAndTintedAsWildcards)
{
    RecordingScene& s = *scene;
    s.SetHand(3, { 0, 4, 8 });
    s.Hand(3)[2].bDisabled = 1;
    s.ShowHandTiles(3);
    engine::Entity* dimmed = Sprite(s.Hand(3)[2]);
    ASSERT_NE(dimmed, nullptr);
    EXPECT_DOUBLE_EQ(dimmed->GetAlpha(), 0.6);
    EXPECT_EQ(engine::SpriteEntity(*dimmed).GetBackColour(), 0u);
    EXPECT_DOUBLE_EQ(Sprite(s.Hand(3)[1])->GetAlpha(), 1.0);
    // Releasing puts the sprite back to full strength, without a tint.
    s.ReleaseTileSprite(s.Hand(3)[2]);
    EXPECT_DOUBLE_EQ(dimmed->GetAlpha(), 1.0);
    EXPECT_EQ(engine::SpriteEntity(*dimmed).GetBackColour(), 0xFF00FFu);
}

// Click codes follow the clock, the wait kind and the drawn tile.
TEST_F(SpritePoolTest, ClickCodesFollowTheTurn)
{
    struct Case
    {
        int point_to;
        int wait;
        bool drawn;
        std::int32_t code;
    };
    const Case cases[] = {
        { 6, table::wait_kind::kNone, true, 210016 },  { 6, table::wait_kind::kChow, true, 210015 },
        { 6, table::wait_kind::kClaim, true, 210013 }, { 6, table::wait_kind::kKong, true, 210014 },
        { 0, table::wait_kind::kNone, true, 0 },       { 4, table::wait_kind::kChow, false, 0 },
    };
    for (const Case& c : cases) {
        scene->ClearTable();
        OwnTurn(c.wait, c.drawn);
        scene->SetPointTo(c.point_to);
        engine::ControlRecord* control = OwnControl(3);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(HandlerCode(control, engine::mouse_event::kClick), c.code)
            << "clock " << c.point_to << " wait " << c.wait;
        EXPECT_EQ(HandlerCode(control, engine::mouse_event::kEnter), 210011);
        EXPECT_EQ(HandlerCode(control, engine::mouse_event::kRightPress), 210017);
    }
    // Waiting without a drawn tile keeps the code the control had (the turn moved on).
    scene->ClearTable();
    OwnTurn(table::wait_kind::kNone, true);
    scene->Hand(3)[0].bUsed = 0;
    scene->RefreshTileControls();
    EXPECT_EQ(HandlerCode(OwnControl(3), engine::mouse_event::kClick), 210016);
    // The clock turning away takes the click away from every own tile.
    scene->SetPointTo(0);
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(HandlerCode(OwnControl(i), engine::mouse_event::kClick), 0);
}

TEST_F(SpritePoolTest, AnOnlookersTilesOnlyAnswerHover)
{
    table_host.look_on = 1;
    OwnTurn(table::wait_kind::kNone, true);
    engine::ControlRecord* control = OwnControl(2);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(HandlerCode(control, engine::mouse_event::kEnter), 210009);
    EXPECT_EQ(HandlerCode(control, engine::mouse_event::kLeave), 210010);
    EXPECT_EQ(HandlerCode(control, engine::mouse_event::kClick), 0);
    EXPECT_EQ(HandlerCode(control, engine::mouse_event::kRightPress), 0);
}

TEST_F(SpritePoolTest, BindingAControlWithoutEntryOrLinkIsReported)
{
    scene->BindTileControl(0);
    EXPECT_TRUE(log.Mentions("麻将牌控件设置错误，一个为空的麻将结构!"));
    scene->AddDiscard(0, 4);
    scene->RedrawRiver(0);
    scene->BindTileControl(scene->m_rivers[0][0].nObject);
    EXPECT_TRUE(log.Mentions("麻将牌控件设置错误，麻将控件未绑定!"));
}

// Real pointer input through the host: hover lifts a tile, a click plays it, the chow choice
// sends the chow at the second raised tile, and a right-button drag moves a tile along the row.
class OwnRowInputTest : public SpritePoolTest
{
protected:
    engine::Point Centre(int i)
    {
        engine::Entity* sprite = Sprite(scene->Hand(3)[static_cast<std::size_t>(i)]);
        return sprite ? engine::Point { sprite->GetX(), sprite->GetY() } : engine::Point {};
    }
    void Pump()
    {
        for (int i = 0; i < 3; ++i)
            Run(31);
    }
};

TEST_F(OwnRowInputTest, HoverLiftsAndAClickPlaysTheTile)
{
    OwnTurn(table::wait_kind::kNone, true);
    Run(40);
    const engine::Point p = Centre(4);
    MoveTo(p.x, p.y);
    Pump();
    EXPECT_EQ(Sprite(scene->Hand(3)[4])->GetY(), scene->GetOwnTileRaisedY());
    host.OnLButtonDown(1, p.x, p.y);
    host.OnLButtonUp(0, p.x, p.y);
    Pump();
    // The play names the tile's place in the hand, not its sprite's pool entry.
    ASSERT_NE(scene->Hand(3)[4].nObject, 4);
    EXPECT_EQ(scene->CallsOf("DoDiscard"), std::vector<std::string> { "DoDiscard 4" });
    MoveTo(p.x, p.y - 200);
    Pump();
    EXPECT_EQ(Sprite(scene->Hand(3)[4])->GetY(), scene->GetOwnTileY());
}

TEST_F(OwnRowInputTest, TheChowChoiceSendsAtTheSecondRaisedTileOnly)
{
    OwnTurn(table::wait_kind::kChow, false);
    Run(40);
    auto click = [&](int i) {
        const engine::Point p = Centre(i);
        MoveTo(p.x, p.y);
        Pump();
        host.OnLButtonDown(1, p.x, p.y);
        host.OnLButtonUp(0, p.x, p.y);
        Pump();
    };
    click(2);
    click(2); // lowered again: nothing is sent
    EXPECT_EQ(scene->Hand(3)[2].bRaised, 0);
    click(3);
    EXPECT_FALSE(scene->Called("DoChow"));
    click(5);
    EXPECT_TRUE(scene->Called("DoChow"));
    EXPECT_EQ(scene->Hand(3)[3].bRaised, 1);
    EXPECT_EQ(scene->PoolEntry(scene->Hand(3)[3].nObject).raised, 1);
}

TEST_F(OwnRowInputTest, ARightButtonDragMovesATileAlongTheRow)
{
    OwnTurn(table::wait_kind::kNone, false);
    scene->SetPointTo(0); // not the own turn: dragging still rearranges
    Run(40);
    const std::vector<TileId> before = scene->Concealed(3);
    const engine::Point from = Centre(2);
    const engine::Point to = Centre(4);
    MoveTo(from.x, from.y);
    Pump();
    host.OnRButtonDown(0x2, from.x, from.y);
    Pump();
    EXPECT_EQ(scene->DragState().dragging, 1);
    for (int x = from.x; x <= to.x; x += 6) {
        host.OnMouseMove(0x2, x, from.y);
        Pump();
    }
    host.OnMouseMove(0x2, to.x, from.y);
    Pump();
    host.OnRButtonUp(0, to.x, from.y);
    Pump();
    EXPECT_EQ(scene->DragState().dragging, 0);
    EXPECT_EQ(scene->DragState().dropped, 1);
    const std::vector<TileId> after = scene->Concealed(3);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[3], before[1]); // record 2's tile now lies in record 4
    EXPECT_NE(after, before);
}

TEST_F(OwnRowInputTest, NoDragStartsWhileAnOwnTileIsDisabled)
{
    OwnTurn(table::wait_kind::kNone, false);
    scene->Hand(3)[9].bDisabled = 1;
    scene->ShowHandTiles(3);
    Run(40);
    const engine::Point p = Centre(2);
    MoveTo(p.x, p.y);
    Pump();
    host.OnRButtonDown(0x2, p.x, p.y);
    Pump();
    EXPECT_EQ(scene->DragState().dragging, 0);
}

} // namespace
} // namespace scenetest
