// How many screen pixels the windows take for each logical pixel: 1, or 2 on a screen of
// double density. The command line can say (--scale); otherwise the desktop does.
#pragma once

#include <string>

struct SDL_Window;

namespace qv {

// The desktop's scale, read once SDL's video subsystem runs: on X11 from the Xft.dpi
// resource, on Wayland from the output's scale as SDL reports it for a
// window; 1 on any other system or when nothing says.
int desktopScale();

// The scale the X resources text (the root window's RESOURCE_MANAGER property, one
// "name:\tvalue" a line) asks for: 2 when Xft.dpi is 144 or more, else 1.
int scaleFromXResources(const std::string& resources);

// How many of its pixels an SDL window has for each unit of SDL's window coordinates: 1,
// or the output's scale where SDL counts in points (Wayland, for a window that asked for
// high density pixels).
int pixelsPerPoint(SDL_Window* window);

// A position in screen pixels as the logical pixel it lies in: rounds towards minus
// infinity, so that a position left of or above the window stays outside it.
int toLogical(int screenPixels, int scale);

}  // namespace qv
