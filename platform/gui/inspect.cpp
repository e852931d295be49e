// Where windows lie, for backends, tests and tools, and the observer of repaints.
#include "platform/gui/inspect.h"

#include "platform/gui/state.h"
#include "platform/gui/window_node.h"

namespace qv {

namespace {

// Keeps the repaint observer of the current context in that context's own slice, so setting one
// observer for one context leaves the others untouched.
struct InspectSlice : gui_detail::ContextSlice {
  static constexpr gui_detail::Slot kSlot = gui_detail::Slot::Inspect;
  gui_detail::PaintObserver paintObserver;
};

}  // namespace

DeviceRect deviceRectOf(Window& w) { return WindowNode::of(w).deviceRect(); }
DeviceRect visibleRectOf(Window& w) { return WindowNode::of(w).visibleRect(); }
DevicePixel devicePixelOf(Window& w, Point p) { return WindowNode::of(w).toDevice(p); }
Window* topLevelOf(Window& w) { return WindowNode::of(w).top(); }
Point windowPointOf(Window& w, DevicePixel d) { return WindowNode::of(w).toWindow(d); }
Window* windowAt(Window& w, Point p) { return WindowNode::of(w).hitTest(p); }
// A window that lies in no top-level window reports a scale of 1, one device pixel per logical
// pixel.
double scaleOf(Window& w) {
  Window* top = WindowNode::of(w).top();
  return top ? WindowNode::of(*top).scale : 1;
}

namespace gui_detail {

// Replaces any earlier observer of the current context. Empty functions stop the reports, since
// repaint checks that each function is set before calling it.
void setPaintObserver(PaintObserver o) { slice<InspectSlice>().paintObserver = std::move(o); }
const PaintObserver& paintObserver() { return slice<InspectSlice>().paintObserver; }

}  // namespace gui_detail
}  // namespace qv
