// How many screen pixels the windows take for each logical pixel: 1, or 2 on a screen of
// double density. The command line can say (--scale); otherwise the desktop does.
#pragma once

#include <string>

namespace qv {

// The X11 desktop's scale, read once SDL's video subsystem runs, from the Xft.dpi resource;
// 1 when nothing says. (The Wayland backend reads its outputs' scale itself.)
int desktopScale();

// The scale the X resources text (the root window's RESOURCE_MANAGER property, one
// "name:\tvalue" a line) asks for: 2 when Xft.dpi is 144 or more, else 1.
int scaleFromXResources(const std::string& resources);

// A position in screen pixels as the logical pixel it lies in: rounds towards minus
// infinity, so that a position left of or above the window stays outside it.
int toLogical(int screenPixels, int scale);

}  // namespace qv
