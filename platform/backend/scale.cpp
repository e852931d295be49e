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

// SDL gives a window that asks for high density pixels the scale of the output it is on
// (of the densest output, before it is shown): its size in pixels against its size.
double waylandScale() {
  SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 100,
                                       100, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!probe) return 1;
  const int scale = pixelsPerPoint(probe) >= 2 ? 2 : 1;
  SDL_DestroyWindow(probe);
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
  if (!driver) return 1;
  if (std::strcmp(driver, "x11") == 0) return x11Scale();
  if (std::strcmp(driver, "wayland") == 0) return waylandScale();
  return 1;
}

int pixelsPerPoint(SDL_Window* window) {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  // A fractional output scale (1.5) counts as 2: the next whole number of pixels.
  return w > 0 && pw > w ? (pw + w - 1) / w : 1;
}

}  // namespace qv
