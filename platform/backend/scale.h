// How many screen pixels the windows take for each logical pixel, from 1 to 4 (snap.h
// keeps the rule between the two). The command line can say (--scale); otherwise the
// desktop does.
#pragma once

#include <string>

namespace qv {

// The X11 desktop's scale, read once SDL's video subsystem runs, from the Xft.dpi resource;
// 1 when nothing says. (The Wayland backend reads its compositor's scale itself.)
double desktopScale();

// The scale the X resources text (the root window's RESOURCE_MANAGER property, one
// "name:\tvalue" a line) asks for: Xft.dpi / 96 (120 is 1.25, 144 is 1.5, 192 is 2),
// normalScale'd; 1 without a usable Xft.dpi. The last setting of it wins.
double scaleFromXResources(const std::string& resources);

}  // namespace qv
