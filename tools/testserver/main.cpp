// quli-testserver: a loopback game server for tests and local play.
//   quli-testserver --listen 127.0.0.1:0 [--keys FILE] [--seed N] [--hands N] [--bots N] [--deal FILE] ...
// (every option in ServerOptions.h). The first line printed is "listening HOST:PORT"; commands
// are read from standard input (see ReplyScript.h), events are printed one per line.

#include "net/NkbLog.h"
#include "tools/testserver/GameServer.h"
#include "tools/testserver/ServerOptions.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = testserver::ServerOptions::Parse(args, error);
    if (!options) {
        std::fprintf(stderr,
                     "quli-testserver: %s\nusage: quli-testserver --listen HOST:PORT [--keys FILE] [--seed "
                     "N] [--hands N] "
                     "[--bots N] [--deal FILE] [--bankers LIST] [--bot-delay MS] [--deal-wait MS] [--client-deal MS] "
                     "[--client-grace MS] [--late-tolerance MS] [--discard-seconds N] [--claim-seconds N] "
                     "[--several-winners P] [--silver-stake N] [--start-silver N] "
                     "[--idle-seconds N] [--partial-seconds N]\n",
                     error.c_str());
        return 2;
    }
    net::Nkb_LogInit("TestServer", 0x8); // entries formatted, not written
    testserver::GameServer server(*options);
    if (!server.Start(error)) {
        std::fprintf(stderr, "quli-testserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening %s\n", server.ListenAddress().c_str());
    std::fflush(stdout);
    server.Run();
    return 0;
}
