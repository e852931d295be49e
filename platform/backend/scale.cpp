#include "platform/backend/scale.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/draw/snap.h"

namespace qv {

namespace {

// Desktops set Xft.dpi to 96 times their scale.
constexpr double kDpiOfScale1 = 96;

double x11Scale() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  // The property as the server had it when the connection was made.
  const char* resources = XResourceManagerString(display);
  const double scale = resources ? scaleFromXResources(resources) : 1;
  XCloseDisplay(display);
  return scale;
}

}  // namespace

double scaleFromXResources(const std::string& resources) {
  std::istringstream lines(resources);
  std::string line;
  double scale = 1;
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
    if (end == value.c_str() || !std::isfinite(dpi) || dpi <= 0) continue;
    // The last setting of a name wins, as in the resource database.
    scale = normalScale(dpi / kDpiOfScale1);
  }
  return scale;
}

double desktopScale() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0 ? x11Scale() : 1;
}

}  // namespace qv
