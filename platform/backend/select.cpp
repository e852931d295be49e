#include "platform/backend/select.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/headless.h"
#include "platform/backend/sdl.h"
#include "platform/backend/wayland.h"

namespace qv {

namespace {

// Whether SDL's choice of video driver falls on Wayland: named (the environment's
// SDL_VIDEODRIVER is read as a hint), or, unnamed, when there is no X display (SDL tries
// X11 first).
bool sdlWouldTakeWayland(const char* x11) {
  const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (named && *named) return std::string(named).find("wayland") != std::string::npos;
  return !x11 || !*x11;
}

}  // namespace

std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why, double scale) {
  auto headless = [&](const std::string& reason) -> std::unique_ptr<Backend> {
    if (why) *why = reason;
    return std::make_unique<HeadlessBackend>(Size{1280, 1024}, scale >= 1 ? scale : 1);
  };
  if (forceHeadless) return headless("headless: asked for");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland))
    return headless("headless: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  // WAYLAND_SOCKET is a connection handed over once: a probe would take it from SDL.
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const bool takeWayland = sdlWouldTakeWayland(x11);
  if (takeWayland && !(socket && *socket)) {
    const std::string problem = wayland::probeCompositor();
    if (!problem.empty()) {
      if (!x11 || !*x11) {
        if (why) *why = problem + ", and there is no X display (DISPLAY is not set)";
        return nullptr;
      }
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
      std::fprintf(stderr, "%s; the windows go to the X display %s instead\n", problem.c_str(),
                   x11);
      std::fflush(stderr);
    }
  }
  auto sdl = std::make_unique<SdlBackend>(scale);
  if (!sdl->ok()) {
    // With nothing but a Wayland compositor there, a tour would hide that it failed.
    if (!x11 || !*x11) {
      if (why)
        *why =
            "SDL cannot use the Wayland compositor " + wayland::displayName() + ": " + sdl->error();
      return nullptr;
    }
    return headless("headless: SDL cannot open the display: " + sdl->error());
  }
  if (why) {
    const char* driver = SDL_GetCurrentVideoDriver();
    *why = std::string("sdl: ") + (driver ? driver : "unknown video driver");
  }
  return sdl;
}

}  // namespace qv
