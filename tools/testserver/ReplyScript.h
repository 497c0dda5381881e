#pragma once
// What the test server answers and how it misbehaves. By default the version request 201001 gets
// reply code 10 with a 28-byte body whose first two int32 are 2 and 0, the game's requests are
// the table's, and every other request that wants a reply gets code 10 with an empty body.
// Commands (one per line on standard input) change that; a reply rule answers its id in the
// table's place:
//   reply ID CODE [HEX|-] [DELAY_MS]   answer request ID with CODE and the payload, after a delay
//   noreply ID                          never answer request ID
//   default ID                          back to the default answer
//   push ID [HEX]                       send notification ID to every client
//   flood ID SIZE COUNT                 send COUNT notifications of SIZE payload bytes
//   badcrc | wrongserial                the next reply has a bad CRC | the serial of its request + 1
//   late MS                             the next reply comes MS later than it would
//   zerolen | hugelen                   send a frame whose length field is 0 | 0x7fffffff
//   close                               close every client connection
//   record ID                           print each later request ID's body: "body SESSION ID HEX"
//   hold ID                             hold the replies to later requests ID until `release ID`
//   release ID                          send the held replies to ID, in order, and hold no more
//   pause-away                          from now on a hand stops while a client's chair is away,
//                                       until its client is back or `resume`
//   resume                              a stopped hand goes on
//   hold-deal                           the next hand is not dealt, once every chair is ready,
//                                       until `release-deal`
//   release-deal                        the held hand is dealt, and hands are held no more

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testserver {

struct ReplyRule
{
    bool answer { true };
    std::int32_t code { 10 };
    std::vector<std::uint8_t> payload;
    int delay_ms { 0 };
};

enum class CommandKind
{
    Reply,
    NoReply,
    Default,
    Push,
    Flood,
    BadCrc,
    WrongSerial,
    Late,
    ZeroLength,
    HugeLength,
    Close,
    Record,
    Hold,
    Release,
    PauseAway,
    Resume,
    HoldDeal,
    ReleaseDeal
};

struct Command
{
    CommandKind kind { CommandKind::Reply };
    std::int32_t id { 0 };
    ReplyRule rule;
    std::vector<std::uint8_t> payload;
    int size { 0 };
    int count { 0 };
    int ms { 0 };
};

// One line to a command; nullopt (and `error`) for a line it cannot read.
std::optional<Command> ParseCommand(const std::string& line, std::string& error);

class ReplyScript
{
public:
    static constexpr std::int32_t kVersionRequest = 201001;
    static constexpr std::int32_t kReplyOk = 10;

    // The answer to request `id`.
    ReplyRule RuleFor(std::int32_t id) const;
    // Whether a command set the answer to request `id` (it then answers in the game's place).
    bool HasRule(std::int32_t id) const { return m_rules.count(id) != 0; }
    void SetRule(std::int32_t id, ReplyRule rule) { m_rules[id] = std::move(rule); }
    void ResetRule(std::int32_t id) { m_rules.erase(id); }

    // Requests whose bodies are printed.
    void Record(std::int32_t id) { m_recorded.push_back(id); }
    bool Recorded(std::int32_t id) const;

    // One-shot faults of the next reply.
    bool bad_crc_next { false };
    bool wrong_serial_next { false };
    int late_next_ms { 0 };

private:
    std::map<std::int32_t, ReplyRule> m_rules;
    std::vector<std::int32_t> m_recorded;
};

} // namespace testserver
