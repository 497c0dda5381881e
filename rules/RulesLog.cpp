/*
 * Passes log lines and id requests on to the transport utilities.
 */
#include "rules/RulesLog.h"

#include "net/NkbLog.h"
#include "net/NkbUtil.h"

#include <cstdarg>
#include <string>

namespace rules {

void RulesLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    net::Nkb_LogV(format, args);
    va_end(args);
}

int RulesMakeRandomId(char* text, std::size_t size)
{
    // The size test comes first, so text[0] is not read from a zero-length buffer.
    if (size < 31 || text[0] != '\0') {
        return 0;
    }
    std::string id;
    if (!net::Nkb_MakeRandomId(id) || id.size() > 30) {
        return 0;
    }
    // std::string::copy writes no terminator.
    id.copy(text, id.size());
    text[id.size()] = '\0';
    return 1;
}

} // namespace rules
