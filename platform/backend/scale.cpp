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

// SDL gives a window that asks for high density pixels the scale of the output it is on
// (of the densest output, before it is shown): its size in pixels against its size.
int waylandScale() {
  SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 100,
                                       100, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!probe) return 1;
  const int scale = pixelsPerPoint(probe) >= 2 ? 2 : 1;
  SDL_DestroyWindow(probe);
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

int toLogical(int screenPixels, int scale) {
  if (scale <= 1) return screenPixels;
  return screenPixels >= 0 ? screenPixels / scale : -((-screenPixels + scale - 1) / scale);
}

}  // namespace qv
