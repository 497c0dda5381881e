/*
 * Turns one line of script text into a typed command, and answers lookups about which reply rule
 * or recording applies to a message id. ParseCommand splits the line on whitespace, picks a branch
 * by the first word and checks the arguments with the two number parsers before it fills the
 * command. Parsing touches no ReplyScript state. The two lookups read the script's members and
 * change nothing.
 */
#include "tools/testserver/ReplyScript.h"

#include <cstdlib>
#include <sstream>

namespace testserver {

namespace {

// Succeeds only when strtol consumes the whole word, so "12x" and "0x10" fail while "-5" passes.
// The result may be written even on failure, so use it only after true.
bool ParseInt(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// Reads two digits per byte: "0aff" gives 10, then 255. A lone "-" stands for an empty payload,
// which lets a delay follow without any bytes. After a failure the output can still hold the bytes
// before the bad pair.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (text == "-")
        return true;
    if (text.size() % 2)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string pair = text.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

} // namespace

std::optional<Command> ParseCommand(const std::string& line, std::string& error)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    Command c;
    long a = 0, b = 0, d = 0;
    const std::string& verb = words[0];
    // The count includes the verb, so need(3) means two arguments. Callers test it first in the ||
    // chain, which keeps the later words[] reads in range.
    auto need = [&](std::size_t n) {
        if (words.size() < n)
            error = verb + ": too few arguments";
        return words.size() >= n;
    };
    // Keeps an error that is already set, so the "too few arguments" text from need wins over the
    // usage text.
    auto fail = [&](const std::string& message) {
        if (error.empty())
            error = message;
        return std::optional<Command>();
    };
    if (verb == "reply") {
        if (!need(3) || !ParseInt(words[1], a) || !ParseInt(words[2], b))
            return fail("reply ID CODE [HEX] [DELAY]");
        c.kind = CommandKind::Reply;
        c.id = static_cast<std::int32_t>(a);
        c.rule.code = static_cast<std::int32_t>(b);
        if (words.size() > 3 && !ParseHex(words[3], c.rule.payload))
            return fail("bad hex payload");
        // With no fifth word d is still 0, so the reply has no delay.
        if (words.size() > 4 && (!ParseInt(words[4], d) || d < 0))
            return fail("bad delay");
        c.rule.delay_ms = static_cast<int>(d);
    } else if (verb == "noreply" || verb == "default") {
        if (!need(2) || !ParseInt(words[1], a))
            return fail(verb + " ID");
        c.kind = verb == "noreply" ? CommandKind::NoReply : CommandKind::Default;
        c.id = static_cast<std::int32_t>(a);
    } else if (verb == "push") {
        if (!need(2) || !ParseInt(words[1], a))
            return fail("push ID [HEX]");
        c.kind = CommandKind::Push;
        c.id = static_cast<std::int32_t>(a);
        if (words.size() > 2 && !ParseHex(words[2], c.payload))
            return fail("bad hex payload");
    } else if (verb == "flood") {
        // SIZE may run from 0 to 1048576 inclusive; COUNT only has to be non-negative.
        if (!need(4) || !ParseInt(words[1], a) || !ParseInt(words[2], b) || !ParseInt(words[3], d) || b < 0 ||
            b > 1 << 20 || d < 0)
            return fail("flood ID SIZE COUNT");
        c.kind = CommandKind::Flood;
        c.id = static_cast<std::int32_t>(a);
        c.size = static_cast<int>(b);
        c.count = static_cast<int>(d);
    } else if (verb == "late") {
        if (!need(2) || !ParseInt(words[1], a) || a < 0)
            return fail("late MS");
        c.kind = CommandKind::Late;
        c.ms = static_cast<int>(a);
    } else if (verb == "badcrc") {
        c.kind = CommandKind::BadCrc;
    } else if (verb == "wrongserial") {
        c.kind = CommandKind::WrongSerial;
    } else if (verb == "zerolen") {
        c.kind = CommandKind::ZeroLength;
    } else if (verb == "hugelen") {
        c.kind = CommandKind::HugeLength;
    } else if (verb == "close") {
        c.kind = CommandKind::Close;
    } else if (verb == "record" || verb == "hold" || verb == "release") {
        if (!need(2) || !ParseInt(words[1], a))
            return fail(verb + " ID");
        c.kind = verb == "record" ? CommandKind::Record
                 : verb == "hold" ? CommandKind::Hold
                                  : CommandKind::Release;
        c.id = static_cast<std::int32_t>(a);
    } else if (verb == "pause-away") {
        c.kind = CommandKind::PauseAway;
    } else if (verb == "resume") {
        c.kind = CommandKind::Resume;
    } else if (verb == "hold-deal") {
        c.kind = CommandKind::HoldDeal;
    } else if (verb == "release-deal") {
        c.kind = CommandKind::ReleaseDeal;
    } else {
        error = "unknown command " + verb;
        return std::nullopt;
    }
    // Words beyond those a verb reads are ignored, so "close now" parses as close.
    return c;
}

bool ReplyScript::Recorded(std::int32_t id) const
{
    for (std::int32_t recorded : m_recorded)
        if (recorded == id)
            return true;
    return false;
}

// A stored rule wins, even for the version request; the built-in version payload applies only when
// that id has no rule. The caller gets its own copy.
ReplyRule ReplyScript::RuleFor(std::int32_t id) const
{
    auto it = m_rules.find(id);
    if (it != m_rules.end())
        return it->second;
    ReplyRule rule;
    if (id == kVersionRequest) {
        // Version 2.0: major 2, minor 0, then zeros to 28 bytes.
        rule.payload.assign(28, 0);
        rule.payload[0] = 2;
    }
    return rule;
}

} // namespace testserver
