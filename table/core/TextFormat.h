#pragma once
// printf formatting into a std::string of any length (GBK bytes pass through unchanged).

#include <string>

namespace table {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace table
