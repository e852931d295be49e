// What backends, tests and tools may ask of the window layer beyond its API: where a window
// lies in its top-level window's back buffer, and an observer of repaints.
#pragma once

#include <functional>

#include "platform/draw/geometry.h"
#include "platform/gui/window.h"

namespace qv {

// A pixel of a top-level back buffer: column and row from its top-left corner (logical
// pixels, each of them scaleOf() device pixels along each axis).
struct DevicePixel {
  int col = 0, row = 0;
  bool operator==(const DevicePixel&) const = default;
};

// The window's rectangle in its top-level window's back buffer (logical pixels, y down).
DeviceRect deviceRectOf(Window& w);
// The part of that rectangle its ancestors leave visible.
DeviceRect visibleRectOf(Window& w);
// A point of the window (its own coordinates, y up from its lower-left corner) as a pixel
// of that back buffer.
DevicePixel devicePixelOf(Window& w, Point p);
// A pixel of that back buffer as a point of the window (the pixel's lower-left corner);
// devicePixelOf undoes it.
Point windowPointOf(Window& w, DevicePixel d);
// The topmost, deepest window at a point of `w` (its own coordinates), or null.
Window* windowAt(Window& w, Point p);
// The top-level window `w` lies in.
Window* topLevelOf(Window& w);
// The device pixels for each logical pixel of the back buffer `w` lies in (from 1 to 4;
// platform/draw/snap.h converts between the two). Backends convert their native windows'
// pixels with it; it changes at run time (InputEvent::Kind::Scale and Zoom).
double scaleOf(Window& w);

namespace gui_detail {
// For tests: told of every repaint (the window it drew from and the pixels) and of every
// drawing into a window outside a repaint (a control painting itself at once).
struct PaintObserver {
  std::function<void(Window& root, const DeviceRect& region)> repainted;
  std::function<void(Window& w)> drewDirectly;
};
void setPaintObserver(PaintObserver observer);
const PaintObserver& paintObserver();
}  // namespace gui_detail

}  // namespace qv
