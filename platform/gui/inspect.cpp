#include "platform/gui/inspect.h"

#include "platform/gui/window_node.h"

namespace qv {

DeviceRect deviceRectOf(Window& w) { return WindowNode::of(w).deviceRect(); }
DeviceRect visibleRectOf(Window& w) { return WindowNode::of(w).visibleRect(); }
DevicePixel devicePixelOf(Window& w, Point p) { return WindowNode::of(w).toDevice(p); }
Window* topLevelOf(Window& w) { return WindowNode::of(w).top(); }
Point windowPointOf(Window& w, DevicePixel d) { return WindowNode::of(w).toWindow(d); }
Window* windowAt(Window& w, Point p) { return WindowNode::of(w).hitTest(p); }
double scaleOf(Window& w) {
  Window* top = WindowNode::of(w).top();
  return top ? WindowNode::of(*top).scale : 1;
}

}  // namespace qv
