#pragma once
// Whether the end-to-end tests draw on a real X server (xvfb-run gives one) or stay offscreen. The
// sanitizer build draws there too, so that its whole games run with their window checks.

#include <cstdlib>

namespace e2e {

inline bool have_display()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

} // namespace e2e
