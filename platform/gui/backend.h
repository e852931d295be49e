// A backend shows top-level windows and delivers input. Two exist: headless (offscreen,
// synthetic input, for tests and runs without a display) and SDL (a real window).
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"

namespace qv {

class Window;

// Input as a backend reports it, in the top-level window's device coordinates: logical
// pixels, y down. A backend whose screen has more pixels than that (scale 2) divides its
// own positions back (platform/backend/scale.h).
struct InputEvent {
  // Leave: the pointer left the window's client area; x and y lie outside it.
  // KeyUp: a key was let go. Moved: the window system moved the window; x and y are its
  // client area's top-left corner on the screen (logical pixels, y down). Gone: the native
  // window was destroyed without the program asking (by another client).
  enum class Kind {
    Motion,
    ButtonDown,
    ButtonUp,
    Close,
    FocusLost,
    FocusGained,
    Key,
    Leave,
    KeyUp,
    Moved,
    Gone
  };
  Kind kind = Kind::Motion;
  Window* window = nullptr;  // the top-level window it happened in
  int x = 0, y = 0;          // logical pixels from the top-left corner of its client area
  int button = 1;            // 1 left
  int key = 0;               // see keys in boxes.h
  bool repeat = false;       // Key: the key was already down (auto-repeat or held over)
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string name() const = 0;
  virtual bool headless() const = 0;
  // The screen pixels for each logical pixel, along each axis (1 or 2). The back buffers
  // of the windows it shows are made at this scale; every rectangle, size and position
  // passed to and from the backend stays in logical pixels.
  virtual int scale() const { return 1; }
  // A native window for a top-level window. `screenRect` is its client area in screen
  // pixels (y down, logical); a frame that a window manager adds goes around it so that
  // the frame's lower-left corner lies where the client area's would. False when the
  // window cannot be opened (openError() says why).
  virtual bool openWindow(Window& top, const std::string& title, DeviceRect screenRect) = 0;
  virtual std::string openError() const { return "the window system refused the window"; }
  virtual void closeWindow(Window& top) = 0;
  virtual void setTitle(Window& top, const std::string& title) = 0;
  virtual void showWindow(Window& top, bool show) = 0;
  virtual void raiseWindow(Window& top) = 0;
  // Whether the window offers the user a close command (title-bar button, Alt+F4).
  virtual void setCloseCommand(Window& top, bool offered) = 0;
  // Marks `box` as a modal dialog of `owner` for the window system, so that it stays in
  // front of it. Called before the box is shown.
  virtual void setModalFor(Window& box, Window& owner) = 0;
  // Shows the changed rectangles of the back buffer, all of one frame in one call (logical
  // pixels: scale x as many of the buffer's).
  virtual void present(Window& top, cairo_surface_t* backBuffer,
                       const std::vector<DeviceRect>& dirty) = 0;
  // Moves native input into `sink`. With `block` it waits until at least one event came.
  // Returns false when nothing can ever come (a headless backend with no input left).
  virtual bool pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) = 0;
  // Native mouse capture for the top-level window; false when it cannot be had.
  virtual bool captureMouse(Window& top, bool capture) = 0;
  // True when the backend reports the pointer leaving a window (InputEvent::Kind::Leave):
  // the window layer can then hold a capture the backend refuses itself while the pointer
  // is over the window, since leaving it is never missed.
  virtual bool reportsLeave() const { return false; }
  virtual Size screenSize() const = 0;
  // The part of the screen for windows (panels excluded), y down from the top-left corner.
  virtual DeviceRect workArea() const {
    Size s = screenSize();
    return DeviceRect{0, 0, static_cast<int>(s.w), static_cast<int>(s.h)};
  }
  // Where the top-level window's client area lies on the screen, in screen pixels (scale x
  // the logical ones); false when the backend cannot tell (headless: nowhere).
  virtual bool screenOrigin(Window& top, int& x, int& y) {
    (void)top;
    x = y = 0;
    return false;
  }
  // The top-level window's client area changed size (its back buffer was remade).
  virtual void resizeWindow(Window& top, Size size) {
    (void)top;
    (void)size;
  }
};

}  // namespace qv
