// The Wayland backend: a native Wayland client of our own on libwayland-client, with no SDL
// and no GL. Top-level windows are xdg toplevels made through libdecor (server-side
// decorations where the compositor offers them, libdecor's plugin draws them otherwise); a
// box is the xdg child of its owner. Pixels go to the compositor in shared-memory buffers,
// damaged by the changed rectangles and paced by frame callbacks; keys go through
// xkbcommon with the compositor's keymap, and key repeat is a timer of our own.
//
// The connection's protocol objects and their listeners live in wayland_internal.h; this
// header is what the program and tests see.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace qv {

namespace wayland {
struct Connection;

// The compositor's name as a client finds it: WAYLAND_DISPLAY, else "wayland-0"; a
// connection handed over in WAYLAND_SOCKET is named so.
std::string displayName();
}  // namespace wayland

class WaylandBackend : public Backend {
 public:
  // Connects to the compositor (WAYLAND_SOCKET, else WAYLAND_DISPLAY, else "wayland-0") and
  // binds what a window needs. ok() is false when the compositor cannot be reached or lacks
  // what a window of ours needs (a compositor, shared memory, xdg-shell, a seat); error()
  // then says why in words ("the Wayland compositor wayland-1 offers no seat (no keyboard or
  // pointer)"). `scale` (from 1 to 4) is the buffer pixels for each logical pixel; 0 takes
  // the compositor's and follows it: its preferred scale for each window (fractional scale,
  // shown through a viewport), else the integer scale of the outputs the window is on.
  explicit WaylandBackend(double scale = 0);
  ~WaylandBackend() override;
  WaylandBackend(const WaylandBackend&) = delete;
  WaylandBackend& operator=(const WaylandBackend&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  std::string name() const override { return "wayland"; }
  bool headless() const override { return false; }
  double scale() const override;
  bool openWindow(Window& top, const std::string& title, DeviceRect screenRect) override;
  std::string openError() const override { return openError_; }
  void closeWindow(Window& top) override;
  void setTitle(Window& top, const std::string& title) override;
  void showWindow(Window& top, bool show) override;
  void raiseWindow(Window& top) override;
  void setCloseCommand(Window& top, bool offered) override;
  void setModalFor(Window& box, Window& owner) override;
  void present(Window& top, cairo_surface_t* backBuffer,
               const std::vector<DeviceRect>& dirty) override;
  bool pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) override;
  bool captureMouse(Window& top, bool capture) override;
  bool reportsLeave() const override { return true; }
  Size screenSize() const override;
  void resizeWindow(Window& top, Size size) override;
  // Pictures whose pixels, once the window is at rest, share the pages of the buffer the
  // compositor shows.
  cairo_surface_t* newBackBuffer(int width, int height, double scale) override;

  // For tests and the note: the names of the outputs the window is on (wl_output's name,
  // else "output N"), the compositor's preferred scale for it in 120ths (0: none said), and
  // the frames it committed with a buffer so far.
  std::vector<std::string> outputsOf(const Window& top) const;
  int preferredScaleOf(const Window& top) const;
  int framesShown(const Window& top) const;
  // True when a frame for the window would go to the compositor at once: it is shown and
  // configured, and the compositor has answered the last frame's callback (benchmarks).
  bool readyToShow(const Window& top) const;
  // Windows are at rest once no frame was shown for `after` (a second unless changed);
  // with `sharePixels` off, a picture keeps pages of its own at rest (tests compare both).
  void atRest(std::chrono::milliseconds after, bool sharePixels = true);
  // True once the connection failed (the compositor ended, or ended it after a protocol
  // error); the line that says so was written then.
  bool lost() const;

 private:
  std::unique_ptr<wayland::Connection> c_;
  bool ok_ = false;
  std::string error_;
  std::string openError_;
};

}  // namespace qv
