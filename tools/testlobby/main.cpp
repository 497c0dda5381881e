// quli-testlobby --client <program> [--user N] [--table N] [--chair N] [--look-on 0|1]
//                [--seats N] [--onlookers N] [--port N] [--options WORD] [--empty-chair N]
//                [--bot-seats 0|1] [--web HOST[:PORT]]
// With --bot-seats 1 the other seats hold the test game server's bots, under the user ids the
// server gives them (90001 + chair) and with the silver they start with, so that the client knows
// them as the players they are. --web names the table's web site (its advert pages and notices;
// default 127.0.0.1).
// The keys come from the key file (QULI_KEYS or keys.ini beside this program). Commands on
// standard input, one a line: "onlooker <user>", "left <user> <chair>", "details <user>",
// "vanish", "quit". Events go to standard output (see TestLobby.h).
#include "tools/testlobby/TestLobby.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    testlobby::Table table;
    std::string client_program;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--client")
            client_program = value;
        else if (option == "--user")
            table.user_id = std::atoi(value);
        else if (option == "--table")
            table.table_no = std::atoi(value);
        else if (option == "--chair")
            table.chair_no = std::atoi(value);
        else if (option == "--look-on")
            table.look_on = std::atoi(value);
        else if (option == "--seats")
            table.seats = std::atoi(value);
        else if (option == "--onlookers")
            table.onlookers = std::atoi(value);
        else if (option == "--port")
            table.port = std::atoi(value);
        else if (option == "--options")
            table.options = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0));
        else if (option == "--empty-chair")
            table.empty_chair = std::atoi(value);
        else if (option == "--bot-seats")
            table.bot_seats = std::atoi(value) != 0;
        else if (option == "--web")
            table.web_host = value;
        else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    if (client_program.empty() || table.seats < 1 || table.seats > 8 || table.onlookers < 0 ||
        table.onlookers > 63 || table.chair_no < 0 || table.chair_no >= table.seats ||
        table.web_host.empty() || table.web_host.size() > 63) {
        std::cerr
            << "usage: quli-testlobby --client <program> [--user N] [--table N] [--chair N] [--look-on 0|1] "
               "[--seats 1-8] [--onlookers 0-63] [--port N] [--options WORD] [--empty-chair N] "
               "[--bot-seats 0|1] [--web HOST[:PORT] (at most 63 characters)]\n";
        return 2;
    }
    auto keys = platform::KeyFile::load_default();
    if (!keys.ok()) {
        std::cerr << keys.error << "\n";
        return 1;
    }
    testlobby::TestLobby lobby(table, keys.keys->lobby, stdout);
    if (!lobby.open() || !lobby.spawn_client(client_program))
        return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        int a = 0, b = 0;
        words >> command >> a >> b;
        if (command == "onlooker")
            lobby.send_onlooker(a);
        else if (command == "left")
            lobby.send_player_left(a, b);
        else if (command == "details")
            lobby.send_details(a);
        else if (command == "vanish")
            lobby.vanish();
        else if (command == "quit")
            break;
    }
    // Stay until the client has gone, so its last words are seen.
    for (int i = 0; i < 100 && lobby.client_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
