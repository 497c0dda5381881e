#pragma once
// Command line of the test game server:
//   --listen HOST:PORT      where to listen (port 0 picks a free one)
//   --keys FILE             the key file whose Game key enciphers the connection (else no cipher)
//   --seed N                dice, walls and bots repeat under one seed
//   --hands N               the server ends after N hands
//   --bots N                chairs 4-N to 3 are bots (default: every chair without a client)
//   --deal FILE             a deal file that fixes the wall, the dice and the first banker
//   --bankers LIST          the banker of each hand in turn, e.g. 0,1,2,3 (default: the rules')
//   --bot-delay MS          a bot's time to think (default 600, 0 acts at once)
//   --deal-wait MS          a bot's first turn of a hand waits this long for the clients' dealing (9000)
//   --client-deal MS        a client's dice and deal take this long: nothing it must do falls due
//                           before (9500)
//   --client-grace MS       the server acts for a client this long after its action was due (2000)
//   --late-tolerance MS     a client's action later than this past its due time is logged late (2000)
//   --discard-seconds N     the clock's time to discard (default 20)
//   --claim-seconds N       the time to claim a discard (default 10)
//   --several-winners P     P percent of the hands, picked under the seed, let every chair that can
//                           win on one discard win, so that a win may wait (210050) for another
//                           (default 0)
//   --silver-stake N        the stake of a silver game (default 1; 0 plays for points alone)
//   --start-silver N        the silver a bot's chair starts with (default 20000)
//   --idle-seconds N        a connection that has not entered the table closes after N idle seconds
//                           (default 60)
//   --partial-seconds N     a connection that leaves its greeting or a frame unfinished, or what it
//                           is sent unread, for N seconds is closed (default 10)

#include "tools/testserver/ClientSession.h"
#include "tools/testserver/GameTable.h"

#include <optional>
#include <string>
#include <vector>

namespace testserver {

struct ServerOptions
{
    std::string host { "127.0.0.1" };
    int port { 0 };
    std::string keys_file;
    std::string deal_file;
    TableOptions table;
    SessionLimits limits;

    // nullopt and a message in `error` when the arguments are wrong.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args, std::string& error);
};

} // namespace testserver
