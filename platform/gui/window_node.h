// Internals shared by the window tree, the event queue and the message boxes. Not part of
// the platform's API (backends, tests and tools use inspect.h).
// Internal header, included only from: platform/gui/
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/inspect.h"
#include "platform/gui/window.h"

namespace qv {

// The device of one window: its region of the top-level back buffer. The window owns it;
// presentation spaces share it and may outlive the window, so the window detaches it when
// it goes and every answer then says "nothing to draw on".
class WindowDevice : public Device {
  QV_CLASS(WindowDevice, Device)
 public:
  explicit WindowDevice(Window* w) : w_(w) {}
  void detach() { w_ = nullptr; }

  cairo_surface_t* surface() override;
  DeviceRect deviceRect() override;
  DeviceRect clipRect() override;
  void markDirty(const DeviceRect& r) override;
  double backdrop() override;

 private:
  Window* w_;
};

// The window layer's record of one window: its place in the tree and in its top-level
// window's back buffer, its background, and how it is repainted and hit. Geometry answers
// and backdrops are cached until anything in the tree moves or changes a background
// (gui_detail::geometryChanged).
struct WindowNode {
  explicit WindowNode(Window& w);
  static WindowNode& of(Window& w) { return *w.node_; }
  static const WindowNode& of(const Window& w) { return *w.node_; }

  Window& self;
  std::weak_ptr<Window> parent;
  std::weak_ptr<Window> owner;
  std::vector<WindowPtr> children;  // creation order: later ones lie above
  Point pos;                        // relative to the parent's lower-left corner
  Size size;
  double background = 0;  // set in the constructor
  bool created = false;
  bool destroyed = false;
  bool visible = true;

  // Top-level windows only: the native window's back buffer and what changed in it.
  bool topLevel = false;
  bool shown = false;
  bool nativeGone = false;  // destroyed by another client
  cairo_surface_t* surface = nullptr;
  // Its device pixels for each logical pixel (snap.h): the back buffer is made at it. The
  // desktop's scale for it, which Ctrl+0 returns to.
  double scale = 1;
  double desktopScale = 1;
  std::vector<DeviceRect> dirty;
  std::string nativeTitle;

  std::shared_ptr<WindowDevice> device;
  QvpPresSpacePtr presSpace;

  // True while the window's Paint runs as part of a repaint (drawing at any other time
  // is a control painting itself at once).
  bool painting = false;

  // The native window this one lies in (or itself).
  Window* top();
  // The window's region in the top-level back buffer, and that region clipped by the
  // ancestors.
  DeviceRect deviceRect() const;
  DeviceRect visibleRect() const;
  // The one pair that converts between the window's own coordinates (y up from its
  // lower-left corner, pixel (0, 0) the lower-left pixel) and the pixels of its top-level
  // back buffer (column and row from the top-left corner): the window's bottom row is
  // device row r.y + r.h - 1, its top row r.y. A point inside a pixel belongs to it.
  DevicePixel toDevice(Point p) const;
  Point toWindow(DevicePixel d) const;
  // The window (this or a descendant) under a pixel of the top-level back buffer, or under
  // a point in this window's coordinates; null outside.
  Window* hitTestDevice(DevicePixel d);
  Window* hitTest(Point p) { return hitTestDevice(toDevice(p)); }
  // The packed RGB colour that shows behind the window's content.
  double backdropColour() const;
  // Fills `area` (device pixels) with the background, unless it is -255.
  void fillBackground(const DeviceRect& area);

 private:
  struct Cached {
    std::uint64_t epoch = ~std::uint64_t{0};
    DeviceRect device, visible;
    Window* top = nullptr;
    double backdrop = 0;
  };
  const Cached& geometry() const;
  mutable Cached cached_;
};

namespace gui_detail {

inline constexpr double kLightGrey = 16777216.0 + 192 + 192 * 256 + 192 * 65536;

// ---- top-level windows and presenting (toplevel.cpp) -------------------------------------
// The live top-level window `w` is, or null.
WindowPtr findTopLevel(const Window* w);
// Makes `w` a created, registered top-level window of `size` with a native window titled
// `title`, its frame's lower-left corner at `screenPos` (y up from the work area's
// lower-left corner), shown or hidden. A window that cannot be opened raises a runtime
// error; false when the callback took the default (the window then has a back buffer but
// nothing shows it). Dialogs and boxes are both made here.
bool makeTopLevel(Window& w, const std::string& title, Point screenPos, Size size, bool shown);
// Opens (or, on a backend that has it open, moves) the native window of a top-level window
// with a fresh back buffer of its size; false as for makeTopLevel.
bool openNative(Window& w, const std::string& title, Point screenPos);
// Remakes the back buffer of a top-level window at its new size and resizes the native one.
void resizeNative(Window& w);
void closeNative(Window& w);
// The native window of a top-level window went away without the program asking (another
// client destroyed it): nothing is shown in it any more, and a close request follows.
void nativeWindowGone(Window& top);
// The window system moved a top-level window: its client area's top-left corner is now at
// `clientTopLeft` on the screen. CurrentPos follows (boxes are centred on it).
void windowMoved(Window& top, DevicePixel clientTopLeft);
// The scale a top-level window opens at: the program's zoom when the user zoomed, else
// the backend's (the desktop's).
double openingScale();
// Makes the back buffer of the top-level window `top` afresh at `scale` (normalScale'd),
// its logical size kept, tells the backend (resizeWindow) and screen readers (the extents
// changed), and queues a whole repaint. Nothing when the scale is the window's already.
void rescaleTopLevel(Window& top, double scale);
// The window system's scale for a top-level window changed (InputEvent::Kind::Scale), or
// the user asked to zoom (InputEvent::Kind::Zoom) in it (scale.cpp).
void desktopScaleChanged(Window& top, double scale);
void zoom(Window& top, int step);
// Records changed back-buffer pixels of a top-level window.
void markDirty(Window& top, const DeviceRect& r);
// Shows every changed rectangle of every top-level window through the backend.
void presentAll();

// ---- routing, focus and capture (routing.cpp) --------------------------------------------
// Called by Window::Destroy: drops the capture (the native one too), the pressed and
// pointer windows and the focus the window held, and its place on the modal stack.
void forgetWindow(Window* w);
// The window pointer input at device pixel `at` of top-level window `top` goes to: the
// capture holder in that window, else the window the left button went down on there, else
// (with `hitTest`) the topmost, deepest window under the pixel. Null: nowhere.
WindowPtr pointerTarget(Window& top, DevicePixel at, bool hitTest);
Window* captureHolder();
void setCaptureHolder(Window* w);
// Whether the pointer is over the top-level window `top` as far as the input taken from
// the queue so far tells (not the backend's newer knowledge, which may run ahead).
bool pointerOver(const Window* top);
// Modal boxes: while any is open, input goes only to the newest one.
void pushModal(Window* box);
void popModal(Window* box);
Window* currentModal();

// One event taken from the queue (events.cpp).
struct Event {
  int code = 0;
  Value mp1, mp2;
  WindowPtr target;
};
// Raw input turned into an event for a window; false when it goes nowhere. No side
// effects (routing.cpp).
bool routeRaw(const InputEvent& in, Event& out);
// What raw input tells beyond its own event, noted when it leaves the queue (routing.cpp).
void noteRawInput(const InputEvent& in);
// What taking routed input changes: the pressed window and the focus (routing.cpp).
void commitRouted(const InputEvent& in, const Event& out);
// Input for a window that a modal box keeps from its input is dropped.
bool blockedByModal(Window* top);

// ---- the keyboard in a top-level window and its focus ring (focus.cpp) ------------------
// A key event (kKeyboard or kKeyUp) that reached a dialog: Tab and the arrows move the
// focus, Space and Enter press the focused control and release it when they come up.
void dialogKey(Window& top, int nEvent, const Value& mp1, const Value& mp2);
// The left button went down in `top`: the focus ring goes.
void mousePressedIn(Window& top);
// Draws the focus ring of `top` where a repaint since the last present drew over it.
void drawFocusRing(Window& top);
// `w` is being destroyed: the keyboard focus it (or a descendant) held passes on.
void keyFocusGone(Window& w);

// ---- the queue (events.cpp) -------------------------------------------------------------
// One event taken from the queue without blocking: false when nothing is queued and the
// backend had no input ready. Used by APPEVENT and by the boxes' nested loop.
bool takeEvent(Event& out);
// Waits for input through the backend (blocking). False when none can ever come.
bool waitForInput();
// Runs the loop's work (app.h setLoopWork) when its descriptor woke the loop.
void runLoopWork();
// Drops queued repaints that would draw exactly what the repaint `done` has just drawn.
// Only while the shortcut is on.
struct RepaintScope;
void dropRepaintsCoveredBy(const RepaintScope& done);

// ---- repainting (repaint.cpp, window_geometry.cpp) --------------------------------------
// Anything that moves a window's region (a size, a position, a window made or destroyed)
// or changes a background calls this, so that cached geometry and backdrops are computed
// afresh.
void geometryChanged();
std::uint64_t geometryEpoch();

// The repaint a queued paint event asks for: the window drawn afresh, its background, its
// Paint, then its children. `part` (device pixels) cuts the repaint of a plain static to
// its background there and, whole, every child the part touches; windows that draw
// themselves repaint whole. A window without a background (-255) shows its parent
// through: its repaint is its parent's repaint of the window's region.
void repaint(Window& w, std::optional<DeviceRect> part);
// The window that repaint(w, part) really draws from, and the pixels it draws.
struct RepaintScope {
  Window* root = nullptr;
  DeviceRect region;
};
// Without `grow`, a part stays the part asked for (the region a repaint of the whole root
// covers anyway).
RepaintScope repaintScope(Window& w, std::optional<DeviceRect> part, bool grow = true);

}  // namespace gui_detail
}  // namespace qv
