#include "platform/backend/select.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/backend/headless.h"
#include "platform/backend/sdl.h"

namespace qv {

std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why, int scale) {
  auto headless = [&](const std::string& reason) -> std::unique_ptr<Backend> {
    if (why) *why = reason;
    return std::make_unique<HeadlessBackend>(Size{1280, 1024}, scale == 2 ? 2 : 1);
  };
  if (forceHeadless) return headless("headless: asked for");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland))
    return headless("headless: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  auto sdl = std::make_unique<SdlBackend>(scale);
  if (!sdl->ok()) return headless("headless: SDL cannot open the display: " + sdl->error());
  if (why) {
    const char* driver = SDL_GetCurrentVideoDriver();
    *why = std::string("sdl: ") + (driver ? driver : "unknown video driver");
  }
  return sdl;
}

}  // namespace qv
