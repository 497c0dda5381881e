/*
 * Builds a message in one pass over the format; a "%s" without an argument left disappears:
 * "%s-%s" with only "a" gives "a-".
 */
#include "script/MessageText.h"

namespace script {

std::string FillMessage(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto next = args.begin();
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next != args.end())
                out.append(*next++);
            i += 2;
            continue;
        }
        out.push_back(format[i++]);
    }
    return out;
}

} // namespace script
