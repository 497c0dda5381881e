// quli-testlobby --client <program> [--user N] [--table N] [--chair N] [--look-on 0|1]
//                [--seats N] [--onlookers N] [--port N] [--options WORD] [--empty-chair N]
//                [--bot-seats 0|1] [--web HOST[:PORT]] [--player USER@CHAIR]...
//                [--onlooker USER[@CHAIR]]... [--guests-on-command 0|1]
// With --bot-seats 1 the other seats hold the test game server's bots, under the user ids the
// server gives them (90001 + chair) and with the silver they start with, so that the client knows
// them as the players they are. --web names the table's web site (its advert pages and notices;
// default 127.0.0.1). --player and --onlooker start one more client each, for another player in a
// chair of its own or an onlooker of a chair (the own chair when none is named), at the same
// table: every client gets the same table data and so knows every user at it. They start once the
// own client has its window, or with --guests-on-command 1 at the command "guests".
// The keys come from the key file (QULI_KEYS or keys.ini beside this program). Commands on
// standard input, one a line: "onlooker <user>", "left <user> <chair>", "details <user>",
// "guests", "vanish", "quit", and the game server's settlement lines "result ..." and "silver ..." as it
// prints them (TableLedger.h). When standard input ends, the lobby stays until its clients have
// ended; "quit" ends it (and the clients still running) at once. Events go to standard output
// (see TestLobby.h). README.md describes it all.
#include "tools/testlobby/TestLobby.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

// "USER" or "USER@CHAIR"; nullopt when it is neither (or when a chair is required and missing).
std::optional<testlobby::Guest> parse_guest(const std::string& text, int default_chair, int look_on)
{
    testlobby::Guest guest;
    guest.look_on = look_on;
    guest.chair = default_chair;
    const auto at = text.find('@');
    char* end = nullptr;
    const long user = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || (at == std::string::npos ? *end != '\0' : end != text.c_str() + at))
        return std::nullopt;
    if (at == std::string::npos && !look_on)
        return std::nullopt; // a player needs a chair of its own
    if (at != std::string::npos) {
        const char* chair_text = text.c_str() + at + 1;
        const long chair = std::strtol(chair_text, &end, 10);
        if (end == chair_text || *end != '\0' || chair < 0 || chair > 7)
            return std::nullopt;
        guest.chair = static_cast<int>(chair);
    }
    if (user <= 0 || user > 0x7FFFFFFF)
        return std::nullopt;
    guest.user_id = static_cast<int>(user);
    return guest;
}

void usage()
{
    std::cerr
        << "usage: quli-testlobby --client <program> [--user N] [--table N] [--chair N] [--look-on 0|1] "
           "[--seats 1-8] [--onlookers 0-63] [--port N] [--options WORD] [--empty-chair N] "
           "[--bot-seats 0|1] [--web HOST[:PORT] (at most 63 characters)] [--player USER@CHAIR]... "
           "[--onlooker USER[@CHAIR]]... [--guests-on-command 0|1]\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    testlobby::Table table;
    std::string client_program;
    std::vector<std::pair<std::string, int>> guests; // text, look-on
    bool guests_on_command = false;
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
        else if (option == "--player")
            guests.emplace_back(value, 0);
        else if (option == "--onlooker")
            guests.emplace_back(value, 1);
        else if (option == "--guests-on-command")
            guests_on_command = std::atoi(value) != 0;
        else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    for (const auto& [text, look_on] : guests) {
        const auto guest = parse_guest(text, table.chair_no, look_on);
        if (!guest) {
            std::cerr << (look_on ? "--onlooker wants USER or USER@CHAIR" : "--player wants USER@CHAIR")
                      << ", not " << text << "\n";
            return 2;
        }
        table.guests.push_back(*guest);
    }
    if (client_program.empty() || table.seats < 1 || table.seats > 8 || table.onlookers < 0 ||
        table.onlookers > 63 || table.guests.size() > 8 || table.web_host.empty() ||
        table.web_host.size() > 63) {
        usage();
        return 2;
    }
    if (const std::string problem = testlobby::TableProblem(table); !problem.empty()) {
        std::cerr << problem << "\n";
        usage();
        return 2;
    }
    auto keys = platform::KeyFile::load_default();
    if (!keys.ok()) {
        std::cerr << keys.error << "\n";
        return 1;
    }
    testlobby::TestLobby lobby(table, keys.keys->lobby, stdout);
    if (!lobby.open()) {
        std::cerr << "the lobby endpoint did not open\n";
        return 1;
    }
    if (!lobby.spawn_client(client_program, guests_on_command))
        return 1;
    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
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
        else if (command == "result" || command == "silver")
            lobby.learn(line);
        else if (command == "guests" && guests_on_command) {
            lobby.spawn_guests(client_program);
            guests_on_command = false; // once
        } else if (command == "vanish")
            lobby.vanish();
        else if (command == "quit")
            quit = true;
    }
    if (!quit) {
        // Nobody gives commands any more; the table goes on until its clients end.
        lobby.say("input closed");
        lobby.wait_for_clients();
        return 0;
    }
    // Stay until the own client has gone, so its last words are seen.
    for (int i = 0; i < 100 && lobby.client_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
