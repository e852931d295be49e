// The window layer's record of a window (WindowNode): its place in the tree, where it lies,
// its background, and for a top-level window its back buffer. Where a window lies and what it
// hits are computed in window_geometry.cpp.
// Internal header, included only from: platform/gui/
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/draw/presspace.h"
#include "platform/gui/inspect.h"
#include "platform/gui/window.h"

namespace qv {

class WindowDevice;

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

// The platform's light grey: the background of windows that set none, and what shows
// behind a top-level window.
inline constexpr double kLightGrey = 16777216.0 + 192 + 192 * 256 + 192 * 65536;

// Anything that moves a window's region (a size, a position, a window made or destroyed)
// or changes a background calls this, so that cached geometry and backdrops are computed
// afresh.
void geometryChanged();
std::uint64_t geometryEpoch();
// Whether answers are kept until the geometry changes (a repaint shortcut, switched with
// the others by setRepaintShortcuts): off, every answer is computed afresh.
void setGeometryKept(bool on);

}  // namespace gui_detail
}  // namespace qv
