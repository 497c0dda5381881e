/*
 * Turns the command line into a ServerOptions by walking the arguments in name and value pairs.
 * Each value is range-checked by a small parser that writes its target only on success, so an
 * option that is not given keeps its default. The first bad argument ends the parse with a message
 * and no options, which is why half-filled options never reach the caller. A repeated option
 * overrides the earlier one.
 */
#include "tools/testserver/ServerOptions.h"

#include <algorithm>
#include <charconv>

namespace testserver {

namespace {

// The range is inclusive and the whole text must be the number: "5s", " 5" and "+5" all fail.
// Parsing goes into a local value so that out stays untouched on failure.
template <class Number> bool ParseNumber(const std::string& text, Number min, Number max, Number& out)
{
    Number value {};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ParseListen(const std::string& value, ServerOptions& options, std::string& error)
{
    // Splitting at the last colon leaves earlier colons in the host: "::1:8080" gives host "::1"
    // and port 8080.
    std::size_t colon = value.rfind(':');
    if (colon == std::string::npos) {
        error = "--listen wants HOST:PORT";
        return false;
    }
    options.host = value.substr(0, colon);
    if (!ParseNumber(value.substr(colon + 1), 0, 65535, options.port)) {
        error = "bad port in --listen";
        return false;
    }
    return true;
}

// "0,1,2,3": chairs 0 to 3, at most 16 of them.
bool ParseBankers(const std::string& value, std::vector<int>& out)
{
    std::vector<int> chairs;
    std::size_t at = 0;
    // The <= lets an empty last piece be parsed and refused: in "0,1," the position reaches 4, the
    // size, and the empty text there fails. An empty value fails the same way. For "0,1" the
    // position ends at 4, past the size 3, and the loop stops.
    while (at <= value.size()) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        int chair = 0;
        // The size test runs before the push, so a 17th chair fails the whole list.
        if (!ParseNumber(value.substr(at, comma - at), 0, 3, chair) || chairs.size() >= 16)
            return false;
        chairs.push_back(chair);
        at = comma + 1;
    }
    out = std::move(chairs);
    return true;
}

} // namespace

std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    ServerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            error = "unknown argument " + a;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // "--"; the extra step of i keeps it from being read as an option name.
        const std::string& value = args[++i];
        bool ok = true;
        int seconds = 0;
        if (a == "--listen") {
            ok = ParseListen(value, options, error);
        } else if (a == "--keys") {
            options.keys_file = value;
        } else if (a == "--deal") {
            options.deal_file = value;
        } else if (a == "--seed") {
            std::uint64_t seed = 0;
            // Number is spelled out because the literal 0 and UINT64_MAX would deduce different
            // types.
            ok = ParseNumber<std::uint64_t>(value, 0, UINT64_MAX, seed);
            options.table.seed = seed;
        } else if (a == "--hands") {
            ok = ParseNumber(value, 0, 1000000, options.table.hands);
        } else if (a == "--bots") {
            ok = ParseNumber(value, 0, 4, options.table.bots);
        } else if (a == "--bot-delay") {
            ok = ParseNumber(value, 0, 60000, options.table.bot_delay_ms);
        } else if (a == "--deal-wait") {
            ok = ParseNumber(value, 0, 60000, options.table.deal_wait_ms);
        } else if (a == "--client-grace") {
            ok = ParseNumber(value, 0, 600000, options.table.client_grace_ms);
        } else if (a == "--client-deal") {
            ok = ParseNumber(value, 0, 60000, options.table.client_deal_ms);
        } else if (a == "--late-tolerance") {
            ok = ParseNumber(value, 0, 600000, options.table.late_tolerance_ms);
        } else if (a == "--bankers") {
            ok = ParseBankers(value, options.table.bankers);
        } else if (a == "--discard-seconds") {
            ok = ParseNumber(value, 1, 99, options.table.timing.discard_seconds);
        } else if (a == "--claim-seconds") {
            ok = ParseNumber(value, 2, 99, options.table.timing.claim_seconds);
        } else if (a == "--several-winners") {
            ok = ParseNumber(value, 0, 100, options.table.several_winners_percent);
        } else if (a == "--silver-stake") {
            ok = ParseNumber(value, 0, 1000000, options.table.silver_stake);
        } else if (a == "--start-silver") {
            ok = ParseNumber(value, 0, 1000000000, options.table.start_silver);
        } else if (a == "--idle-seconds") {
            ok = ParseNumber(value, 1, 86400, seconds);
            // The cast comes before the multiplication; the largest value, 86400 seconds, gives
            // 86400000 ms and fits 32 bits.
            options.limits.idle_ms = static_cast<std::uint32_t>(seconds) * 1000;
        } else if (a == "--partial-seconds") {
            ok = ParseNumber(value, 1, 3600, seconds);
            options.limits.partial_ms = static_cast<std::uint32_t>(seconds) * 1000;
            // One option drives three limits: an unfinished frame, an unfinished greeting and a
            // stalled write.
            options.limits.greeting_ms = options.limits.partial_ms;
            options.limits.stalled_write_ms = options.limits.partial_ms;
        } else {
            error = "unknown argument " + a;
            return std::nullopt;
        }
        if (!ok) {
            // ParseListen sets its own message, which is kept; the other parsers only return false
            // and get this general one. This relies on the caller passing in an empty error.
            if (error.empty())
                error = "bad value for " + a + ": " + value;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace testserver
