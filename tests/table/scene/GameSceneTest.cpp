// The game's scene with its own operations at work: the local player's claims, discards and draws
// against a scripted connection (every reply a wait kind can meet), the clock hand's steps on the
// fake clock.

#include "../net/NetFixtures.h"
#include "SceneFixture.h"

#include "../core/MessageRecords.h"

#include "client/core/ChatMarkup.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/ParticleEmitter.h"
#include "engine/entities/ParticleEntity.h"
#include "engine/game/ImageButton.h"
#include "engine/mouse/MouseControl.h"
#include "platform/FileSystem.h"
#include "rules/CQuliGameLogic.h"
#include "rules/MJTile.h"
#include "rules/RandomSource.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace scenetest {
namespace {

using nettest_table::FrameworkAnswer;
using nettest_table::ScriptedMJConnect;
using table::ClaimKind;

class PlayScene : public table::CQuliTableScene
{
public:
    using table::CMJTableScene::m_flowers;
    using table::CMJTableScene::m_hands;
    using table::CMJTableScene::m_pending;
    using table::CMJTableScene::m_wall;
    using table::CQuliTableScene::CQuliTableScene;

    std::vector<std::string> calls;
    std::vector<int> shown_directions;
    // The game's rules forbid chows; the chow tests lift that bit to reach the chow's replies.
    std::uint32_t rule_flags = kRuleFlags;

    std::uint32_t GetRuleFlags() const override { return rule_flags; }

    void DrawClock() override
    {
        shown_directions.push_back(ShownDirection());
        CQuliTableScene::DrawClock();
    }
    void EnableClaimButtons(int on) override
    {
        calls.push_back("EnableClaimButtons " + std::to_string(on));
        CQuliTableScene::EnableClaimButtons(on);
    }
    void SetOperationBarOff() override
    {
        calls.emplace_back("SetOperationBarOff");
        CQuliTableScene::SetOperationBarOff();
    }
    void SetHandRunning(int on) override
    {
        calls.push_back("SetHandRunning " + std::to_string(on));
        CQuliTableScene::SetHandRunning(on);
    }
    void StartClock() override
    {
        calls.emplace_back("StartClock");
        CQuliTableScene::StartClock();
    }
    void OnTimeOut() override
    {
        calls.emplace_back("OnTimeOut");
        CQuliTableScene::OnTimeOut();
    }
    bool DoDiscard(int entry) override
    {
        calls.push_back("DoDiscard " + std::to_string(entry));
        return CQuliTableScene::DoDiscard(entry);
    }
    void PlayVoice(int seat, const std::string& name) override
    {
        calls.push_back("PlayVoice " + std::to_string(seat) + " " + name);
        CQuliTableScene::PlayVoice(seat, name);
    }
    table::HandRow& Hand(int seat) { return m_hands[static_cast<std::size_t>(seat)]; }
    void SetHand(const std::vector<TileId>& ids, TileId drawn = table::kNoTile)
    {
        table::HandRow& row = Hand(3);
        for (auto& r : row)
            r = table::MJTile {};
        for (std::size_t i = 0; i < ids.size(); ++i)
            set(row[i + 1], ids[i]);
        if (drawn != table::kNoTile)
            set(row[0], drawn);
    }
    // The same on the records a cleared table has laid out, which keep their places and side.
    void DealHand(const std::vector<TileId>& ids, TileId drawn)
    {
        table::HandRow& row = Hand(3);
        for (auto& r : row)
            r.bUsed = r.bInHand = 0;
        for (std::size_t i = 0; i < ids.size(); ++i)
            set(row[i + 1], ids[i]);
        set(row[0], drawn);
    }
    static void set(table::MJTile& r, TileId tile)
    {
        r.nTile = tile;
        r.bUsed = 1;
        r.bInHand = 1;
    }
    void Offer(ClaimKind kind, int chair, TileId tile, std::array<TileId, 2> with = { -1, -1 })
    {
        table::MJClaimChoice& c = ClaimChoice(kind);
        c.chair = chair;
        c.tile = tile;
        c.candidates[0] = with[0];
        c.candidates[1] = with[1];
    }
};

class GameSceneTest : public SceneFixtureOf<PlayScene>
{
protected:
    GameSceneTest()
    {
        client_test::app();
        app.connection = &connect;
        EXPECT_TRUE(client_test::seat_app(app, client_test::four_seats()));
        services.app = &app;
        services.connect = &connect;
    }
    void Answer(FrameworkAnswer answer) { connect.answers.push_back(std::move(answer)); }
    int Sent(int id) const
    {
        int n = 0;
        for (const auto& s : connect.sent)
            n += s.id == id ? 1 : 0;
        return n;
    }
    // The int at `offset` of the last body sent with `id`; -1 when there is none.
    std::int32_t SentInt(int id, std::size_t offset) const
    {
        for (auto it = connect.sent.rbegin(); it != connect.sent.rend(); ++it)
            if (it->id == id && it->body.size() >= offset + 4)
                return static_cast<std::int32_t>(it->body[offset] | it->body[offset + 1] << 8 |
                                                 it->body[offset + 2] << 16 |
                                                 static_cast<std::uint32_t>(it->body[offset + 3]) << 24);
        return -1;
    }

    client_test::TestFolders folders;
    nettest_table::MJTestApp app;
    ScriptedMJConnect connect { app };
};

FrameworkAnswer code(int reply)
{
    return { 1, reply, {} };
}

// The replies a pong or a chow can meet: done lays the meld, queued waits with `queued_kind`, a
// refusal or a time-out changes nothing.
struct ClaimCase
{
    const char* name;
    FrameworkAnswer answer;
    int pending;
    int wait_kind;
    bool laid;
};

std::vector<ClaimCase> claim_cases(int queued_kind)
{
    return {
        { "done", code(10), 0, table::wait_kind::kNone, true },
        { "queued", code(210050), 1, queued_kind, false },
        { "refused", code(229450), 0, table::wait_kind::kNone, false },
        { "timed out", ScriptedMJConnect::TimedOut(), 0, table::wait_kind::kNone, false },
    };
}

namespace {

int NoSuit(rules::MJTileId, rules::MJRuleFlags)
{
    return 9;
}

} // namespace

// Whatever tile rules were set before, the game's scene makes the rules functions use this game's.
TEST_F(GameSceneTest, TheSceneInstallsThisGamesTileRules)
{
    rules::MJRuleCallbacks other = rules::MJ_DefaultRuleCallbacks();
    other.TileSuit = NoSuit;
    rules::MJ_SetRuleCallbacks(other);
    ASSERT_EQ(rules::MJ_RuleCallbacks().TileSuit(40, 0), 9);
    table::CQuliTableScene game(table_host, services);
    EXPECT_EQ(rules::MJ_RuleCallbacks().TileSuit, &rules::CQuliGameLogic::TileSuitCallback);
    EXPECT_EQ(rules::MJ_RuleCallbacks().TileValue, &rules::CQuliGameLogic::TileValueCallback);
    EXPECT_EQ(rules::MJ_RuleCallbacks().TileSuit(40, 0), rules::MJ_DefaultTileSuit(40, 0));
}

// A pong on the discard of chair 2 (tile 40) with 41 and 42 in the hand, under each reply: the
// button answers 1 only for the pong laid.
TEST_F(GameSceneTest, APongFollowsItsReplyCode)
{
    Start();
    for (const ClaimCase& c : claim_cases(table::wait_kind::kClaim)) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 41, 42, 50, 60 });
        scene->Offer(ClaimKind::Pong, 2, 40, { 41, 42 });
        Answer(code(1)); // the pong claim does not wait
        Answer(c.answer);
        const bool laid = scene->OnPongButton() == 1;
        EXPECT_EQ(scene->IsClaimPending(), c.pending);
        EXPECT_EQ(scene->GetWaitKind(), c.wait_kind);
        const int at = scene->FindHandTile(3, 41);
        ASSERT_GE(at, 0);
        EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(at)].nMeld == table::kMeldPong, c.laid);
        EXPECT_EQ(laid, c.laid);
    }
}

// A kong on the discard of chair 2 (tile 43, three of its kind in the hand) and a win, under their
// replies: done lays the kong and takes the replacement with its wall record; queued waits. Each
// button answers 1 only for the claim carried out.
TEST_F(GameSceneTest, AKongAndAWinFollowTheirReplyCodes)
{
    Start();
    struct KongCase
    {
        const char* name;
        FrameworkAnswer answer;
        int pending;
        int wait_kind;
        bool laid;
    } kongs[] = {
        { "done", { 1, 10, nettest_table::tile_reply(50, 60, 0) }, 0, table::wait_kind::kNone, true },
        { "queued", code(210050), 1, table::wait_kind::kKong, false },
        { "refused", code(229450), 0, table::wait_kind::kNone, false },
    };
    for (const KongCase& c : kongs) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 40, 41, 42, 70, 80 });
        scene->Offer(ClaimKind::Kong, 2, 43, { 40, 41 });
        scene->ClaimChoice(ClaimKind::Kong).candidates[2] = 42;
        Answer(code(10)); // the kong claim, which nobody may rob
        Answer(c.answer);
        EXPECT_EQ(scene->OnKongButton(), c.laid ? 1 : 0);
        EXPECT_EQ(scene->IsClaimPending(), c.pending);
        EXPECT_EQ(scene->GetWaitKind(), c.wait_kind);
        const int at = scene->FindHandTile(3, 40);
        ASSERT_GE(at, 0);
        EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(at)].bInHand == 0, c.laid);
        EXPECT_EQ(scene->Hand(3)[0].bUsed != 0 && scene->Hand(3)[0].nTile == 50, c.laid);
        EXPECT_EQ(scene->m_wall[60].bUsed == 0, c.laid);
    }
    struct WinCase
    {
        const char* name;
        int reply;
        int pending;
        int result;
    } wins[] = { { "done", 10, 0, 1 }, { "queued", 210050, 1, 0 }, { "refused", 10100, 0, 0 } };
    for (const WinCase& c : wins) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 1, 2, 3, 4 }, 5);
        scene->SetWinOption(table::claim_option::kWin);
        Answer(code(c.reply));
        EXPECT_EQ(scene->OnHuButton(), c.result);
        EXPECT_EQ(scene->IsClaimPending(), c.pending);
        EXPECT_EQ(scene->GetWaitKind(), c.pending ? table::wait_kind::kWin : table::wait_kind::kNone);
    }
    // A win that is not offered sends nothing.
    scene->SetWinOption(0);
    const int sent = Sent(229080);
    EXPECT_EQ(scene->OnHuButton(), 0);
    EXPECT_EQ(Sent(229080), sent);
}

// A concealed kong of the four 一萬: laid at once, then a blocking pause of 200 ms that holds
// the GUI thread while the drawn place is empty, then the replacement tile and its wall record
// taken before the kong returns; a refused one changes nothing and does not pause.
TEST_F(GameSceneTest, AConcealedKongTakesItsReplacementAfterABlockingPause)
{
    Start();
    scene->SetHand({ 0, 9, 18, 70, 80 }, 27);
    scene->SetPointTo(6);
    Answer(code(229450));
    EXPECT_FALSE(scene->DoConcealedKong(27));
    EXPECT_EQ(scene->Hand(3)[0].nTile, 27);
    EXPECT_TRUE(services.waits.empty());

    int drawn_in_pause = -1;
    bool laid_in_pause = false;
    services.during_wait = [&](int) {
        drawn_in_pause = scene->Hand(3)[0].bUsed;
        const int at = scene->FindHandTile(3, 27);
        laid_in_pause = at >= 0 && scene->Hand(3)[static_cast<std::size_t>(at)].bInHand == 0;
    };
    Answer({ 1, 10, nettest_table::tile_reply(50, 60, 0) });
    EXPECT_TRUE(scene->DoConcealedKong(27));
    EXPECT_EQ(services.waits, std::vector<int> { 200 });
    EXPECT_EQ(drawn_in_pause, 0);
    EXPECT_TRUE(laid_in_pause);
    EXPECT_EQ(scene->Hand(3)[0].bUsed, 1);
    EXPECT_EQ(scene->Hand(3)[0].nTile, 50);
    EXPECT_EQ(scene->m_wall[60].bUsed, 0);
    for (TileId t : { 0, 9, 18, 27 }) {
        const int at = scene->FindHandTile(3, t);
        ASSERT_GE(at, 0) << t;
        EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(at)].bInHand, 0) << t;
    }
}

// A click on a hand tile that comes during the kong's pause is held until the pause is over (the
// pause is a blocking one): it plays the clicked tile from a hand that holds the replacement, and
// the drawn place is empty for the next draw.
TEST_F(GameSceneTest, AClickDuringAKongsPausePlaysFromTheHandWithItsReplacement)
{
    Start();
    scene->ClearTable();
    scene->DealHand({ 0, 9, 18, 70, 80 }, 27);
    scene->SetPointTo(6);
    scene->ShowHandTiles(3);
    Run(40);
    Answer({ 1, 10, nettest_table::tile_reply(50, 60, 0) });
    Answer(code(10)); // the discard
    ASSERT_TRUE(scene->DoConcealedKong(27));
    // The click the player made meanwhile, delivered once the GUI thread runs again.
    const int at = scene->FindHandTile(3, 80);
    ASSERT_GE(at, 0);
    engine::Entity* sprite = Sprite(scene->Hand(3)[static_cast<std::size_t>(at)]);
    ASSERT_NE(sprite, nullptr);
    const engine::Point p { sprite->GetX(), sprite->GetY() };
    MoveTo(p.x, p.y);
    Run(31);
    host.OnLButtonDown(1, p.x, p.y);
    host.OnLButtonUp(0, p.x, p.y);
    for (int i = 0; i < 10; ++i)
        Run(31);
    EXPECT_EQ(SentInt(221080, 104), 80);
    EXPECT_EQ(scene->Hand(3)[0].bUsed, 0) << "the drawn place is free for the next draw";
    std::vector<TileId> concealed;
    for (const table::MJTile& r : scene->Hand(3))
        if (r.bUsed && r.bInHand)
            concealed.push_back(r.nTile);
    std::sort(concealed.begin(), concealed.end());
    EXPECT_EQ(concealed, (std::vector<TileId> { 50, 70 }));
}

// A chow on seat 0's discard (六萬, id 5) with the raised 四萬 and 五萬 (ids 3 and 4), under each
// reply: done lays the chow and clears seat 0's pending tile; queued waits with wait kind 3.
TEST_F(GameSceneTest, AChowFollowsItsReplyCode)
{
    Start();
    scene->rule_flags &= ~rules::kRuleNoChi;
    for (const ClaimCase& c : claim_cases(table::wait_kind::kChow)) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 3, 4, 50, 60 });
        scene->Hand(3)[1].bRaised = 1;
        scene->Hand(3)[2].bRaised = 1;
        scene->Offer(ClaimKind::Chow, 2, 5);
        scene->m_pending[0] = table::MJTile {};
        PlayScene::set(scene->m_pending[0], 5);
        scene->calls.clear();
        const int sent = Sent(229030);
        Answer(c.answer);
        const bool laid = scene->DoChow();
        EXPECT_EQ(Sent(229030), sent + 1);
        EXPECT_EQ(scene->IsClaimPending(), c.pending);
        EXPECT_EQ(scene->GetWaitKind(), c.wait_kind);
        for (TileId t : { 3, 4 }) {
            const int at = scene->FindHandTile(3, t);
            ASSERT_GE(at, 0) << t;
            EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(at)].nMeld == table::kMeldChow, c.laid) << t;
        }
        EXPECT_EQ(scene->m_pending[0].bUsed == 0, c.laid);
        EXPECT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "EnableClaimButtons 0") == 1, c.laid);
        EXPECT_EQ(laid, c.laid);
    }
}

// Which pair a chow sends: two raised tiles, or the stored pair when one tile is raised and there
// are exactly two choices; a pair that does not make a run with the discard, or a chow under the
// game's own rules (no chows), sends nothing.
TEST_F(GameSceneTest, AChowSendsOnlyAPairThatMakesARun)
{
    Start();
    struct Case
    {
        const char* name;
        std::vector<std::size_t> raised;
        int choices;
        bool sent;
        bool chows_allowed = true;
    } cases[] = {
        { "two raised", { 1, 2 }, 0, true },
        { "two raised, the game's rules", { 1, 2 }, 0, false, false },
        { "one raised, two choices", { 1 }, 2, true },
        { "one raised, one choice", { 1 }, 1, false },
        { "nothing raised", {}, 2, false },
        { "no run", { 1, 3 }, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 3, 4, 60, 70 });
        for (std::size_t at : c.raised)
            scene->Hand(3)[at].bRaised = 1;
        scene->Offer(ClaimKind::Chow, 2, 5, { 3, 4 });
        scene->ClaimChoice(ClaimKind::Chow).count = c.choices;
        scene->rule_flags =
            c.chows_allowed ? PlayScene::kRuleFlags & ~rules::kRuleNoChi : PlayScene::kRuleFlags;
        const int sent = Sent(229030);
        Answer(code(10));
        const bool sent_chow = scene->DoChow();
        EXPECT_EQ(Sent(229030), sent + (c.sent ? 1 : 0));
        if (!c.sent)
            connect.answers.clear();
        EXPECT_EQ(sent_chow, c.sent);
    }
}

// The own pong of 一萬 (ids 0, 9, 18) and the fourth 一萬 (27) drawn, ready to be added to it.
class AddedKongTest : public GameSceneTest
{
protected:
    void LayPongAndDraw()
    {
        scene->ClearTable();
        scene->SetHand({ 9, 18, 70, 80 });
        scene->Offer(ClaimKind::Pong, 2, 0, { 9, 18 });
        Answer(code(10));
        ASSERT_TRUE(scene->DoPong());
        PlayScene::set(scene->Hand(3)[0], 27);
        scene->SetPointTo(6);
    }
    bool AllInMeld() const
    {
        for (TileId t : { 0, 9, 18, 27 }) {
            const int at = scene->FindHandTile(3, t);
            if (at < 0 || scene->Hand(3)[static_cast<std::size_t>(at)].bInHand != 0)
                return false;
        }
        return true;
    }
};

// The added kong under each reply: done lays it and takes the replacement after the blocking
// 200 ms pause; queued (another player may rob it) waits with the claim seconds; the announce goes
// out once only.
TEST_F(AddedKongTest, AnAddedKongFollowsItsReplyCode)
{
    Start();
    ASSERT_NE(scene->GetTableConfig().GetClaimSeconds(), scene->GetTableConfig().GetDiscardSeconds());
    struct Case
    {
        const char* name;
        FrameworkAnswer answer;
        int pending;
        bool laid;
    } cases[] = {
        { "done", { 1, 10, nettest_table::tile_reply(50, 60, 0) }, 0, true },
        { "queued", code(210050), 1, false },
        { "refused", code(229450), 0, false },
        { "timed out", ScriptedMJConnect::TimedOut(), 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayPongAndDraw();
        const int announced = Sent(229015);
        const int sent = Sent(229049);
        Answer(code(10)); // the announce
        Answer(c.answer);
        services.waits.clear();
        const bool laid = scene->DoUpgradeKong(27);
        EXPECT_EQ(services.waits, c.laid ? std::vector<int> { 200 } : std::vector<int> {});
        EXPECT_EQ(Sent(229015), announced + 1);
        EXPECT_EQ(Sent(229049), sent + 1);
        EXPECT_EQ(scene->IsClaimPending(), c.pending);
        EXPECT_EQ(scene->GetWaitKind(), c.pending ? table::wait_kind::kKong : table::wait_kind::kNone);
        EXPECT_EQ(laid, c.laid);
        if (c.pending) {
            EXPECT_EQ(scene->GetSeconds(), scene->GetTableConfig().GetClaimSeconds());
        }
        EXPECT_EQ(AllInMeld(), c.laid);
        Run(250);
        EXPECT_EQ(scene->Hand(3)[0].nTile, c.laid ? 50 : 27);
        EXPECT_EQ(scene->Hand(3)[0].bUsed, 1);
        EXPECT_EQ(scene->m_wall[60].bUsed == 0, c.laid);
    }
}

// A kong from the own pong that another chair may rob waits (210050) for the window: until then
// nothing else goes out for the own turn (no discard by a click, by the time-out or by auto-play);
// when the window closes it is sent again with the tile it was made with, raised or not, without a
// second announce; its marks are cleared when it ends, whatever the answer.
TEST_F(AddedKongTest, AKongThatWaitsForARobberSendsNothingElseAndIsRepeatedWhenTheWindowCloses)
{
    enum class Made
    {
        ByHand,
        ByAutoPlay
    };
    struct Case
    {
        const char* name;
        Made made;
        FrameworkAnswer repeat_answer;
        bool laid;
        bool still_waits;
    } cases[] = {
        { "by hand, laid", Made::ByHand, { 1, 10, nettest_table::tile_reply(50, 60, 0) }, true, false },
        { "auto-played, laid", Made::ByAutoPlay, { 1, 10, nettest_table::tile_reply(50, 60, 0) }, true, false },
        { "auto-played, held again", Made::ByAutoPlay, code(210050), false, true },
        { "auto-played, refused", Made::ByAutoPlay, code(229450), false, false },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayPongAndDraw();
        scene->CheckKongOption();
        connect.sent.clear();
        Answer(code(10));     // the announce
        Answer(code(210050)); // another chair may rob it
        if (c.made == Made::ByHand) {
            scene->OnKongButton();
            scene->Hand(3)[0].bRaised = 1;
            scene->DoUpgradeKong(27);
        } else {
            scene->SetAutoPlayState(3);
            for (int i = 0; i < std::max(scene->GetAutoStepDivisor(), 1); ++i)
                scene->AutoPlayStep();
            scene->Hand(3)[0].bRaised = 0; // auto-play raises nothing
        }
        ASSERT_TRUE(scene->IsKongWaiting());
        ASSERT_EQ(Sent(229049), 1);
        // While it waits: a click on a tile, more auto-play steps, the own count's end (repeated
        // at once, held again) send no discard.
        ASSERT_GE(scene->FindHandTile(3, 80), 0);
        scene->DoDiscard(scene->FindHandTile(3, 80));
        for (int i = 0; i < 4; ++i)
            scene->AutoPlayStep();
        Answer(code(210050));
        scene->OnTimeOut();
        EXPECT_EQ(Sent(221080), 0) << "a discard went out while the kong waited";
        EXPECT_EQ(Sent(229049), 2);
        ASSERT_TRUE(scene->IsKongWaiting());

        Answer(c.repeat_answer);
        scene->OnClaimClosed();
        EXPECT_EQ(Sent(229015), 1) << "announced once";
        EXPECT_EQ(Sent(229049), 3);
        EXPECT_EQ(SentInt(229049, 20), 27) << "the tile it was made with";
        EXPECT_EQ(AllInMeld(), c.laid);
        EXPECT_EQ(scene->IsKongWaiting(), c.still_waits);
        if (!c.still_waits) {
            for (int i = 0; i < 14; ++i) // the concealed places
                EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(i)].bDisabled, 0) << "place " << i;
        }
        if (!c.laid && !c.still_waits) {
            EXPECT_EQ(scene->IsClaimPending(), 0);
            EXPECT_EQ(scene->GetSeconds(), scene->GetTableConfig().GetDiscardSeconds())
                << "refused: the own turn goes on with its discard time";
            Answer(code(10));
            EXPECT_TRUE(scene->DoDiscard(scene->FindHandTile(3, 80)));
            EXPECT_EQ(Sent(221080), 1);
        }
        Run(250);
        scene->SetAutoPlayState(0);
        connect.answers.clear();
    }
}

// A draw the server made for the own chair (its time ran out) ends the pending claim: a later kong
// from a pong announces itself again (229015) instead of skipping it as a repeat.
TEST_F(AddedKongTest, ADrawTheServerMadeForTheOwnChairEndsThePendingClaim)
{
    Start();
    scene->ClearTable();
    scene->SetHand({ 9, 18, 70, 80 });
    scene->Offer(ClaimKind::Pong, 2, 0, { 9, 18 });
    Answer(code(210050));
    scene->DoPong();
    ASSERT_EQ(scene->IsClaimPending(), 1);
    scene->OnDrawTile(table::DrawNotice { .chair = 1, .tile = 27, .wall_position = 20 });
    EXPECT_EQ(scene->IsClaimPending(), 0);
}

// The drawn flower (137) under each reply: a replacement goes into the drawn place after the
// blocking 200 ms pause, before the flower returns; a replacement of -1 passes the turn with the
// claim seconds and no pause; 229101 or a time-out leave the flower in the hand.
TEST_F(GameSceneTest, AFlowerFollowsItsReplyCode)
{
    Start();
    ASSERT_NE(scene->GetTableConfig().GetClaimSeconds(), scene->GetTableConfig().GetDiscardSeconds());
    enum class Outcome
    {
        Replaced,
        NoTileLeft,
        Unchanged
    };
    struct Case
    {
        const char* name;
        FrameworkAnswer answer;
        Outcome outcome;
    } cases[] = {
        { "replaced", { 1, 10, nettest_table::tile_reply(50, 60, 0) }, Outcome::Replaced },
        { "replacement -1", { 1, 10, nettest_table::tile_reply(-1, -1, 0) }, Outcome::NoTileLeft },
        { "no tile 229101", code(229101), Outcome::Unchanged },
        { "timed out", ScriptedMJConnect::TimedOut(), Outcome::Unchanged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 1, 2, 3, 4 }, 137);
        scene->SetPointTo(6);
        const int sent = Sent(229060);
        services.waits.clear();
        Answer(c.answer);
        const bool replaced = scene->DoFlower(0);
        EXPECT_EQ(Sent(229060), sent + 1);
        EXPECT_EQ(services.waits,
                  c.outcome == Outcome::Replaced ? std::vector<int> { 200 } : std::vector<int> {});
        EXPECT_EQ(scene->Hand(3)[0].bUsed != 0 && scene->Hand(3)[0].nTile == 50,
                  c.outcome == Outcome::Replaced);
        const bool moved = c.outcome != Outcome::Unchanged;
        EXPECT_EQ(scene->m_flowers[3][0].bUsed != 0 && scene->m_flowers[3][0].nTile == 137, moved);
        EXPECT_EQ(scene->FindHandTile(3, 137) < 0, moved);
        EXPECT_EQ(replaced, c.outcome == Outcome::Replaced);
        if (c.outcome == Outcome::NoTileLeft) {
            EXPECT_EQ(scene->GetSeconds(), scene->GetTableConfig().GetClaimSeconds());
        }
        Run(700);
        EXPECT_EQ(scene->PW_GetPointTo(), c.outcome == Outcome::NoTileLeft ? 4 : 6);
        EXPECT_EQ(scene->Hand(3)[0].bUsed != 0 && scene->Hand(3)[0].nTile == 50,
                  c.outcome == Outcome::Replaced);
        EXPECT_EQ(scene->m_wall[60].bUsed == 0, c.outcome == Outcome::Replaced);
    }
}
// A restore shows the bars for the turn, then hides the operation bar before the hand is marked
// running and the clock starts.
TEST_F(GameSceneTest, ARestoreHidesTheOperationBarBeforeTheClockStarts)
{
    Start();
    engine::Entity* bar = scene->OperationBar() ? scene->OperationBar()->Bound() : nullptr;
    ASSERT_NE(bar, nullptr);
    scene->ShowBars(1);
    ASSERT_EQ(bar->GetShown(), 1);
    scene->calls.clear();
    scene->RestoreTable();
    EXPECT_EQ(bar->GetShown(), 0);
    const auto at = [&](const std::string& call) {
        return std::find(scene->calls.begin(), scene->calls.end(), call) - scene->calls.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(scene->calls.size());
    ASSERT_LT(at("SetOperationBarOff"), end);
    ASSERT_LT(at("StartClock"), end);
    EXPECT_LT(at("SetOperationBarOff"), at("SetHandRunning 1"));
    EXPECT_LT(at("SetHandRunning 1"), at("StartClock"));
    EXPECT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "SetOperationBarOff"), 1);
}

// A reconnect while the discard of the chair before lies on the table: the data name the own turn
// with no discard due. The discard goes back to its thrower's pending place, the clock points at
// the own seat, and the window's end draws the own tile.
TEST_F(GameSceneTest, ARestoreDuringTheWindowBeforeTheOwnTurnDrawsWhenTheWindowCloses)
{
    Start();
    const int own = table_host.chair;
    const int before = (own + 1) % 4; // the chair whose next is the own one
    rules::SeatInfoRecord& block = config.Block();
    block.summary.current_chair = own;
    block.summary.status = static_cast<std::int32_t>(table::CMJTableConfig::kStateHandRunning | 0x400);
    block.melds.discards[before][0] = 108;
    block.melds.discard_counts[before] = 1;
    const TileId tiles[] = { 109, 110, 1, 2, 3, 40, 41, 42, 80, 81, 82, 20, 21 };
    block.hand_counts[own] = 13;
    for (int i = 0; i < 32; ++i)
        block.hand_ids[i] = i < 13 ? tiles[i] : -1;
    scene->RestoreTable();
    const int thrower = scene->ChairToSeat(before);
    EXPECT_EQ(thrower, 0);
    EXPECT_EQ(scene->IsPendingTileUsed(thrower), 1);
    EXPECT_EQ(scene->m_pending[static_cast<std::size_t>(thrower)].nTile, 108);
    EXPECT_EQ(scene->GetLastDiscardIndex(thrower), -1) << "the discard left the river for the pending place";
    EXPECT_EQ(scene->PW_GetPointTo(), 6);
    Answer({ 1, 10, nettest_table::tile_reply(60, 70, 8) });
    scene->OnClaimClosed();
    EXPECT_EQ(Sent(229000), 1);
    EXPECT_EQ(scene->HasDrawnTile(3), 1);
}

// A queued pong is sent again when the clock runs out; a second 210050 leaves it waiting.
TEST_F(GameSceneTest, AQueuedPongIsRetriedAtTheTimeOut)
{
    Start();
    scene->SetHand({ 41, 42, 50, 60 });
    scene->Offer(ClaimKind::Pong, 2, 40, { 41, 42 });
    Answer(code(210050));
    scene->DoPong();
    Answer(code(210050));
    scene->OnTimeOut();
    EXPECT_EQ(Sent(229025), 2);
    EXPECT_EQ(scene->IsClaimPending(), 1);
    EXPECT_EQ(scene->GetWaitKind(), table::wait_kind::kClaim);
    Answer(code(10));
    scene->OnTimeOut();
    EXPECT_EQ(Sent(229025), 3);
    EXPECT_EQ(scene->IsClaimPending(), 0);
    EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(scene->FindHandTile(3, 41))].nMeld, table::kMeldPong);
}

// Only code 10 takes a discard out of the hand; a refusal leaves the tile where it was.
TEST_F(GameSceneTest, OnlyCodeTenTakesTheDiscard)
{
    Start();
    struct Case
    {
        const char* name;
        FrameworkAnswer answer;
        bool taken;
    } cases[] = {
        { "done", code(10), true },
        { "refused 229450", code(229450), false },
        { "refused 10100", code(10100), false },
        { "timed out", ScriptedMJConnect::TimedOut(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->ClearTable();
        scene->SetHand({ 1, 2, 3, 4 }, 70);
        Answer(c.answer);
        scene->DoDiscard(0);
        EXPECT_EQ(scene->FindHandTile(3, 70) < 0, c.taken);
        EXPECT_EQ(scene->m_pending[3].bUsed != 0 && scene->m_pending[3].nTile == 70, c.taken);
        if (c.taken) {
            EXPECT_EQ(scene->PW_GetPointTo(), 4); // the turn passes to the right
        }
    }
}

// A draw puts the reply's tile into the drawn place, takes its wall record and lights 胡 from
// bit 3 of the option word; a reply without a tile changes nothing.
TEST_F(GameSceneTest, ADrawTakesTheReplysTileAndWallRecord)
{
    Start();
    scene->ClearTable();
    scene->SetHand({ 1, 2, 3, 4 });
    Answer({ 1, 10, nettest_table::tile_reply(50, 60, 8) });
    scene->DrawFromWall();
    EXPECT_EQ(scene->Hand(3)[0].nTile, 50);
    EXPECT_EQ(scene->Hand(3)[0].bUsed, 1);
    EXPECT_EQ(scene->m_wall[60].bUsed, 0);
    EXPECT_EQ(scene->GetWinOption(), 1);

    scene->ClearTable();
    scene->SetHand({ 1, 2, 3, 4 });
    Answer({ 1, 229101, {} });
    scene->DrawFromWall();
    EXPECT_EQ(scene->Hand(3)[0].bUsed, 0);
    EXPECT_EQ(scene->GetWinOption(), 0);
}

// The clock hand turns 6 → 2 through 5, 4, 3, 2, one step every 100 ms, and 6 → 6 posts nothing.
TEST_F(GameSceneTest, TheClockHandStepsOnTheFakeClock)
{
    Start();
    scene->StartClock();
    struct Case
    {
        int from;
        int to;
        std::vector<int> shown;
    } cases[] = {
        { 6, 2, { 5, 4, 3, 2 } }, { 2, 6, { 1, 0, 7, 6 } }, { 0, 6, { 7, 6 } },
        { 6, 0, { 7, 0 } },       { 4, 2, { 3, 2 } },       { 6, 6, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        scene->shown_directions.clear();
        scene->PW_MoveClockHand(c.from, c.to);
        EXPECT_EQ(scene->PW_GetPointTo(), c.to);
        Run(50);
        EXPECT_TRUE(scene->shown_directions.empty());
        Run(1000);
        EXPECT_EQ(scene->shown_directions, c.shown);
    }
}

// Turns that follow each other fast queue in the clock's effect group: the second starts when the
// first has stepped to its end, and the hand ends on the last turn's direction.
TEST_F(GameSceneTest, TurnsThatFollowFastQueueBehindTheRunningOne)
{
    Start();
    scene->StartClock();
    Run(1000);
    scene->shown_directions.clear();
    scene->PW_MoveClockHand(4, 2);
    scene->PW_MoveClockHand(2, 6);
    scene->PW_MoveClockHand(6, 4);
    EXPECT_EQ(scene->PW_GetPointTo(), 4);
    Run(150);
    EXPECT_EQ(scene->shown_directions, (std::vector<int> { 3 })) << "only the first turn steps yet";
    Run(1500);
    EXPECT_EQ(scene->shown_directions, (std::vector<int> { 3, 2, 1, 0, 7, 6, 5, 4 }));
    EXPECT_EQ(scene->ShownDirection(), scene->PW_GetPointTo());

    // A clock started afresh stands on the turn at once: the steps still queued are dropped.
    scene->shown_directions.clear();
    scene->PW_MoveClockHand(4, 0);
    scene->PW_MoveClockHand(0, 6);
    Run(150);
    scene->StartClock(); // the turn chair 0 sits at seat 2
    ASSERT_EQ(scene->PW_GetPointTo(), 4);
    Run(1500);
    EXPECT_EQ(scene->ShownDirection(), 4);
    ASSERT_FALSE(scene->shown_directions.empty());
    EXPECT_EQ(scene->shown_directions.back(), 4) << "no step of the dropped turns comes after the start";
    // A turn after the start steps at once, not behind the dropped ones.
    scene->shown_directions.clear();
    scene->PW_MoveClockHand(4, 2);
    Run(150);
    EXPECT_EQ(scene->shown_directions, (std::vector<int> { 3 }));
}

// Without a turn chair that names a seat the clock is not started: it neither points at the local
// player nor makes the own tiles playable, and the countdown is not restarted.
TEST_F(GameSceneTest, AClockWithoutATurnSeatIsRefused)
{
    Start();
    scene->ClearTable();
    ASSERT_EQ(scene->IsClockShown(), 0);
    for (int chair : { -1, 4, 1000 }) {
        SCOPED_TRACE(chair);
        config.Block().summary.current_chair = chair;
        log.lines.clear();
        scene->StartClock();
        EXPECT_EQ(scene->IsClockShown(), 0);
        EXPECT_NE(scene->PW_GetPointTo(), 6);
        EXPECT_TRUE(log.Mentions("错误的游戏数据"));
    }
}

// The countdown: sounds only while counting, the time-out at 0.
TEST_F(GameSceneTest, TheCountdownPlaysItsSoundsOnlyWhileCounting)
{
    Start();
    scene->StartClock();
    scene->SetSeconds(6);
    table_host.sounds.clear();
    for (int i = 0; i < 6; ++i)
        scene->OnTimer(10000);
    std::vector<int> ids;
    for (const auto& [id, flags] : table_host.sounds)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int> { 29005, 29004, 29003, 29002, 29001, 29000 }));
    EXPECT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "OnTimeOut"), 1);

    scene->SetSeconds(3);
    scene->SetCounting(0);
    table_host.sounds.clear();
    scene->OnTimer(10000);
    EXPECT_EQ(scene->GetSeconds(), 2);
    EXPECT_TRUE(table_host.sounds.empty());
}

// The info panel has the size of the info area, the centre panel right of the clock from its
// left edge + 85, and stands on it: its texts at x 13 and 45 are where they belong.
TEST_F(GameSceneTest, TheInfoPanelCoversTheInfoAreaRightOfTheClock)
{
    Start();
    scene->DrawInfoPanel();
    const engine::Entity* info = Entity(scene->InfoPanel());
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->GetShown());
    const engine::Rect centre = scene->GetCentreRect();
    const engine::Rect area { centre.left + 85, centre.top, centre.right, centre.bottom };
    EXPECT_EQ(info->GetWidth(), area.width());
    EXPECT_EQ(info->GetHeight(), area.height());
    // Centred with the one-pixel offset of its placement.
    EXPECT_NEAR(info->GetLeft(), area.left, 1);
    EXPECT_NEAR(info->GetTop(), area.top, 1);
}

// An onlooker's clicks never switch auto-play on, whatever reaches the toggle.
TEST_F(GameSceneTest, AnOnlookerCannotSwitchAutoPlayOn)
{
    Start();
    table_host.look_on = 1;
    services.chat.clear();
    scene->ToggleAutoPlay();
    EXPECT_EQ(scene->GetAutoPlayState(), 0);
    EXPECT_FALSE(Entity(scene->AutoPlayBanner())->GetShown());
    EXPECT_TRUE(services.chat.empty());
    table_host.look_on = 0;
    scene->ToggleAutoPlay();
    EXPECT_EQ(scene->GetAutoPlayState(), 3) << "a player's toggle still works";
}

// Three discards made by the time-out switch auto-play on; a fourth (auto-play had not played in
// time) switches it off again.
TEST_F(GameSceneTest, TimeOutDiscardsCountTowardsAutoPlay)
{
    Start();
    scene->StartClock();
    const std::vector<int> states { 1, 2, 3, 0 };
    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        scene->SetHand({ 1, 2, 3, 4 }, static_cast<TileId>(70 + i));
        scene->SetPointTo(6);
        Answer(code(10));
        scene->OnTimeOut();
        EXPECT_EQ(scene->FindHandTile(3, static_cast<TileId>(70 + i)), -1);
        EXPECT_EQ(scene->GetAutoPlayState(), states[i]);
        EXPECT_EQ(Entity(scene->AutoPlayBanner())->GetShown(), states[i] == 3 ? 1 : 0);
    }
}

TEST_F(GameSceneTest, AScreenshotIsNamedAfterTheGameTheUserAndTheTime)
{
    std::tm when {};
    when.tm_year = 2009 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 3;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    services.own_user = 12345;
    // In the data folder, which is not the program folder where that cannot be written.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quli-shot-data-" + std::to_string(::getpid()));
    app.data = data;
    EXPECT_EQ(scene->ScreenshotPath(when), (data / "temp" / "Quli_12345_2009303_90507.jpg").string());
    EXPECT_TRUE(std::filesystem::is_directory(data / "temp"));
    std::filesystem::remove_all(data);
}

// A program folder named with Chinese characters, spaces, '<' and '%': the chat line names the
// saved picture as it stands, and the file is where the line says.
TEST_F(GameSceneTest, TheScreenshotLineNamesAnyFolderAsItStands)
{
    const std::string root =
        std::filesystem::temp_directory_path().string() + "/quli-shot-" + std::to_string(::getpid()) + "/";
    const std::string program = root + "程序 <b>%d%s 文件夹/";
    ASSERT_TRUE(platform::create_folders(program));
    table_host.program = program; // GBK bytes, as the program holds its folders
    app.program = app.data = program; // a program folder that can be written holds the data
    services.chat.clear();
    scene->SaveScreenshot();
    ASSERT_EQ(services.chat.size(), 1u);
    const std::string& line = services.chat[0];
    const std::size_t at = line.find(root);
    ASSERT_NE(at, std::string::npos) << line;
    const std::string shown_path = line.substr(at, line.size() - at - 2);

    // As the chat control shows it: the text of every piece, in order.
    std::string shown;
    for (const client::ChatPiece& piece : client::CutChatMarkup(line))
        shown += piece.text;
    EXPECT_EQ(shown.substr(0, shown.find(root)), "[系统]：游戏截图已保存到") << line;
    const std::string path = shown.substr(shown.find(root), shown.size() - shown.find(root) - 2);
    EXPECT_EQ(path.substr(0, program.size()), program);
    EXPECT_TRUE(platform::is_file(path)) << path;
    // Each '<' of the folder ends its piece and the line's colour comes back after it.
    EXPECT_NE(shown_path.find("<<c=16711680>b>%d%s"), std::string::npos) << shown_path;
    std::filesystem::remove_all(root);
}

// 排序: the hand pointer sweeps to the drawn-tile place, where the hand is sorted; not while a
// claim choice is under way.
TEST_F(GameSceneTest, TheSortButtonSweepsAndSortsTheHand)
{
    Start();
    scene->SetHand({ 50, 10, 30, 20, 5 });
    table::HandRow expected = scene->Hand(3);
    scene->SortHand(expected, 1, scene->GetLastConcealed(3));
    scene->SetWaitKind(table::wait_kind::kChow);
    scene->OnSortButton();
    Run(3000);
    EXPECT_EQ(scene->Hand(3)[1].nTile, 50);
    // The pointer's particles are still before any sweep.
    auto emitters = [&] {
        std::vector<engine::ParticleEmitter*> out;
        for (std::int32_t id : scene->Emitters())
            out.push_back(engine::ParticleEntity(*Entity(id)).Emitter());
        return out;
    };
    for (engine::ParticleEmitter* e : emitters()) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->armed, 0);
        EXPECT_EQ(e->live(), 0);
    }
    scene->SetWaitKind(table::wait_kind::kNone);
    scene->OnSortButton();
    EXPECT_EQ(Entity(scene->HandPointer())->GetShown(), 1);
    Run(300);
    int live = 0;
    for (engine::ParticleEmitter* e : emitters()) {
        EXPECT_EQ(e->armed, 1);
        live += e->live();
    }
    EXPECT_GT(live, 0); // they run with the sweep
    Run(3000);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(scene->Hand(3)[static_cast<std::size_t>(i)].nTile,
                  expected[static_cast<std::size_t>(i)].nTile)
            << i;
    // Faded, the pointer is hidden; its emitters emit no more, and once their last particles have
    // faded their effects have ended.
    EXPECT_EQ(Entity(scene->HandPointer())->GetShown(), 0);
    for (engine::ParticleEmitter* e : emitters())
        EXPECT_EQ(e->left, 0);
    Run(2000);
    for (engine::ParticleEmitter* e : emitters()) {
        EXPECT_EQ(e->armed, 0);
        EXPECT_EQ(e->live(), 0);
        EXPECT_EQ(e->left, 0);
    }
    // And the next sweep runs them again.
    scene->OnSortButton();
    Run(300);
    EXPECT_EQ(emitters().front()->armed, 1);
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

namespace notice = table::game_notice;

// The scripted hand: the own chair 1 deals; chair 0 (right) discards 一萬 which the own hand pongs
// with its pair; chairs 3 and 2 play on; the own draw wins by itself. Play passes own → right →
// top → left. Each step is drawn to a PNG.
class ScriptedHandTest : public GameSceneTest
{
protected:
    static constexpr TileId kPairA = 0; // 一萬 copies 0 and 1
    static constexpr TileId kPairB = 9;
    static constexpr TileId kClaimed = 18; // 一萬 copy 2
    static constexpr TileId kFirstDiscard = 135;
    static constexpr TileId kWinningTile = 27;

    // The new round dealt by `dealer` (14 tiles, the others 13) with the own hand `own` and the
    // claim time `claim_seconds` (0: the record's own).
    void NewRound(int dealer, const std::vector<TileId>& own, int claim_seconds = 0)
    {
        rules::BriefInfoRecord record = tabletest::NewRoundRecord(dealer);
        record.summary.status = 0x101;
        if (claim_seconds > 0)
            record.summary.turn_seconds = claim_seconds;
        for (int c = 0; c < 4; ++c)
            record.hand_counts[c] = c == dealer ? 14 : 13;
        for (int i = 0; i < 32; ++i)
            record.hand_ids[i] = i < static_cast<int>(own.size()) ? own[static_cast<std::size_t>(i)] : -1;
        std::vector<std::uint8_t> bytes(932);
        std::memcpy(bytes.data(), &record, bytes.size());
        ASSERT_TRUE(config.SetTableInfo(bytes));
        scene->OnNewRound();
    }
    void Deal()
    {
        ASSERT_NO_FATAL_FAILURE(
            NewRound(1, { kPairA, kPairB, 1, 2, 36, 37, 38, 39, 40, 108, 117, 109, 111, kFirstDiscard }));
        Run(9000);
    }
    int Place(TileId tile) { return scene->FindHandTile(3, tile); }
    void OtherPlays(int chair, TileId tile, int wall, std::uint32_t own_option = 0)
    {
        scene->OnDrawTile(
            table::DrawNotice { .chair = chair, .tile = table::kUnknownTile, .wall_position = wall });
        table::DiscardNotice d;
        d.chair = chair;
        d.tile = tile;
        d.options[1] = own_option;
        scene->OnDiscard(d);
        Run(300);
    }
    void Result()
    {
        OwnWin(kWinningTile, { 1, 2, 36, 37, 38, 39, 40, 108, 109, 117, kWinningTile }, std::nullopt, 100);
    }
    // The own chair's win on `tile` with `final_hand` (from the discard of chair `source`, when
    // given), then `settle_ms` of the engine.
    void OwnWin(TileId tile, const std::vector<TileId>& final_hand, std::optional<int> source, int settle_ms)
    {
        rules::QuliResultRecord record = tabletest::ResultRecord(1);
        record.mj.tile = tile;
        if (source)
            record.mj.source = *source;
        record.hand_counts[1] = static_cast<int>(final_hand.size());
        std::copy(final_hand.begin(), final_hand.end(), record.hand_ids[1]);
        const std::vector<std::uint8_t> bytes = tabletest::ResultPayload(record);
        ASSERT_TRUE(config.SetResult(bytes));
        table::ResultNotice n;
        n.record = bytes;
        n.winners = 1;
        n.won[1] = 1;
        n.tile = tile;
        n.winner_chair = 1;
        scene->OnGameResult(n);
        Run(settle_ms);
    }
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            scene->OnTimer(10000);
        Run(300);
    }
};

TEST_F(ScriptedHandTest, AHandPlayedByThePlayerEndsAtTheResultPanel)
{
    Start();
    Deal();
    EXPECT_EQ(scene->PW_GetPointTo(), 6);
    EXPECT_EQ(scene->IsClockShown(), 1);
    Shot("hand-1-dealt");

    Answer(code(10));
    scene->DoDiscard(Place(kFirstDiscard));
    Run(300);
    EXPECT_EQ(Sent(221080), 1);
    OtherPlays(0, kClaimed, 93, table::claim_option::kPong | table::claim_option::kPass);
    EXPECT_EQ(scene->ClaimChoice(table::ClaimKind::Pong).offered, 1);
    Shot("hand-2-pong-offered");

    Answer(code(1)); // the pong claim does not wait
    Answer(code(10));
    scene->OnPongButton();
    EXPECT_EQ(Sent(229010), 1);
    EXPECT_EQ(Sent(229025), 1);
    EXPECT_EQ(scene->PW_GetPointTo(), 6);
    Answer(code(10));
    scene->DoDiscard(Place(111));
    Run(300);
    Shot("hand-3-after-pong");

    OtherPlays(0, 122, 94);
    scene->OnClaimClosed();
    OtherPlays(3, 120, 95);
    scene->OnClaimClosed();
    OtherPlays(2, 121, 96);
    EXPECT_EQ(scene->PW_GetPointTo(), 6);
    Answer({ 1, 10, nettest_table::tile_reply(kWinningTile, 97, 8) });
    scene->OnClaimClosed();
    // The hand's turns queued one behind the other while the others played fast: it ends here.
    Run(1500);
    EXPECT_EQ(scene->ShownDirection(), 6);
    EXPECT_EQ(Sent(229000), 1);
    EXPECT_EQ(scene->ClaimChoice(table::ClaimKind::Win).offered, 1);
    Shot("hand-4-drawn-win-lit");

    Answer(code(10));
    scene->OnHuCommand();
    EXPECT_EQ(Sent(229080), 1);
    // The self-drawn win names the own chair and the drawn tile, not the last discard offered.
    EXPECT_EQ(SentInt(229080, 16), 1);
    EXPECT_EQ(SentInt(229080, 20), kWinningTile);
    EXPECT_EQ(SentInt(229080, 24), table::body_kind::kWinSelfDrawn);
    services.running = 0;
    Result();
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    Shot("hand-5-result");

    scene->OnButton(table::scene_event::kResultOk, engine::EventData {}, 0);
    Run(100);
    EXPECT_EQ(scene->IsResultPanelUp(), 0);
    EXPECT_EQ(Entity(scene->StartButton()->GetEntityId())->GetShown(), 1);
    Shot("hand-6-start-again");
}

// While the own client shows the dice and the deal, the hand's notifications wait in the
// dispatcher; when the deal ends the scene starts the turn and then asks for them, and each one is
// handled as the dispatcher hands it on: told how long ago it came, so that its clock counts from
// then. These tests play the dispatcher's part (BeginNotice, the handler, EndNotice) at the replay.
class DealHoldsTest : public ScriptedHandTest
{
protected:
    static constexpr int kBeforeNotice = 1000;
    static constexpr int kLongestDeal = 15000;

    void StartDealBy(int dealer, int claim_seconds)
    {
        ASSERT_NO_FATAL_FAILURE(
            NewRound(dealer, { kPairA, kPairB, 1, 2, 36, 37, 38, 39, 40, 108, 117, 109, 111 }, claim_seconds));
        Run(kBeforeNotice); // the dice are still rolling
        ASSERT_TRUE(scene->HoldsNotices());
        ASSERT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "StartClock"), 0);
    }
    // A notification handled at the deal's end as the dispatcher replays it: `handle` between
    // BeginNotice with the time since kBeforeNotice and EndNotice.
    void ReplayAtDealEnd(std::function<void()> handle)
    {
        services.on_replay = [this, handle = std::move(handle)] {
            EXPECT_FALSE(scene->HoldsNotices());
            EXPECT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "StartClock"), 1)
                << "the turn starts before what waited is shown";
            m_replay_age = m_deal_ms;
            scene->BeginNotice(static_cast<std::uint32_t>(m_replay_age));
            handle();
            scene->EndNotice();
        };
    }
    // Runs the engine until the deal ends; the milliseconds that took.
    int EndDeal()
    {
        m_deal_ms = 0;
        for (; m_deal_ms < kLongestDeal && services.replays == 0; ++m_deal_ms)
            Run(1);
        EXPECT_LT(m_deal_ms, kLongestDeal) << "the deal did not end";
        EXPECT_EQ(services.replays, 1);
        return m_replay_age;
    }
    table::DiscardNotice Discard(int chair, TileId tile, std::uint32_t own_options = 0)
    {
        table::DiscardNotice d;
        d.chair = chair;
        d.tile = tile;
        d.options[1] = own_options;
        return d;
    }
    bool Lit(ClaimKind kind)
    {
        engine::ControlRecord* button = scene->ClaimButton(static_cast<int>(kind));
        const engine::HandlerSlot* click = button ? button->GetHandler(engine::mouse_event::kClick) : nullptr;
        return scene->ClaimChoice(kind).offered == 1 && click && click->code != 0 &&
               Entity(button->GetEntityId())->GetAlpha() > 0.5;
    }
    // The seconds a clock of `seconds` shows `age_ms` after its message came, and when its next
    // second ends.
    static int SecondsLeft(int seconds, int age_ms) { return (seconds * 1000 - age_ms + 999) / 1000; }
    static int NextTickIn(int seconds, int age_ms)
    {
        return seconds * 1000 - age_ms - (SecondsLeft(seconds, age_ms) - 1) * 1000;
    }

    void ExpectTheOwnDrawAfterADiscardThatWaited(int claim_seconds)
    {
        Start();
        ASSERT_NO_FATAL_FAILURE(StartDealBy(2, claim_seconds));
        ReplayAtDealEnd([this] { scene->OnDiscard(Discard(2, 120)); });
        Answer({ 1, 10, nettest_table::tile_reply(kWinningTile, 97, 8) });
        const int age = EndDeal();
        EXPECT_EQ(scene->PW_GetPointTo(), 6);
        EXPECT_FALSE(Lit(ClaimKind::Pass));
        if (claim_seconds * 1000 <= age) {
            EXPECT_EQ(Sent(229000), 1) << "the draw goes out as the deal ends";
        } else {
            const int left = SecondsLeft(claim_seconds, age);
            EXPECT_EQ(scene->GetSeconds(), left);
            Tick(left - 1);
            EXPECT_EQ(Sent(229000), 0) << "drawn before the discard's time ended";
            Tick(1);
            EXPECT_EQ(Sent(229000), 1);
        }
        EXPECT_GE(scene->FindHandTile(3, kWinningTile), 0);
    }
    int DiscardSeconds() { return scene->GetTableConfig().GetDiscardSeconds(); }

    int m_deal_ms { 0 };    // since kBeforeNotice
    int m_replay_age { 0 }; // the age the replayed notifications were given
};

// Chair 0 (a bot) deals and throws the third 一萬, which the own pair may pong, during the dice.
TEST_F(DealHoldsTest, AnOfferThatWaitedStandsWithWhatIsLeftOfItsClock)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(0, 15));
    ReplayAtDealEnd([this] {
        scene->OnDiscard(Discard(0, kClaimed, table::claim_option::kPong | table::claim_option::kPass));
    });
    const int age = EndDeal();
    ASSERT_GE(age, 1000);
    EXPECT_TRUE(Lit(ClaimKind::Pong));
    EXPECT_TRUE(Lit(ClaimKind::Pass));
    EXPECT_FALSE(Lit(ClaimKind::Kong));
    EXPECT_FALSE(Lit(ClaimKind::Win));
    EXPECT_EQ(Entity(scene->OperationBar()->GetFrameEntity())->GetShown(), 1);
    EXPECT_EQ(scene->GetSeconds(), SecondsLeft(15, age));
    ASSERT_FALSE(services.clock_phases.empty());
    EXPECT_EQ(services.clock_phases.back(), NextTickIn(15, age)) << "the clock's seconds end when the server's do";
    EXPECT_EQ(scene->PW_GetPointTo(), 2 * 1) << "the clock points past the discarder (seat 2) to seat 1";
    Run(500); // the hand's sort sweep and the clock hand's steps
    Shot("offer-after-the-deal");

    Answer(code(1)); // the pong claim does not wait
    Answer(code(10));
    scene->OnPongButton();
    EXPECT_EQ(Sent(229025), 1);
}

TEST_F(DealHoldsTest, AnOfferWhoseClockRanOutMeanwhileTimesOutWhenTheDealEnds)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(0, 2)); // the deal takes longer than that
    ReplayAtDealEnd([this] {
        scene->OnDiscard(Discard(0, kClaimed, table::claim_option::kPong | table::claim_option::kPass));
    });
    ASSERT_GE(EndDeal(), 2000);
    EXPECT_FALSE(Lit(ClaimKind::Pong));
    EXPECT_FALSE(Lit(ClaimKind::Pass));
    EXPECT_EQ(scene->GetSeconds(), 0);
    EXPECT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "OnTimeOut"), 1);
    EXPECT_EQ(Sent(229025), 0);
}

// Chair 2, the seat before the own one, deals and throws a tile the own hand cannot claim: when
// the deal ends the clock points at the own seat with what is left of the discard's time, and its
// end draws; a discard whose time ran out meanwhile draws as the deal ends.
TEST_F(DealHoldsTest, AnUnclaimableDiscardThatWaitedLeadsToTheOwnDraw)
{
    ExpectTheOwnDrawAfterADiscardThatWaited(15);
}

TEST_F(DealHoldsTest, AnUnclaimableDiscardWhoseTimeRanOutMeanwhileDrawsAsTheDealEnds)
{
    ExpectTheOwnDrawAfterADiscardThatWaited(2);
}

// The window closed during the deal (229165 after the discard): the own draw goes out as the deal
// ends, not when the discard's claim time would have run out; once, and the drawn tile stays in
// the hand, also when that claim time had run out meanwhile (its time-out must not draw before
// the window's end is shown, which would then time the own turn out and throw the tile).
class ClosedWindowDuringTheDealTest : public DealHoldsTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ClosedWindowDuringTheDealTest, DrawsOnceAsTheDealEnds)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(2, GetParam()));
    services.own_draw_held = true; // the window's end waits among the held notifications
    ReplayAtDealEnd([this] {
        scene->OnDiscard(Discard(2, 120));
        scene->EndNotice();
        services.own_draw_held = false;
        scene->BeginNotice(static_cast<std::uint32_t>(m_replay_age));
        scene->OnClaimClosed();
    });
    Answer({ 1, 10, nettest_table::tile_reply(kWinningTile, 97, 8) });
    EndDeal();
    EXPECT_EQ(Sent(229000), 1);
    EXPECT_EQ(Sent(221080), 0) << "the drawn tile was thrown";
    EXPECT_GE(scene->FindHandTile(3, kWinningTile), 0);
    EXPECT_EQ(scene->GetSeconds(), DiscardSeconds());
}

INSTANTIATE_TEST_SUITE_P(DealHolds, ClosedWindowDuringTheDealTest, ::testing::Values(30, 2),
                         [](const auto& info) { return std::to_string(info.param) + "ClaimSeconds"; });

// The server drew for the own chair while the deal ran (229160 waits behind the discard and the
// window's end): neither asks for a draw of its own, and the waiting draw brings the tile.
TEST_F(DealHoldsTest, AServersDrawForTheOwnChairThatWaitedIsNotAskedForAgain)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(2, 2));
    services.own_draw_held = true;
    ReplayAtDealEnd([this] {
        scene->OnDiscard(Discard(2, 120));
        scene->EndNotice();
        scene->BeginNotice(static_cast<std::uint32_t>(m_replay_age));
        scene->OnClaimClosed();
        scene->EndNotice();
        services.own_draw_held = false;
        scene->BeginNotice(static_cast<std::uint32_t>(m_replay_age));
        scene->OnDrawTile(table::DrawNotice { .chair = 1, .tile = kWinningTile, .wall_position = 20 });
    });
    const int age = EndDeal();
    EXPECT_EQ(Sent(229000), 0);
    EXPECT_GE(scene->FindHandTile(3, kWinningTile), 0);
    EXPECT_EQ(scene->PW_GetPointTo(), 6);
    EXPECT_EQ(scene->GetSeconds(), SecondsLeft(DiscardSeconds(), age));
}

// Another seat's draw that follows such a discard gives that seat its discard time, less its own
// age, and the clock points at it (the discard's claim seconds are not carried over).
TEST_F(DealHoldsTest, ADrawThatWaitedGetsTheDiscardTimeLessItsAge)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(0, 2));
    ReplayAtDealEnd([this] {
        scene->OnDiscard(Discard(0, 120));
        scene->EndNotice();
        scene->BeginNotice(static_cast<std::uint32_t>(m_replay_age));
        scene->OnDrawTile(table::DrawNotice { .chair = 3, .tile = table::kUnknownTile, .wall_position = 20 });
    });
    const int age = EndDeal();
    EXPECT_EQ(scene->PW_GetPointTo(), 2 * 1);
    EXPECT_EQ(scene->GetSeconds(), SecondsLeft(DiscardSeconds(), age));
    EXPECT_EQ(services.clock_phases.back(), NextTickIn(DiscardSeconds(), age));
    EXPECT_EQ(std::count(scene->calls.begin(), scene->calls.end(), "OnTimeOut"), 1)
        << "only the discard's own run-out clock timed out";
}

// Another seat's pong or kong of the dealer's discard, both during the deal: once the deal has
// been shown the meld lies at that seat, its concealed row is the less for it (the kong's
// replacement back in it), and the clock points at it with its discard time less the meld's age.
struct WaitingMeld
{
    const char* what;
    int notice;
    std::array<TileId, 3> hand;
    TileId replacement;
};
void PrintTo(const WaitingMeld& meld, std::ostream* out) { *out << meld.what; }

class MeldDuringTheDealTest : public DealHoldsTest, public ::testing::WithParamInterface<WaitingMeld>
{
};

TEST_P(MeldDuringTheDealTest, GivesThatSeatItsTurn)
{
    const WaitingMeld& c = GetParam();
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(0, 2));
    table::MeldNotice meld;
    meld.meld.chair = 3;
    meld.meld.source_chair = 0;
    meld.meld.claimed = 18;
    meld.meld.hand = c.hand;
    meld.meld.replacement = c.replacement;
    meld.wall_position = c.replacement == table::kNoTile ? -1 : 135;
    ReplayAtDealEnd([&, this] {
        scene->OnDiscard(Discard(0, 18));
        scene->EndNotice();
        scene->BeginNotice(static_cast<std::uint32_t>(m_replay_age));
        if (c.notice == table::game_notice::kPong)
            scene->OnPong(meld);
        else
            scene->OnKong(c.notice, meld);
    });
    const int age = EndDeal();
    const int seat = scene->ChairToSeat(3);
    EXPECT_EQ(scene->PW_GetPointTo(), 2 * seat);
    EXPECT_EQ(scene->GetSeconds(), SecondsLeft(DiscardSeconds(), age));
    int concealed = 0;
    for (const MJTile& record : scene->Hand(seat))
        concealed += record.bUsed && record.bInHand ? 1 : 0;
    EXPECT_EQ(concealed, 11);
    EXPECT_FALSE(scene->IsPendingTileUsed(scene->ChairToSeat(0))) << "the claimed discard left the river's end";
    EXPECT_EQ(Sent(229000), 0) << "the own chair draws nothing";
}

INSTANTIATE_TEST_SUITE_P(
    DealHolds, MeldDuringTheDealTest,
    ::testing::Values(WaitingMeld { "Pong", table::game_notice::kPong, { 0, 27, table::kNoTile }, table::kNoTile },
                      WaitingMeld { "Kong", table::game_notice::kKongOnDiscard, { 0, 9, 27 }, table::kUnknownTile }),
    [](const auto& info) { return std::string(info.param.what); });

// A quick banker's discard during the dice no longer meets the deal that lays the dealt hands: the
// banker's row holds its 13 tiles and no drawn tile once the discard is shown.
TEST_F(DealHoldsTest, TheDealDoesNotUndoADiscardThatCameDuringTheDice)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(StartDealBy(0, 15));
    ReplayAtDealEnd([this] { scene->OnDiscard(Discard(0, 120)); });
    EndDeal();
    const int banker = scene->ChairToSeat(0);
    EXPECT_EQ(scene->HasDrawnTile(banker), 0);
    int concealed = 0;
    for (int i = 1; i < 14; ++i)
        concealed += scene->Hand(banker)[static_cast<std::size_t>(i)].bUsed ? 1 : 0;
    EXPECT_EQ(concealed, 13);
    EXPECT_TRUE(scene->IsPendingTileUsed(banker));
}

TEST_F(ScriptedHandTest, TheSameHandUnderAutoPlay)
{
    Start();
    Deal();
    scene->ToggleAutoPlay();
    EXPECT_EQ(scene->GetAutoPlayState(), 3);
    EXPECT_EQ(Entity(scene->AutoPlayBanner())->GetShown(), 1);

    Answer(code(10));
    Tick(2);
    EXPECT_EQ(Sent(221080), 1);
    OtherPlays(0, kClaimed, 93, table::claim_option::kPong | table::claim_option::kPass);
    Answer(code(1));
    Answer(code(10));
    Tick(2);
    EXPECT_EQ(Sent(229025), 1);
    Answer(code(10));
    Tick(2);
    EXPECT_EQ(Sent(221080), 2);
    Shot("auto-1-after-pong");

    OtherPlays(0, 122, 94);
    scene->OnClaimClosed();
    OtherPlays(3, 120, 95);
    scene->OnClaimClosed();
    OtherPlays(2, 121, 96);
    Answer({ 1, 10, nettest_table::tile_reply(kWinningTile, 97, 8) });
    scene->OnClaimClosed();
    Run(600);
    Answer(code(10));
    Tick(2);
    EXPECT_EQ(Sent(229080), 1);
    EXPECT_EQ(SentInt(229080, 20), kWinningTile);
    services.running = 0;
    Result();
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    Shot("auto-2-result");
}

// ---- Queued claims ----

// Chair 0 throws the third 一萬 after the own opening discard; the own hand holds the other three,
// and the server's offer decides what lights. A claim the server queues (210050: another chair may
// still win on the tile) is sent again, from what the discard offered, when the window closes
// (229165) or the countdown ends. The buttons are pressed with the engine's mouse.
class QueuedClaimTest : public ScriptedHandTest
{
protected:
    static constexpr TileId kThird = kWinningTile; // the pair and this: a kong on kClaimed

    void DealAndOffer(std::uint32_t options)
    {
        ASSERT_NO_FATAL_FAILURE(
            NewRound(1, { kPairA, kPairB, kThird, 1, 2, 36, 37, 38, 39, 40, 108, 117, 109, kFirstDiscard }));
        Run(9000);
        Answer(code(10));
        scene->DoDiscard(Place(kFirstDiscard));
        Run(300);
        OtherPlays(0, kClaimed, 93, options | table::claim_option::kPass);
        Run(300);
    }
    void Press(ClaimKind kind)
    {
        ASSERT_TRUE(scene->IsClaimButtonLit(kind));
        engine::ControlRecord* button = scene->ClaimButton(static_cast<int>(kind));
        ASSERT_NE(button, nullptr);
        const engine::Entity* sprite = Entity(button->GetEntityId());
        ASSERT_NE(sprite, nullptr);
        const int x = sprite->GetX();
        const int y = sprite->GetY();
        MoveTo(x, y);
        Run(100);
        host.OnLButtonDown(1, x, y);
        host.OnLButtonUp(0, x, y);
        Run(100);
    }
    // The bodies sent with `id`, in order.
    std::vector<std::vector<std::uint8_t>> Bodies(int id) const
    {
        std::vector<std::vector<std::uint8_t>> bodies;
        for (const auto& s : connect.sent)
            if (s.id == id)
                bodies.push_back(s.body);
        return bodies;
    }
    // The own chair won on chair 0's discard: the dealt hand less the opening discard, and the tile.
    void WonOnDiscard()
    {
        services.running = 0;
        OwnWin(kClaimed, { kPairA, kPairB, kThird, 1, 2, 36, 37, 38, 39, 40, 108, 117, 109, kClaimed }, 0, 300);
    }
    bool InMeld(TileId tile)
    {
        const int at = Place(tile);
        return at >= 0 && scene->Hand(3)[static_cast<std::size_t>(at)].bInHand == 0;
    }
};

// 胡, 碰 and 杠 on the discard, each queued, then the window closes: the claim goes out again after
// 229165, the same as the first time, and is carried out on 10.
TEST_F(QueuedClaimTest, AQueuedClaimIsSentAgainWhenTheWindowCloses)
{
    struct Case
    {
        const char* name;
        std::uint32_t option;
        ClaimKind button;
        int request;                         // what is queued and sent again
        std::vector<FrameworkAnswer> before; // the replies of what goes out first
        FrameworkAnswer done;
    } cases[] = {
        { "win", table::claim_option::kWin, ClaimKind::Win, 229080, {}, code(10) },
        { "pong", table::claim_option::kPong, ClaimKind::Pong, 229025, { code(1) }, code(10) },
        { "kong",
          table::claim_option::kKong,
          ClaimKind::Kong,
          229045,
          { code(10) },
          { 1, 10, nettest_table::tile_reply(50, 60, 0) } },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect.sent.clear();
        services.running = 1;
        ASSERT_NO_FATAL_FAILURE(DealAndOffer(c.option));
        for (const FrameworkAnswer& a : c.before)
            Answer(a);
        Answer(code(210050));
        ASSERT_NO_FATAL_FAILURE(Press(c.button));
        EXPECT_EQ(Sent(c.request), 1);
        EXPECT_EQ(scene->IsClaimPending(), 1);
        EXPECT_FALSE(scene->IsClaimButtonLit(c.button));
        Run(1500); // nothing goes out again while the window is open
        EXPECT_EQ(Sent(c.request), 1);

        Answer(c.done);
        scene->OnClaimClosed();
        EXPECT_EQ(Sent(c.request), 2);
        const auto bodies = Bodies(c.request);
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_EQ(bodies[0], bodies[1]);
        EXPECT_EQ(scene->IsClaimPending(), 0);
        EXPECT_EQ(scene->GetWaitKind(), table::wait_kind::kNone);
        if (c.button == ClaimKind::Win) {
            // On the discard (kind 1), of chair 0's tile.
            EXPECT_EQ(SentInt(229080, 16), 0);
            EXPECT_EQ(SentInt(229080, 20), kClaimed);
            EXPECT_EQ(SentInt(229080, 24), table::body_kind::kWinOnDiscard);
            ASSERT_NO_FATAL_FAILURE(WonOnDiscard());
            EXPECT_EQ(scene->IsResultPanelUp(), 1);
        } else {
            EXPECT_TRUE(InMeld(kPairA) && InMeld(kPairB) && InMeld(kClaimed));
            EXPECT_EQ(InMeld(kThird), c.button == ClaimKind::Kong);
            EXPECT_EQ(scene->PW_GetPointTo(), 6);
        }
        EXPECT_TRUE(connect.answers.empty());
        Run(300);
        Shot(std::string("queued-") + c.name + "-carried-out");
        if (scene->IsResultPanelUp())
            scene->OnButton(table::scene_event::kResultOk, engine::EventData {}, 0);
    }
}

// A queued 胡 whose countdown ends before the window closes goes out again then; queued once more,
// it goes out a third time at 229165 and wins.
TEST_F(QueuedClaimTest, AQueuedWinIsSentAgainWhenTheCountdownEnds)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(DealAndOffer(table::claim_option::kWin));
    Answer(code(210050));
    ASSERT_NO_FATAL_FAILURE(Press(ClaimKind::Win));
    ASSERT_EQ(Sent(229080), 1);
    const int seconds = scene->GetSeconds();
    ASSERT_GT(seconds, 1);
    Tick(seconds - 1);
    EXPECT_EQ(Sent(229080), 1);
    Answer(code(210050));
    Tick(1);
    EXPECT_EQ(Sent(229080), 2);
    EXPECT_EQ(scene->IsClaimPending(), 1);
    EXPECT_EQ(scene->GetWaitKind(), table::wait_kind::kWin);

    Answer(code(10));
    scene->OnClaimClosed();
    EXPECT_EQ(Sent(229080), 3);
    EXPECT_EQ(SentInt(229080, 24), table::body_kind::kWinOnDiscard);
    EXPECT_EQ(scene->IsClaimPending(), 0);
    ASSERT_NO_FATAL_FAILURE(WonOnDiscard());
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    Shot("queued-win-after-the-countdown");
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

// ---- The watch timers ----

// Timers 10 and 11 with the clock on seat 0 (the player just before the local one) at 0 seconds:
// 10 reports that player's draw while it holds no drawn tile, 11 its discard while it holds one;
// an onlooker, a clock elsewhere or with seconds left reports nothing. Each stops its own timer.
TEST_F(GameSceneTest, TheWatchTimersReportTheWatchedPlayersDrawOrDiscard)
{
    Start();
    const struct
    {
        std::uintptr_t timer;
        bool drawn;
        int look_on, point_to, seconds;
        int draws, discards;
    } cases[] = {
        { 10, false, 0, 0, 0, 1, 0 }, { 10, true, 0, 0, 0, 0, 0 },  { 11, true, 0, 0, 0, 0, 1 },
        { 11, false, 0, 0, 0, 0, 0 }, { 10, false, 1, 0, 0, 0, 0 }, { 11, true, 0, 2, 0, 0, 0 },
        { 10, false, 0, 0, 3, 0, 0 },
    };
    for (const auto& c : cases) {
        const std::string what = "timer " + std::to_string(c.timer) + (c.drawn ? " drawn" : "") + " look " +
                                 std::to_string(c.look_on) + " point " + std::to_string(c.point_to) +
                                 " seconds " + std::to_string(c.seconds);
        connect.sent.clear();
        services.killed.clear();
        table_host.look_on = c.look_on;
        scene->Hand(0)[0].bUsed = c.drawn ? 1 : 0;
        scene->SetPointTo(c.point_to);
        scene->SetSeconds(c.seconds);
        scene->SetDelayedTimers(10, 11);
        scene->OnTimer(c.timer);
        EXPECT_EQ(Sent(229000), c.draws) << what;
        EXPECT_EQ(Sent(221080), c.discards) << what;
        EXPECT_EQ(services.killed, std::vector<std::uintptr_t> { c.timer }) << what;
        EXPECT_EQ(c.timer == 10 ? scene->GetDelayedDrawTimer() : scene->GetDelayedDiscardTimer(), 0) << what;
    }
    table_host.look_on = 0;
}

// ---- The dice ----

// Two pairs: the left dice run in one group and the right dice in the other, and each group hides
// its first die before its second plays, so the two pairs are never up together. The last hide
// starts the dealing.
TEST_F(GameSceneTest, TheFirstPairIsHiddenBeforeTheSecondIsThrown)
{
    Start();
    config.Block().summary.dice[0] = 3;
    config.Block().summary.dice[1] = 4;
    config.Block().summary.dice[2] = 5;
    config.Block().summary.dice[3] = 6;
    scene->calls.clear();
    scene->ThrowDice();
    const auto& dice = scene->DiceEntities();
    auto shown = [&](std::size_t i) { return Entity(dice[i])->GetShown() != 0; };
    bool first_up = false, second_up = false, together = false;
    int second_from = -1, first_gone = -1;
    for (int ms = 0; ms < 12000; ms += 10) {
        Run(10);
        const bool first = shown(0) || shown(1);
        const bool second = shown(2) || shown(3);
        first_up = first_up || first;
        together = together || (first && second);
        if (second && !second_up)
            second_from = ms;
        if (first_up && !first && first_gone < 0)
            first_gone = ms;
        second_up = second_up || second;
    }
    EXPECT_TRUE(first_up);
    EXPECT_TRUE(second_up);
    EXPECT_FALSE(together);
    EXPECT_LE(first_gone, second_from);
    // The first pair stays about a second after its animation (9 frames, 4 loops, 60 ms a step).
    EXPECT_GE(first_gone, 2000);
}

// Standalone, the four values come from the game's random source: seeded, the same throw again.
TEST_F(GameSceneTest, StandaloneDiceComeFromTheGamesRandomSource)
{
    Start();
    services.standalone = 1;
    auto throw_with_seed = [&](std::uint64_t seed) {
        rules::UT_SetRandomSource(std::make_unique<rules::SeededRandom>(seed));
        scene->ThrowDice();
        std::vector<std::uintptr_t> frames;
        for (std::int32_t id : scene->DiceEntities())
            if (const auto* state = engine::QuadAnimEntity(*Entity(id)).State())
                frames.push_back(reinterpret_cast<std::uintptr_t>(state->list));
        Run(12000);
        return frames;
    };
    const auto a = throw_with_seed(7);
    const auto b = throw_with_seed(7);
    EXPECT_EQ(a, b);
    EXPECT_EQ(services.chat.size(), 2u); // the server's values, once per throw
}

// ---- Auto-play ----

// 杠 is lit on the own turn but no tile is left to kong with: the step goes on and discards, as
// it would without the kong.
TEST_F(GameSceneTest, AutoPlayWithKongLitAndNoKongTileStillDiscards)
{
    Start();
    // No kind is held four times: the kong choice leaves every tile disabled.
    scene->SetHand({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 36, 37, 38, 39 }, 40);
    scene->EnableClaimButton(static_cast<int>(ClaimKind::Kong), 1);
    scene->SetPointTo(6);
    scene->SetAutoPlayState(3);
    Answer(code(10));
    for (int i = 0; i < std::max(scene->GetAutoStepDivisor(), 1); ++i)
        scene->AutoPlayStep();
    EXPECT_EQ(std::count_if(scene->calls.begin(), scene->calls.end(),
                            [](const std::string& c) { return c.rfind("DoDiscard ", 0) == 0; }),
              1);
}

// 杠 and 吃 are five cells wide while the player chooses a kong or a chow. The next turn turns
// every claim button off, and that gives each its offered width back (杠 one cell, 吃 two). So a
// kong chosen in one hand leaves no wide picture over the bar for the rest of the game.
TEST_F(GameSceneTest, TheNextTurnEndsTheKongAndChowChoiceWidths)
{
    Start();
    const int cell = scene->GetTileMetrics().claim_cell;
    auto width = [&](ClaimKind kind) {
        return Entity(scene->ClaimButton(static_cast<int>(kind))->GetEntityId())->GetWidth();
    };
    scene->SetHand({ 0, 9, 18, 70, 80 }, 27);
    scene->SetPointTo(6);
    scene->OnKongButton();
    ASSERT_EQ(width(ClaimKind::Kong), 5 * cell);
    scene->BeginTurn();
    EXPECT_EQ(width(ClaimKind::Kong), cell);

    scene->SetPointTo(6);
    scene->OnKongButton();
    scene->OnChowButton(); // turns 杠 off, which ends its choice too
    EXPECT_EQ(width(ClaimKind::Kong), cell);
    ASSERT_EQ(width(ClaimKind::Chow), 5 * cell);
    scene->BeginTurn();
    EXPECT_EQ(width(ClaimKind::Chow), 2 * cell);

    // Pressed on the own turn again, 杠 opens a choice rather than closing a stale one.
    scene->SetPointTo(6);
    scene->OnKongButton();
    EXPECT_EQ(width(ClaimKind::Kong), 5 * cell);
    EXPECT_EQ(scene->GetWaitKind(), table::wait_kind::kKong);
}

// ---- The result ----

class ResultStepsTest : public GameSceneTest
{
protected:
    void Result(int winner)
    {
        rules::QuliResultRecord record = tabletest::ResultRecord(winner);
        const std::vector<std::uint8_t> bytes = tabletest::ResultPayload(record);
        ASSERT_TRUE(config.SetResult(bytes));
        table::ResultNotice n;
        n.record = bytes;
        n.winners = winner >= 0 ? 1 : 0;
        if (winner >= 0)
            n.won[static_cast<std::size_t>(winner)] = 1;
        n.tile = record.mj.tile;
        scene->OnGameResult(n);
    }
    void ExpectAReadyMarkAfterTheResultToStand(bool mark_first)
    {
        Start();
        painter.SetReady(2); // the last hand's start
        services.running = 0;
        Result(1);
        EXPECT_EQ(painter.Seat(scene->ChairToSeat(2)).ready, 0) << "the last hand's mark outlives its result";
        if (mark_first)
            painter.SetReady(3);
        scene->OnButton(table::scene_event::kResultOk, engine::EventData {}, 0);
        ASSERT_EQ(scene->IsResultPanelUp(), 0);
        if (!mark_first)
            painter.SetReady(3);
        EXPECT_EQ(painter.Seat(scene->ChairToSeat(3)).ready, 1);
        EXPECT_EQ(painter.Seat(scene->ChairToSeat(2)).ready, 0);
        EXPECT_EQ(Entity(scene->StartButton()->GetEntityId())->GetShown(), 1);
    }
    // 排序 answers a click (its click slot holds a code).
    bool SortClickable()
    {
        return HandlerCode(scene->PicturedTool(table::CQuliTableScene::kSortTool)->GetRecord(),
                           engine::mouse_event::kClick) != 0;
    }
};

// A hand won under auto-play: the winner's voice, auto-play off as its button would end it (banner
// gone, chat line, mouse codes cleared), 排序 off, and the panel up.
TEST_F(ResultStepsTest, AHandWonUnderAutoPlayEndsAutoPlayAndShowsThePanel)
{
    Start();
    scene->ToggleAutoPlay();
    ASSERT_TRUE(scene->IsAutoPlayShown());
    services.chat.clear();
    scene->calls.clear();
    Result(1);
    const std::string voice = "PlayVoice " + std::to_string(scene->ChairToSeat(1)) + " hu1";
    EXPECT_NE(std::find(scene->calls.begin(), scene->calls.end(), voice), scene->calls.end());
    EXPECT_FALSE(scene->IsAutoPlayShown());
    EXPECT_EQ(scene->GetAutoPlayState(), 0);
    EXPECT_EQ(services.chat, std::vector<std::string> { "<c=255>[系统]<c=4953725>系统托管终止!\r\n" });
    EXPECT_EQ(HandlerCode(scene->GetMouse()->GetRecord(), engine::mouse_event::kClick), 0);
    EXPECT_FALSE(SortClickable());
    EXPECT_EQ(scene->HasPreviousResult(), 1);
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    // Without auto-play no line is written.
    services.chat.clear();
    Result(1);
    EXPECT_TRUE(services.chat.empty());
}

// The panel already up (上局 during the next hand): the new result takes its place; the table keeps
// the revealed hands and the start button stays hidden until 确定.
TEST_F(ResultStepsTest, AResultWhileThePanelIsUpReplacesIt)
{
    Start();
    Result(1);
    scene->ShowStartButton(0); // the next hand runs
    Result(2);
    EXPECT_EQ(scene->IsResultPanelUp(), 1);
    EXPECT_EQ(scene->Result().record.mj.winner_flags[2], 1);
    EXPECT_EQ(Entity(scene->StartButton()->GetEntityId())->GetShown(), 0);
}

// The result ends everyone's readiness; a player who presses start while the panel is up (a bot
// at once) is shown ready, and 确定 keeps that mark, whichever came first: the mark or 确定.
TEST_F(ResultStepsTest, AReadyMarkThatCameBefore确定Stands)
{
    ExpectAReadyMarkAfterTheResultToStand(true);
}

TEST_F(ResultStepsTest, AReadyMarkThatCameAfter确定Stands)
{
    ExpectAReadyMarkAfterTheResultToStand(false);
}

// A new hand dealt while the panel is up takes the panel and 确定 away and gives 排序 back.
TEST_F(ResultStepsTest, ANewHandClosesAPanelLeftOpen)
{
    Start();
    Result(1);
    ASSERT_EQ(scene->IsResultPanelUp(), 1);
    rules::BriefInfoRecord record = tabletest::NewRoundRecord(1);
    std::vector<std::uint8_t> bytes(932);
    std::memcpy(bytes.data(), &record, bytes.size());
    ASSERT_TRUE(config.SetTableInfo(bytes));
    scene->OnNewRound();
    EXPECT_EQ(scene->IsResultPanelUp(), 0);
    EXPECT_EQ(scene->OkButton()->Bound()->GetShown(), 0);
    EXPECT_TRUE(SortClickable());
}

// 闲家跟庄: its sound and its chat line; the other statuses stay the mahjong scene's.
TEST_F(GameSceneTest, TheNonDealersFollowingTheDealerPlaysItsSoundAndLine)
{
    Start();
    services.names[202] = "阿二";
    scene->OnPlayerStatus(table::PlayerStatusNotice { .user_id = 202, .status = 6 });
    EXPECT_EQ(services.chat, std::vector<std::string> { "<c=255>闲家跟庄成功!\r\n" });
    EXPECT_EQ(table_host.sounds, (std::vector<std::pair<int, std::uint32_t>> { { 29012, 17 } }));
    services.chat.clear();
    scene->OnPlayerStatus(table::PlayerStatusNotice { .user_id = 202, .status = 2 });
    EXPECT_EQ(services.chat, std::vector<std::string> { "<c=255>[系统]<c=4953725>阿二离开了游戏!\r\n" });
    services.chat.clear();
    scene->OnPlayerStatus(table::PlayerStatusNotice { .user_id = 202, .status = 5 });
    EXPECT_TRUE(services.chat.empty());
}

} // namespace
} // namespace scenetest
