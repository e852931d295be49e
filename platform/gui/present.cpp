// Presenting: a top-level window's back buffer, the rectangles that changed in it, and
// handing those to the backend, all of one frame at once.
#include "platform/gui/present.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/device.h"
#include "platform/gui/context.h"
#include "platform/gui/state.h"
#include "platform/gui/window_node.h"

namespace qv::gui_detail {

namespace {

struct PresentSlice : ContextSlice {
  static constexpr Slot kSlot = Slot::Present;
  std::function<void(Window& top)> overlay;
};

}  // namespace

Size remakeBackBuffer(Window& w) {
  const Size size = w.CurrentSize();
  const int width = std::max(1, static_cast<int>(std::lround(size.w)));
  const int height = std::max(1, static_cast<int>(std::lround(size.h)));
  WindowNode& node = WindowNode::of(w);
  if (node.surface) cairo_surface_destroy(node.surface);
  node.surface = backend().newBackBuffer(width, height, node.scale);
  node.dirty.clear();
  return Size{double(width), double(height)};
}

void markDirty(Window& top, const DeviceRect& r) {
  if (!WindowNode::of(top).surface) return;
  DeviceRect d = intersect(r, bufferRect(WindowNode::of(top).surface));
  if (d.empty()) return;
  auto& dirty = WindowNode::of(top).dirty;
  for (auto& e : dirty)
    if (intersect(e, d) == d) return;  // already covered
  dirty.erase(std::remove_if(dirty.begin(), dirty.end(),
                             [&](const DeviceRect& e) { return intersect(e, d) == e; }),
              dirty.end());
  dirty.push_back(d);
  // Many small rectangles cost more to present one by one than their union.
  if (dirty.size() > 16) {
    DeviceRect all = dirty.front();
    for (auto& e : dirty) all = unite(all, e);
    dirty.assign(1, all);
  }
}

// The one place that shows back buffers: a backend that presents differently replaces
// only Backend::present.
void presentAll() {
  const std::function<void(Window&)>& overlay = slice<PresentSlice>().overlay;
  auto tops = state().tops;
  for (auto& t : tops) {
    WindowNode& node = WindowNode::of(*t);
    if (t->isDestroyed() || !node.surface) continue;
    if (overlay) overlay(*t);
    if (node.dirty.empty()) continue;
    cairo_surface_flush(node.surface);
    auto dirty = std::move(node.dirty);
    node.dirty.clear();
    backend().present(*t, node.surface, dirty);
  }
}

void setPresentOverlay(std::function<void(Window& top)> overlay) {
  slice<PresentSlice>().overlay = std::move(overlay);
}

}  // namespace qv::gui_detail
