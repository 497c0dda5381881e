/*
 * Builds the request bodies for the game server and interprets what comes back: reply codes become
 * player texts and the version reply becomes two numbers. The bodies start zeroed and have their
 * fields written at compile-time offsets, so bytes without a field go out as zero. Four of them
 * share the head writer; the leave and enter bodies lay out their own first bytes.
 */
#include "client/core/GameRequests.h"

#include "platform/ByteReader.h"

namespace client {

namespace {

// Fills bytes 0 to 15. The template keyword is needed because the type of body depends on Size.
template <std::size_t Size> void put_head(FixedRecord<Size>& body, const RequestHead& head)
{
    body.template set_i32<0>(head.user_id);
    body.template set_i32<4>(head.room_id);
    body.template set_i32<8>(head.table_no);
    body.template set_i32<12>(head.chair_no);
}

} // namespace

const char* ReplyCodeText(int code)
{
    switch (code) {
    case reply_code::kObjectMissing:
        return "对象不存在。";
    case reply_code::kObjectExists:
        return "对象已存在。";
    case reply_code::kFailed:
        return "请求处理失败。";
    case reply_code::kUnsupported:
        return "不支持的请求。";
    case reply_code::kAuthFailed:
        return "用户认证失败。";
    case reply_code::kNotReadyToWatch:
        return "游戏还没有准备好,请稍候再旁观。";
    case reply_code::kNoWatchingPlace:
        return "没有空余的旁观位置。";
    case reply_code::kEnterFailed:
    case reply_code::kEnterFailed2:
        return "进入游戏失败，请重新开始。";
    // The codes the client sets itself, 1030 and 1031, also end here, so callers must expect
    // nullptr for them.
    default:
        return nullptr;
    }
}

int RequestTimeoutSeconds(int request_id)
{
    switch (request_id) {
    case request_id::kEnterGame:
        return 30;
    case request_id::kCheckVersion:
        return 15;
    case request_id::kQueryGameRunning:
        return 5;
    default:
        return 10;
    }
}

HeadBody::HeadBody(const RequestHead& head)
{
    put_head(*this, head);
}

ValueBody::ValueBody(const RequestHead& head, std::int32_t value)
{
    put_head(*this, head);
    set_i32<16>(value);
}

CallBody::CallBody(const RequestHead& head, std::int32_t target_user, std::int32_t target_chair)
{
    put_head(*this, head);
    set_i32<At::target_user>(target_user);
    set_i32<At::target_chair>(target_chair);
}

ChatBody::ChatBody(const RequestHead& head, std::string_view machine_id, std::string_view text)
{
    put_head(*this, head);
    set_text<At::machine_id, At::machine_id_room>(machine_id);
    // The room covers bytes 48 to 109; the 18 bytes behind it stay zero.
    set_text<At::text, At::text_room>(text);
}

LeaveGameBody::LeaveGameBody(const LeaveGameValues& values)
{
    set_i32<At::target_user>(values.target_user);
    set_i32<At::room>(values.room_id);
    set_i32<At::table>(values.table_no);
    set_i32<At::target_chair>(values.target_chair);
    // Tells the two cases apart: user 7 leaving himself gives 0, user 7 asking for user 9 gives 1.
    set_i32<At::other_user>(values.target_user != values.own_user ? 1 : 0);
    // The layout holds the table number twice, at 8 and at 20; both must carry the same value.
    set_i32<At::table_again>(values.table_no);
    set_i32<At::own_chair>(values.own_chair);
    set_i32<At::own_user>(values.own_user);
    set_text<At::machine_id, At::machine_id_room>(values.machine_id);
}

void EnterGameBody::fill(const EnterGameValues& values)
{
    // Unlike the other bodies this one can be filled repeatedly, so the values of an earlier fill
    // are wiped first.
    clear();
    set_i32<At::user_id>(values.user_id);
    set_i32<At::flags>(static_cast<std::int32_t>(values.flags));
    set_i32<At::game_id>(values.game_id);
    set_i32<At::room>(values.room_id);
    set_i32<At::table>(values.table_no);
    set_i32<At::chair>(values.chair_no);
    set_text<At::machine_id, At::machine_id_room>(values.machine_id);
    set_i32<At::look_on>(values.look_on);
    set_i32<At::score>(values.score);
    set_i32<At::silver>(values.silver);
    set_i32<At::level_value>(values.level_value);
    set_i32<At::quick_catch>(values.quick_catch);
    set_i32<At::table_options>(static_cast<std::int32_t>(values.table_options));
    // Offsets are template arguments, so a run-time loop index cannot serve here. The six values
    // take bytes 80 to 103.
    set_i32<At::table_values + 0>(values.table_values[0]);
    set_i32<At::table_values + 4>(values.table_values[1]);
    set_i32<At::table_values + 8>(values.table_values[2]);
    set_i32<At::table_values + 12>(values.table_values[3]);
    set_i32<At::table_values + 16>(values.table_values[4]);
    set_i32<At::table_values + 20>(values.table_values[5]);
}

std::optional<ServerVersion> ParseVersionReply(std::span<const std::uint8_t> reply)
{
    if (reply.size() < ServerVersion::kReplyBytes)
        return std::nullopt;
    // Only bytes 0 to 7 are read, though all 28 must have arrived.
    return ServerVersion { platform::LoadLe32s(reply.data()), platform::LoadLe32s(reply.data() + 4) };
}

} // namespace client
