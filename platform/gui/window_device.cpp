// The device a window's presentation space draws through: the window's region of its
// top-level back buffer.
#include "platform/gui/window_device.h"

#include "platform/gui/inspect.h"
#include "platform/gui/present.h"
#include "platform/gui/repaint_detail.h"
#include "platform/gui/window_node.h"

namespace qv {

// Answers null when the device has been detached, the window is not yet created, or its top-level
// window is gone. Otherwise it returns the top-level window's back buffer, since every window
// draws into a region of that one surface.
cairo_surface_t* WindowDevice::surface() {
  if (!w_ || !w_->isCreated()) return nullptr;
  Window* top = WindowNode::of(*w_).top();
  if (!top || !WindowNode::of(*top).topLevel || top->isDestroyed()) return nullptr;
  return WindowNode::of(*top).surface;
}

DeviceRect WindowDevice::deviceRect() {
  return w_ ? WindowNode::of(*w_).deviceRect() : DeviceRect{};
}

DeviceRect WindowDevice::clipRect() {
  if (!w_) return DeviceRect{};
  const WindowNode& node = WindowNode::of(*w_);
  // Outside a repaint, asking for the clip means a control is painting itself at once, so the
  // paint observer is told about that direct drawing.
  if (!node.painting && gui_detail::paintObserver().drewDirectly)
    gui_detail::paintObserver().drewDirectly(*w_);
  // When a clip is set for painting at once, only its overlap with the visible region is drawn.
  if (const auto clip = gui_detail::paintClip()) return intersect(node.visibleRect(), *clip);
  return node.visibleRect();
}

void WindowDevice::markDirty(const DeviceRect& r) {
  // The surface check covers a detached device and a dead top-level window, so neither is marked.
  if (!surface()) return;
  gui_detail::markDirty(*WindowNode::of(*w_).top(), r);
}

double WindowDevice::backdrop() {
  // A detached device answers the platform's light grey.
  return w_ ? WindowNode::of(*w_).backdropColour() : gui_detail::kLightGrey;
}

}  // namespace qv
