// The program's choice of backend.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/backend.h"

namespace qv {

// A headless backend when there is no display (or `forceHeadless`), else SDL; `why` says
// which and why in one line. `scale` (from 1 to 4) is the screen pixels for each logical
// pixel; 0 takes the desktop's for a real window and 1 headless.
//
// Where SDL would take Wayland (asked for by SDL_VIDEODRIVER, or no X display), the
// compositor is looked at first on a connection of our own: SDL crashes on one without a
// seat. A compositor that cannot be reached or lacks what a window needs gives X11 when
// DISPLAY is set (one line on standard error says so); otherwise there is no backend: null,
// and `why` says why in one line.
std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why = nullptr,
                                            double scale = 0);

}  // namespace qv
