#pragma once
// Fills the interpreter's message texts: each "%s" of the format, in order, takes the next
// argument as it stands, so an argument that holds a "%" is never read as a format.

#include <initializer_list>
#include <string>
#include <string_view>

namespace script {

std::string FillMessage(std::string_view format, std::initializer_list<std::string_view> args);

} // namespace script
