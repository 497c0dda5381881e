#pragma once
// Whether the end-to-end tests draw on a real X server (xvfb-run gives one) or stay offscreen.

#include <cstdlib>

namespace e2e {

inline bool have_display()
{
#ifdef QULI_SANITIZE
    // The X keyboard library trips the sanitizer's string checks: sanitizer runs stay offscreen.
    return false;
#else
    const char* display = std::getenv("DISPLAY");
    return display && *display;
#endif
}

} // namespace e2e
