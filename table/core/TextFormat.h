#pragma once
// printf formatting into a std::string of any length (GBK bytes pass through unchanged), and a
// number's text fitted into a width.

#include <functional>
#include <string>
#include <string_view>

namespace table {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `before` + `number` + `after` when it is at most `room` pixels wide (as `width` measures a GBK
// text); otherwise the number's last digits give way to "…", as few as make it fit, while the
// texts around it stay whole. A number never shows cut through a digit.
std::string FitNumberText(std::string_view before, std::string_view number, std::string_view after, int room,
                          const std::function<int(std::string_view)>& width);

} // namespace table
