#include "tools/testserver/ServerOptions.h"

#include <cstdlib>

namespace testserver {

std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    ServerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--listen" || a == "--keys") && i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        if (a == "--listen") {
            const std::string& value = args[++i];
            std::size_t colon = value.rfind(':');
            if (colon == std::string::npos) {
                error = "--listen wants HOST:PORT";
                return std::nullopt;
            }
            options.host = value.substr(0, colon);
            char* end = nullptr;
            long port = std::strtol(value.c_str() + colon + 1, &end, 10);
            if (*end != '\0' || port < 0 || port > 65535 || colon + 1 == value.size()) {
                error = "bad port in --listen";
                return std::nullopt;
            }
            options.port = static_cast<int>(port);
        } else if (a == "--keys") {
            options.keys_file = args[++i];
        } else {
            error = "unknown argument " + a;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace testserver
