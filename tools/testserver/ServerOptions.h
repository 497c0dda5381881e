#pragma once
// Command line of the test game server: --listen HOST:PORT (port 0 picks a free one) and
// --keys FILE (the key file whose Game key enciphers the connection; without it, no cipher).

#include <optional>
#include <string>
#include <vector>

namespace testserver {

struct ServerOptions
{
    std::string host { "127.0.0.1" };
    int port { 0 };
    std::string keys_file;

    // nullopt and a message in `error` when the arguments are wrong.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args, std::string& error);
};

} // namespace testserver
