// How many screen pixels the windows take for each logical pixel, from 1 to 4 (snap.h
// keeps the rule between the two). The command line can say (--scale); otherwise the
// desktop does.
#pragma once

#include <string>

struct SDL_Window;

namespace qv {

// The desktop's scale, read once SDL's video subsystem runs: on X11 from the Xft.dpi
// resource, on Wayland from the output's scale as SDL reports it for a window; 1 on any
// other system or when nothing says.
double desktopScale();

// The scale the X resources text (the root window's RESOURCE_MANAGER property, one
// "name:\tvalue" a line) asks for: Xft.dpi / 96 (120 is 1.25, 144 is 1.5, 192 is 2),
// normalScale'd; 1 without a usable Xft.dpi. The last setting of it wins.
double scaleFromXResources(const std::string& resources);

// How many of its pixels an SDL window has for each unit of SDL's window coordinates: 1,
// or the output's scale where SDL counts in points (Wayland, for a window that asked for
// high density pixels).
int pixelsPerPoint(SDL_Window* window);

}  // namespace qv
