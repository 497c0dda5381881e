// Game requests of any id, length and content from seated clients, onlookers and strangers, with
// time moving on and connections going away, against the test server's table in the middle of
// its hands. Nothing may crash; only requests that wait are answered, each once; every
// notification the table sends is one the client reads; no hand outgrows its tiles.
#include "client/core/GameRequests.h"
#include "platform/Clock.h"
#include "table/core/GameMessageNotices.h"
#include "tools/testserver/GameTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSessions = 4;
constexpr std::size_t kMaxOps = 300;
constexpr int kMaxHandTiles = 18;

// The ids a client may send; the last entry stands for any other id.
constexpr std::array<std::int32_t, 28> kIds = {
    client::request_id::kEnterGame,
    client::request_id::kLeaveGame,
    client::request_id::kQueryGameRunning,
    client::request_id::kRequestGameData,
    client::request_id::kStartGame,
    client::request_id::kCallPlayer,
    client::request_id::kChat,
    table::game_request::kLookAtHandAsk,
    table::game_request::kLookAtHandAnswer,
    table::game_request::kDiscard,
    table::game_request::kDraw,
    table::game_request::kPass,
    table::game_request::kPongClaim,
    table::game_request::kKongClaim,
    table::game_request::kChowClaim,
    table::game_request::kPong,
    table::game_request::kChow,
    table::game_request::kKong,
    table::game_request::kConcealedKong,
    table::game_request::kAddedKong,
    table::game_request::kFlower,
    table::game_request::kWin,
    table::game_request::kTableStalled,
    table::game_request::kPlayerStatus,
    table::game_request::kStateRequest,
    201001,
    229999,
    -1,
};

// Takes the place of the connections: Send() parses the notices it has a reader for, Answer()
// strikes the request off the waiting set, and either aborts on a mismatch.
class CheckingPort final : public testserver::TablePort
{
public:
    std::set<std::pair<int, std::int32_t>> waiting; // (session, serial) of requests that wait

    void Send(int, std::int32_t id, const Bytes& payload) override
    {
        const int minimum = table::MinimumNoticeBytes(id);
        if (minimum > 0 && payload.size() < static_cast<std::size_t>(minimum))
            std::abort();
        const platform::ByteReader bytes(payload);
        const table::MessageLimits limits;
        std::string refusal;
        // Starts as true so that ids without a case below pass on their length alone.
        bool read = true;
        switch (id) {
        case table::game_notice::kDiscard:
            read = table::DiscardNotice::Parse(bytes, limits, refusal).has_value();
            break;
        case table::game_notice::kDrawTile:
            read = table::DrawNotice::Parse(bytes, limits, refusal).has_value();
            break;
        case table::game_notice::kHandTiles:
            read = table::HandTilesNotice::Parse(bytes, limits, refusal).has_value();
            break;
        case table::game_notice::kPong:
        case table::game_notice::kKongOnDiscard:
        case table::game_notice::kConcealedKong:
        case table::game_notice::kUpgradedKong:
            read = table::MeldNotice::Parse(id, bytes, limits, refusal).has_value();
            break;
        case table::game_notice::kKongCalled:
            read = table::KongCalledNotice::Parse(bytes, limits, refusal).has_value();
            break;
        case table::game_notice::kGameResult:
            read = table::ResultNotice::Parse(bytes, limits, refusal).has_value();
            break;
        default:
            break;
        }
        if (!read)
            std::abort();
    }
    void Answer(int session, std::int32_t serial, std::int32_t, const Bytes&) override
    {
        if (waiting.erase({ session, serial }) != 1)
            std::abort(); // an answer to a request that does not wait, or a second one
    }
    void Event(const std::string&) override {}
    void Entered(int) override {}
    void Finished() override {}
};

// Past the end byte() keeps returning 0, so an operation cut off by the end of the input still
// completes, with zeros.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at { 0 };
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

// Writes the lowest byte first: 501, which is 0x1f5, becomes f5 01 00 00. A value that would not
// fit whole is left out, so short bodies can be filled with the same calls.
void put_i32(Bytes& body, std::size_t at, std::int32_t value)
{
    if (body.size() < at + 4)
        return;
    for (std::size_t i = 0; i < 4; ++i)
        body[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::FakeClock clock(5000);
    CheckingPort port;
    testserver::TableOptions options;
    options.seed = 1;
    options.bot_delay_ms = 0;
    options.deal_wait_ms = 0;
    testserver::GameTable table(port, options, clock);
    std::array<std::int32_t, kSessions + 1> serials {};

    auto request = [&](int session, std::int32_t id, Bytes body, bool wait) {
        // Counts up per session and goes on after a reconnect, so a pair of session and serial is
        // not used twice.
        const std::int32_t serial = ++serials[static_cast<std::size_t>(session)];
        // Entered before the call, because an answer may arrive while OnRequest() is still
        // running.
        if (wait)
            port.waiting.insert({ session, serial });
        table.OnRequest(session, testserver::ClientRequest { serial, wait, id, std::move(body) });
    };
    // Sessions 1 and 2 sit at chairs 0 and 1 and start, session 3 watches chair 0; session 4
    // is a stranger.
    auto enter = [&](int session, std::int32_t user, std::int32_t chair, bool onlooker) {
        client::EnterGameValues values;
        values.user_id = user;
        values.room_id = 7;
        values.table_no = 3;
        values.chair_no = chair;
        values.look_on = onlooker ? 1 : 0;
        client::EnterGameBody body;
        body.fill(values);
        request(session, client::request_id::kEnterGame, Bytes(body.data(), body.data() + body.size), true);
    };
    enter(1, 501, 0, false);
    enter(2, 502, 1, false);
    enter(3, 601, 0, true);
    for (int session = 1; session <= 2; ++session) {
        // The head repeats what enter() sent: user 501 at chair 0 for session 1, user 502 at chair
        // 1 for session 2.
        const client::HeadBody ready({ 500 + session, 7, 3, session - 1 });
        request(session, client::request_id::kStartGame, Bytes(ready.data(), ready.data() + ready.size),
                false);
    }

    Reader in { data, size };
    for (std::size_t op = 0; op < kMaxOps && in.more(); ++op) {
        const std::uint8_t kind = in.byte();
        const int session = 1 + in.byte() % kSessions;
        // The low two bits choose the operation: 0 and 1 send a request, 2 moves time on, 3 may
        // close a session. Bit 4 is a switch for the requests and the closing.
        switch (kind % 4) {
        case 0:
        case 1: {
            const std::int32_t id = kIds[in.byte() % kIds.size()];
            const std::size_t wanted = testserver::GameTable::RequestBytes(id);
            // Below 200 the id's own length is used, or 32 when that is 0; from 200 on the length
            // is the excess, so 255 gives 55 bytes.
            const std::uint8_t length = in.byte();
            // Mostly the id's own length, sometimes shorter or longer.
            std::size_t n = length < 200 ? (wanted ? wanted : 32) : length - 200;
            // A discard gets room for 0, 1 or 2 further 32-bit values, so bodies of differing
            // length are tried.
            if (id == table::game_request::kDiscard && length < 200)
                n += 4 * (length % 3);
            Bytes body(n, 0);
            // Bytes 0 to 15 are the head, so filling starts at 16. One input byte makes a whole
            // value, 0xff giving -1, and values left over when the input ends stay 0.
            for (std::size_t i = 16; i < n && in.more(); i += 4)
                put_i32(body, i, static_cast<std::int8_t>(in.byte()));
            // Session 4 falls through to user 501 and chair 0, so the stranger sends the head of
            // session 1. In the other case the head stays zero.
            if (kind % 4 == 0) // the own head, so that the checks past it are reached
                put_i32(body, 0, session == 2 ? 502 : (session == 3 ? 601 : 501)), put_i32(body, 4, 7),
                    put_i32(body, 8, 3), put_i32(body, 12, session == 2 ? 1 : 0);
            request(session, id, std::move(body), (kind & 0x10) == 0);
            break;
        }
        case 2:
            // Advances by up to 25,500 ms, then lets the table run what has come due.
            clock.advance(100u * in.byte());
            table.RunDue();
            break;
        case 3:
            // Without bit 4 this operation does nothing: 0x13 closes the session, 0x03 does not.
            if (kind & 0x10) {
                table.OnSessionClosed(session);
                // The first three come back with the same user and chair; session 4 never entered
                // and stays out. Entries of the closed connection remain in the waiting set.
                if (session <= 3)
                    enter(session, session == 2 ? 502 : (session == 3 ? 601 : 501), session == 2 ? 1 : 0,
                          session == 3);
            }
            break;
        }
        for (int c = 0; c < 4; ++c) {
            std::int32_t ids[64];
            // The array holds 64 ids, well over the limit of 18, so a hand that is too large still
            // shows in the count.
            if (table.Logic().ListHandCards(c, ids, 64) > kMaxHandTiles)
                std::abort();
        }
    }
    return 0;
}
