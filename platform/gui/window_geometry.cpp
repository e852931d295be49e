// Where a window lies and what it hits: its region of the top-level back buffer, that
// region clipped by its ancestors, the conversion between its own coordinates and the
// buffer's pixels, the window under a pixel, and the colour that shows behind it.
#include <algorithm>
#include <cmath>

#include "platform/draw/colours.h"
#include "platform/gui/window_node.h"

namespace qv {

namespace {

int toPixels(double v) { return static_cast<int>(std::lround(v)); }

double packRgba(const Rgba& c) {
  auto ch = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return 16777216.0 + ch(c.r) + 256.0 * ch(c.g) + 65536.0 * ch(c.b);
}

// Process-wide on purpose: windows of any context compare their cached geometry against
// it, so a fresh context must never start the count again (a stale cache would match).
std::uint64_t epoch = 0;
// Process-wide like the repaint shortcuts (repaint.cpp), which set it.
bool kept = true;

}  // namespace

namespace gui_detail {
void geometryChanged() { ++epoch; }
std::uint64_t geometryEpoch() { return epoch; }
void setGeometryKept(bool on) {
  kept = on;
  geometryChanged();
}
}  // namespace gui_detail

// ---- WindowNode ------------------------------------------------------------------------

WindowNode::WindowNode(Window& w) : self(w), background(gui_detail::kLightGrey) {}

Window* WindowNode::top() { return geometry().top; }

// Computed from the parent's answer, which is itself cached: a deep tree costs one step
// per window, once per change of geometry.
const WindowNode::Cached& WindowNode::geometry() const {
  const bool reuse = kept;
  if (reuse && cached_.epoch == gui_detail::geometryEpoch()) return cached_;
  const int w = toPixels(size.w), h = toPixels(size.h);
  WindowPtr p = topLevel ? nullptr : parent.lock();
  const double behind = p ? of(*p).backdropColour() : gui_detail::kLightGrey;
  if (!p) {
    cached_.device = DeviceRect{0, 0, w, h};
    cached_.visible = cached_.device;
    cached_.top = &self;
  } else {
    const WindowNode& pn = of(*p);
    const DeviceRect pr = pn.deviceRect();
    cached_.device = DeviceRect{pr.x + toPixels(pos.x), pr.y + pr.h - toPixels(pos.y) - h, w, h};
    cached_.visible = intersect(cached_.device, pn.visibleRect());
    // Kept alive by its own parent or the top-level list.
    cached_.top = const_cast<WindowNode&>(pn).top();
  }
  if (background == colour_code::kNone)
    cached_.backdrop = behind;
  else if (background >= 16777216.0)
    cached_.backdrop = background;
  else
    cached_.backdrop = packRgba(resolveColour(background, behind));
  cached_.epoch = reuse ? gui_detail::geometryEpoch() : ~std::uint64_t{0};
  return cached_;
}

DeviceRect WindowNode::deviceRect() const { return geometry().device; }
DeviceRect WindowNode::visibleRect() const { return geometry().visible; }

DevicePixel WindowNode::toDevice(Point p) const {
  const DeviceRect r = deviceRect();
  return DevicePixel{r.x + static_cast<int>(std::floor(p.x)),
                     r.y + r.h - 1 - static_cast<int>(std::floor(p.y))};
}

Point WindowNode::toWindow(DevicePixel d) const {
  const DeviceRect r = deviceRect();
  return Point{double(d.col - r.x), double(r.y + r.h - 1 - d.row)};
}

Window* WindowNode::hitTestDevice(DevicePixel d) {
  // A top-level window takes the input its backend reports, shown or not.
  if (!self.isCreated() || (!topLevel && !visible)) return nullptr;
  const DeviceRect r = visibleRect();
  if (d.col < r.x || d.row < r.y || d.col >= r.x + r.w || d.row >= r.y + r.h) return nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Window* hit = of(**it).hitTestDevice(d)) return hit;
  }
  return &self;
}

double WindowNode::backdropColour() const { return geometry().backdrop; }

}  // namespace qv
