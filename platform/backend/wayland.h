// What the SDL backend needs from Wayland beyond SDL: a look at the compositor before SDL
// is let near it, a way to show a window's pixels without a GL stack, and the news that
// the compositor is gone. libwayland-client's own types stay in wayland.cpp.
//
// SDL's Wayland driver has no software window surface: with framebuffer acceleration off
// (no GL) SDL_GetWindowSurface answers NULL there. A window's pixels go instead into
// shared-memory buffers of our own (wl_shm), attached to the window's wl_surface.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"

struct SDL_Window;
struct wl_display;
struct wl_surface;

namespace qv::wayland {

// What a connection of our own finds at the compositor SDL would connect to (the one
// WAYLAND_DISPLAY names, else "wayland-0"): empty when it offers what a window of ours
// needs (a compositor, shared memory, xdg-shell and a seat), otherwise why not, in words
// ("cannot connect to the Wayland compositor wayland-1: No such file or directory", "the
// Wayland compositor wayland-1 offers no seat (no keyboard or pointer)").
// SDL 2.26 crashes while starting on a compositor without a seat: ask this first.
std::string probeCompositor();

// The compositor's name as a client finds it: WAYLAND_DISPLAY, else "wayland-0".
std::string displayName();

// True when the window lives on a Wayland compositor (SDL's wayland video driver).
bool isWayland(SDL_Window* w);

// True once the connection SDL holds to the compositor has failed (the compositor ended,
// or ended the connection after a protocol error). `why` then says how, in words.
bool connectionLost(SDL_Window* anyWindow, std::string* why = nullptr);

// Shows a window's pixels: copies the changed rectangles of a back buffer into a free
// shared-memory buffer of the window's size in pixels, attaches it to the window's
// surface and commits. Each window has one, with its own binding of wl_shm on an event
// queue of our own, so that SDL's dispatching never meets our objects.
class Presenter {
 public:
  // Binds what presenting needs for `window`; ok() is false (error() says why) when the
  // window has no Wayland surface or the compositor offers no shared memory.
  explicit Presenter(SDL_Window* window);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Shows `rects` (the back buffer's pixels, y down) of `backBuffer`. A new buffer (at the
  // start, after a change of the window's size in pixels) gets the whole picture. False
  // (error() says why) when no buffer can be had.
  bool present(cairo_surface_t* backBuffer, const std::vector<DeviceRect>& rects);
  // Commits the surface as it is (the buffer stays): state others set on it since, such
  // as libdecor's decorations, which wait for it, takes effect. Nothing before a first
  // present.
  void commit();
  // Buffers made so far, and those the compositor still holds (for tests and the note).
  int buffersMade() const { return made_; }
  int buffersHeld() const;

 private:
  struct Buffer;
  struct Shm;
  // A buffer the compositor does not hold, of `w` x `h` pixels; null when none can be had.
  Buffer* freeBuffer(int w, int h);
  bool makeBuffer(int w, int h);

  bool ok_ = false;
  std::string error_;
  SDL_Window* window_ = nullptr;
  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  std::unique_ptr<Shm> shm_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  int made_ = 0;
};

}  // namespace qv::wayland
