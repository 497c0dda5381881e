/*
 * Gives typed access to a fixed 320-byte player record without unpacking it. Each getter and
 * setter passes a compile-time offset from At, and for texts also a room in bytes, to the
 * FixedRecord base, so the record itself remains the only storage. Setters change just the bytes
 * of their own fields, which lets unnamed bytes survive a read, a change and a later copy.
 * ParseTableSnapshot fills arrays of these records straight from the lobby's payload.
 */
#pragma once
// PlayerInfo: the 320-byte record of one seated player or onlooker, as the lobby sends it (in the
// table snapshot, an onlooker's arrival and the player-details request). The client reads the
// fields below and carries every other byte unchanged.

#include "client/core/FixedRecord.h"

namespace client {

// Holds no data members of its own, so its layout is that of the base. The offsets describe an
// external format: moving one changes which bytes are read from the lobby's data, not just an
// internal detail.
class PlayerInfo : public FixedRecord<320>
{
public:
    // Byte offsets of the fields.
    struct At
    {
        static constexpr std::size_t user_id = 0; // 0 marks a free onlooker slot
        static constexpr std::size_t flags = 4;   // bit 12: privileged user
        // The user name takes bytes 20 to 51, so the next text starts right at 52.
        static constexpr std::size_t user_name = 20, user_name_room = 32;
        static constexpr std::size_t nick_name = 52, nick_name_room = 20;
        static constexpr std::size_t voice_kind = 68;
        static constexpr std::size_t portrait = 72;
        static constexpr std::size_t silver = 80;
        static constexpr std::size_t level_value = 84;
        // Sixteen bytes from 88 end at 104, exactly where the score begins; a larger room would
        // run into it.
        static constexpr std::size_t level_text = 88, level_text_room = 16;
        static constexpr std::size_t score = 104;
        static constexpr std::size_t experience = 108;
        static constexpr std::size_t disconnections = 112;
        static constexpr std::size_t net_speed = 116;
        // Three consecutive 32-bit counts, written together by set_games.
        static constexpr std::size_t won = 120, lost = 124, drawn = 128;
        static constexpr std::size_t chair = 144; // an onlooker's: the chair looked on at
        static constexpr std::size_t look_on = 148;
        // This flag and the two after it fill bytes 160 to 171 and are written together by
        // set_colour_flags.
        static constexpr std::size_t friend_flag = 160;
        static constexpr std::size_t unwelcome_flag = 164;
        static constexpr std::size_t known_flag = 168;
        // The last field: 192 + 128 = 320, so it reaches the end of the record and cannot grow.
        static constexpr std::size_t looking_on_text = 192, looking_on_text_room = 128;
    };
    // Bit 12 is the value 4096, to be tested against flags().
    static constexpr std::uint32_t kPrivilegedBit = 1u << 12;

    std::int32_t user_id() const { return get_i32<At::user_id>(); }
    // The stored word is read as a signed integer and converted to unsigned, so that bit tests and
    // shifts also behave when the top bit is set.
    std::uint32_t flags() const { return static_cast<std::uint32_t>(get_i32<At::flags>()); }
    std::string user_name() const { return get_text<At::user_name, At::user_name_room>(); }
    std::string nick_name() const { return get_text<At::nick_name, At::nick_name_room>(); }
    std::int32_t voice_kind() const { return get_i32<At::voice_kind>(); }
    std::int32_t portrait() const { return get_i32<At::portrait>(); }
    std::int32_t silver() const { return get_i32<At::silver>(); }
    std::int32_t level_value() const { return get_i32<At::level_value>(); }
    std::string level_text() const { return get_text<At::level_text, At::level_text_room>(); }
    std::int32_t score() const { return get_i32<At::score>(); }
    std::int32_t experience() const { return get_i32<At::experience>(); }
    std::int32_t disconnections() const { return get_i32<At::disconnections>(); }
    std::int32_t net_speed() const { return get_i32<At::net_speed>(); }
    std::int32_t games_won() const { return get_i32<At::won>(); }
    std::int32_t games_lost() const { return get_i32<At::lost>(); }
    std::int32_t games_drawn() const { return get_i32<At::drawn>(); }
    std::int32_t chair() const { return get_i32<At::chair>(); }
    std::int32_t look_on() const { return get_i32<At::look_on>(); }
    std::int32_t friend_flag() const { return get_i32<At::friend_flag>(); }
    std::int32_t unwelcome_flag() const { return get_i32<At::unwelcome_flag>(); }
    std::int32_t known_flag() const { return get_i32<At::known_flag>(); }
    std::string looking_on_text() const { return get_text<At::looking_on_text, At::looking_on_text_room>(); }

    // An id of 0 turns an onlooker slot into a free one.
    void set_user_id(std::int32_t v) { set_i32<At::user_id>(v); }
    // Replaces the whole word. To switch one bit, start from the present value, for example
    // flags() | kPrivilegedBit, or the other bits are lost.
    void set_flags(std::uint32_t v) { set_i32<At::flags>(static_cast<std::int32_t>(v)); }
    void set_user_name(std::string_view v) { set_text<At::user_name, At::user_name_room>(v); }
    void set_nick_name(std::string_view v) { set_text<At::nick_name, At::nick_name_room>(v); }
    void set_voice_kind(std::int32_t v) { set_i32<At::voice_kind>(v); }
    void set_portrait(std::int32_t v) { set_i32<At::portrait>(v); }
    void set_silver(std::int32_t v) { set_i32<At::silver>(v); }
    // The level value and its text change together.
    void set_level(std::int32_t value, std::string_view text)
    {
        set_i32<At::level_value>(value);
        set_text<At::level_text, At::level_text_room>(text);
    }
    void set_score(std::int32_t v) { set_i32<At::score>(v); }
    void set_experience(std::int32_t v) { set_i32<At::experience>(v); }
    void set_disconnections(std::int32_t v) { set_i32<At::disconnections>(v); }
    void set_net_speed(std::int32_t v) { set_i32<At::net_speed>(v); }
    // Overwrites all three counts; a caller that changes one must pass the current values of the
    // other two.
    void set_games(std::int32_t won, std::int32_t lost, std::int32_t drawn)
    {
        set_i32<At::won>(won);
        set_i32<At::lost>(lost);
        set_i32<At::drawn>(drawn);
    }
    void set_chair(std::int32_t v) { set_i32<At::chair>(v); }
    void set_look_on(std::int32_t v) { set_i32<At::look_on>(v); }
    // Sets the three flags in one go, in the order friend, unwelcome, known. All are plain
    // integers, so the compiler does not notice swapped arguments.
    void set_colour_flags(std::int32_t friend_value, std::int32_t unwelcome, std::int32_t known)
    {
        set_i32<At::friend_flag>(friend_value);
        set_i32<At::unwelcome_flag>(unwelcome);
        set_i32<At::known_flag>(known);
    }
    void set_looking_on_text(std::string_view v)
    {
        set_text<At::looking_on_text, At::looking_on_text_room>(v);
    }
};

// Snapshot parsing steps through the payload in strides of one record. A data member or a virtual
// function added to the class would enlarge the object and stop the build here.
static_assert(sizeof(PlayerInfo) == 320);

} // namespace client
