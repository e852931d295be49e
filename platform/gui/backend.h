// A backend shows top-level windows and delivers input. Two exist: headless (offscreen,
// synthetic input, for tests and runs without a display) and SDL (a real window).
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/draw/device.h"
#include "platform/draw/geometry.h"

namespace qv {

class Window;

// Input as a backend reports it, in the top-level window's device coordinates: logical
// pixels, y down. A backend whose screen has more pixels than that (any scale above 1)
// converts its own pixels back with logicalPixelAt (platform/draw/snap.h) at the window's
// scale (scaleOf, inspect.h).
struct InputEvent {
  // Leave: the pointer left the window's client area; x and y lie outside it.
  // KeyUp: a key was let go. Moved: the window system moved the window; x and y are its
  // client area's top-left corner on the screen (logical pixels, y down). Gone: the native
  // window was destroyed without the program asking (by another client).
  //
  // Scale: the window system's scale for the window is now `scale` (from 1 to 4): a new
  // desktop setting (Xft.dpi on X11), the compositor's preferred scale or an output of
  // another scale (Wayland). The window layer makes the window's back buffer afresh at it,
  // its logical size, states and boxes kept, calls resizeWindow so that the backend sizes
  // its native window (or buffers) for it, and repaints it whole; input after this event is
  // in the window's pixels at the new scale. It ends a zoom the user asked for.
  // Zoom: the user asked to zoom (Ctrl+Plus, Ctrl+= or the keypad's plus: `zoom` +1;
  // Ctrl+Minus: -1; Ctrl+0: 0, back to the desktop's scale). Every top-level window takes
  // the next step of 1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4 after the scale of this one, the same
  // way as for Scale. Neither is passed on to the program.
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
    Gone,
    Scale,
    Zoom
  };
  Kind kind = Kind::Motion;
  Window* window = nullptr;  // the top-level window it happened in
  int x = 0, y = 0;          // logical pixels from the top-left corner of its client area
  int button = 1;            // 1 left
  int key = 0;               // keys.h
  bool repeat = false;       // Key: the key was already down (auto-repeat or held over)
  double scale = 1;          // Scale: the window system's new scale for the window
  int zoom = 0;              // Zoom: +1 in, -1 out, 0 back to the desktop's scale
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string name() const = 0;
  virtual bool headless() const = 0;
  // The desktop's screen pixels for each logical pixel, along each axis (from 1 to 4): the
  // scale windows open at (unless the user zoomed) and Ctrl+0 returns to. Each window has
  // its own afterwards (scaleOf, inspect.h). Every rectangle, size and position passed to
  // and from the backend stays in logical pixels; its pixels are the window's back buffer's.
  virtual double scale() const { return 1; }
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
  // A new back buffer for a top-level window: makeBackBuffer's (device.h), unless the
  // backend keeps the pixels in memory of its own. The window layer owns what it returns.
  virtual cairo_surface_t* newBackBuffer(int width, int height, double scale) {
    return makeBackBuffer(width, height, scale);
  }
  // Shows the changed rectangles of the back buffer, all of one frame in one call (logical
  // pixels: the buffer's are devicePixelsOf them at the window's scale).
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
  // The top-level window's client area changed size, or its scale changed (scaleOf): its
  // back buffer was remade. A native window grows to the buffer's pixels, but shrinks to
  // what the work area holds.
  virtual void resizeWindow(Window& top, Size size) {
    (void)top;
    (void)size;
  }
};

}  // namespace qv
