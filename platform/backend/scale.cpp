#include "platform/backend/scale.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qv {

namespace {

// Desktops set Xft.dpi to 96 times their scale; 144 (1.5) and more is shown at 2.
constexpr double kDoubleDpi = 144;

int x11Scale() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  // The property as the server had it when the connection was made.
  const char* resources = XResourceManagerString(display);
  const int scale = resources ? scaleFromXResources(resources) : 1;
  XCloseDisplay(display);
  return scale;
}

}  // namespace

int scaleFromXResources(const std::string& resources) {
  std::istringstream lines(resources);
  std::string line;
  int scale = 1;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name != "Xft.dpi") continue;
    const std::string value = line.substr(colon + 1);
    char* end = nullptr;
    const double dpi = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || !std::isfinite(dpi)) continue;
    // The last setting of a name wins, as in the resource database.
    scale = dpi >= kDoubleDpi ? 2 : 1;
  }
  return scale;
}

int desktopScale() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0 ? x11Scale() : 1;
}

int toLogical(int screenPixels, int scale) {
  if (scale <= 1) return screenPixels;
  return screenPixels >= 0 ? screenPixels / scale : -((-screenPixels + scale - 1) / scale);
}

}  // namespace qv
