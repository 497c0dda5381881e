#pragma once
// The bodies of the framework's requests to the game server and the numbers around them: request
// ids, reply codes and their texts, time-outs. Every body is a fixed-size record that starts out
// zeroed; most begin with the request head (own user, room, table and chair). The server reads
// these layouts byte for byte, so every offset is pinned here and by golden-byte tests.

#include "client/core/FixedRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace client {

// Request ids of the framework.
namespace request_id {
constexpr int kCheckVersion = 201001;
constexpr int kEnterGame = 200110;
constexpr int kLeaveGame = 201120;
constexpr int kQueryGameRunning = 201130;
constexpr int kRequestGameData = 201140;
constexpr int kStartGame = 201160;
constexpr int kValue201180 = 201180;
constexpr int kCallPlayer = 201200;
constexpr int kChat = 201210;
} // namespace request_id

// Reply codes with a fixed meaning, and those the client sets itself.
namespace reply_code {
constexpr int kGameData = 10;
constexpr int kObjectMissing = 1000;
constexpr int kObjectExists = 1001;
constexpr int kFailed = 1010;
constexpr int kTimedOut = 1030;     // set by the client
constexpr int kDisconnected = 1031; // set by the client
constexpr int kUnsupported = 10000;
constexpr int kEnteredGame = 200500;
constexpr int kAuthFailed = 210008;
constexpr int kNotReadyToWatch = 210010;
constexpr int kNoWatchingPlace = 210020;
constexpr int kGameRunning = 210030;
constexpr int kEnterFailed = 210060;
constexpr int kEnterFailed2 = 210070;
} // namespace reply_code

// The text of a reply code; nullptr for a code without one (the caller's text then stays).
const char* ReplyCodeText(int code);

// Seconds a waiting request may take.
int RequestTimeoutSeconds(int request_id);

// The four values at the start of most bodies.
struct RequestHead
{
    std::int32_t user_id { 0 };
    std::int32_t room_id { 0 };
    std::int32_t table_no { 0 };
    std::int32_t chair_no { 0 };
};

// Bodies that are the head and zeros (201130, 201140, 201160): 32 bytes.
class HeadBody : public FixedRecord<32>
{
public:
    explicit HeadBody(const RequestHead& head);
};

// 201180: the head and a value at 16.
class ValueBody : public FixedRecord<36>
{
public:
    ValueBody(const RequestHead& head, std::int32_t value);
};

// 201200: the head, the called user at 16 and the called user's chair at 20 (-1 when that user
// is not at the table).
class CallBody : public FixedRecord<40>
{
public:
    struct At
    {
        static constexpr std::size_t target_user = 16;
        static constexpr std::size_t target_chair = 20;
    };
    CallBody(const RequestHead& head, std::int32_t target_user, std::int32_t target_chair);
    std::int32_t target_user() const { return get_i32<At::target_user>(); }
    std::int32_t target_chair() const { return get_i32<At::target_chair>(); }
};

// 201210: the head, the machine id at 16 and the chat text at 48, cut to 61 bytes on a character
// boundary and ended by a zero.
class ChatBody : public FixedRecord<128>
{
public:
    static constexpr std::size_t kMaxTextBytes = 61;
    struct At
    {
        static constexpr std::size_t machine_id = 16, machine_id_room = 32;
        static constexpr std::size_t text = 48, text_room = kMaxTextBytes + 1;
    };
    ChatBody(const RequestHead& head, std::string_view machine_id, std::string_view text);
    std::string text() const { return get_text<At::text, At::text_room>(); }
};

// 201120: who leaves, and who asks.
struct LeaveGameValues
{
    std::int32_t target_user { 0 };
    std::int32_t room_id { 0 };
    std::int32_t table_no { 0 };
    std::int32_t target_chair { 0 };
    std::int32_t own_chair { 0 };
    std::int32_t own_user { 0 };
    std::string machine_id;
};
class LeaveGameBody : public FixedRecord<96>
{
public:
    struct At
    {
        static constexpr std::size_t target_user = 0, room = 4, table = 8, target_chair = 12;
        static constexpr std::size_t other_user = 16, table_again = 20, own_chair = 24, own_user = 28;
        static constexpr std::size_t machine_id = 32, machine_id_room = 32;
    };
    explicit LeaveGameBody(const LeaveGameValues& values);
};

// 200110: the own player's values and the table's, 208 bytes.
struct EnterGameValues
{
    std::int32_t user_id { 0 };
    std::uint32_t flags { 0 };
    std::int32_t game_id { 0 };
    std::int32_t room_id { 0 };
    std::int32_t table_no { 0 };
    std::int32_t chair_no { 0 };
    std::string machine_id;
    std::int32_t look_on { 0 };
    std::int32_t score { 0 };
    std::int32_t silver { 0 };
    std::int32_t level_value { 0 };
    std::int32_t quick_catch { 0 };
    std::uint32_t table_options { 0 };
    // The table information's values at offsets 296, 292, 304, 308, 312, 316, in this order.
    std::int32_t table_values[6] {};
};
class EnterGameBody : public FixedRecord<208>
{
public:
    struct At
    {
        static constexpr std::size_t user_id = 0, flags = 4, game_id = 8, room = 12, table = 16, chair = 20;
        static constexpr std::size_t machine_id = 24, machine_id_room = 32;
        static constexpr std::size_t look_on = 56, score = 60, silver = 64, level_value = 68;
        static constexpr std::size_t quick_catch = 72, table_options = 76, table_values = 80;
    };
    EnterGameBody() = default;
    void fill(const EnterGameValues& values);
    std::int32_t user_id() const { return get_i32<At::user_id>(); }
};

// The server's version: the first two values of the version reply, which carries 28 bytes.
struct ServerVersion
{
    static constexpr std::size_t kReplyBytes = 28;
    std::int32_t major { 0 };
    std::int32_t minor { 0 };
};
// nullopt for a reply shorter than its 28 bytes.
std::optional<ServerVersion> ParseVersionReply(std::span<const std::uint8_t> reply);

} // namespace client
