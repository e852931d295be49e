/*
 * Turns a BackendChoice and the display variables of the environment into a backend, trying
 * Wayland first, then X11 through SDL, then headless, and filling `why` with one line about the
 * outcome. A named Wayland or X11 that fails yields null. Any falls through to the next backend,
 * and yields null only when a named compositor fails and there is no X display.
 */
#include "platform/backend/select.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/headless.h"
#include "platform/backend/sdl.h"
#include "platform/backend/wayland.h"

namespace qv {

namespace {

// Set and non-empty: an empty DISPLAY counts as no display.
bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

bool parseBackendChoice(const std::string& text, BackendChoice& out) {
  if (text == "wayland")
    out = BackendChoice::Wayland;
  else if (text == "x11")
    out = BackendChoice::X11;
  else if (text == "headless")
    out = BackendChoice::Headless;
  else
    return false;
  return true;
}

std::unique_ptr<Backend> makeBackend(BackendChoice choice, std::string* why, double scale) {
  auto say = [&](const std::string& reason) {
    if (why) *why = reason;
  };
  auto headless = [&](const std::string& reason) -> std::unique_ptr<Backend> {
    say(reason);
    // 0 (the desktop's scale) has no meaning without a display, so any scale below 1 becomes 1;
    // for example, makeBackend(Any) with no display gives a 1280×1024 screen at scale 1.
    return std::make_unique<HeadlessBackend>(Size{1280, 1024}, scale >= 1 ? scale : 1);
  };
  if (choice == BackendChoice::Headless) return headless("headless: asked for");
  const bool x11 = named("DISPLAY");
  // Read only when set, since a null getenv result cannot build a std::string.
  const std::string display = x11 ? std::getenv("DISPLAY") : "";
  const bool wayland = named("WAYLAND_DISPLAY") || named("WAYLAND_SOCKET");

  if (choice == BackendChoice::Wayland || (choice == BackendChoice::Any && wayland)) {
    auto w = std::make_unique<WaylandBackend>(scale);
    if (w->ok()) {
      say("wayland: " + wayland::displayName());
      return w;
    }
    if (choice == BackendChoice::Wayland) {
      say(w->error());
      return nullptr;
    }
    if (!x11) {
      say(w->error() + ", and there is no X display (DISPLAY is not set)");
      return nullptr;
    }
    // Any with a failed compositor and an X display: the failure goes to stderr, since `why` will
    // describe SDL's outcome instead.
    std::fprintf(stderr, "%s; the windows go to the X display %s instead\n", w->error().c_str(),
                 display.c_str());
    std::fflush(stderr);
  }
  if (!x11) {
    if (choice == BackendChoice::X11) {
      say("there is no X display (DISPLAY is not set)");
      return nullptr;
    }
    return headless("headless: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  auto sdl = std::make_unique<SdlBackend>(scale);
  if (!sdl->ok()) {
    if (choice == BackendChoice::X11) {
      say("SDL cannot open the X display " + display + ": " + sdl->error());
      return nullptr;
    }
    return headless("headless: SDL cannot open the display: " + sdl->error());
  }
  say("sdl: x11");
  return sdl;
}

std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why, double scale) {
  return makeBackend(forceHeadless ? BackendChoice::Headless : BackendChoice::Any, why, scale);
}

}  // namespace qv
