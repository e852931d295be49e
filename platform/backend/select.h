// The program's choice of backend.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/backend.h"

namespace qv {

// Which backend a program asks for: whichever the environment offers, or one by name.
enum class BackendChoice { Any, Wayland, X11, Headless };

// "wayland", "x11" or "headless"; false (and `out` untouched) for anything else.
bool parseBackendChoice(const std::string& text, BackendChoice& out);

// The backend asked for; `why` says which and why in one line. `scale` (from 1 to 4) is the
// screen pixels for each logical pixel; 0 takes the desktop's for a real window and 1
// headless.
//
// Any: a Wayland compositor whenever WAYLAND_DISPLAY or WAYLAND_SOCKET names one and it
// offers what a window needs (a seat among it), also when DISPLAY is set; else X11 (SDL)
// when DISPLAY is set, with one line on standard error when a compositor was named but
// cannot be used; else headless. A named compositor that cannot be used and no X display:
// null. An X display SDL cannot open: headless, `why` says why.
// Wayland, X11: that backend, or null when it is not there (`why` says why).
std::unique_ptr<Backend> makeBackend(BackendChoice choice, std::string* why = nullptr,
                                     double scale = 0);

// makeBackend with Headless when `forceHeadless`, else Any.
std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why = nullptr,
                                            double scale = 0);

}  // namespace qv
