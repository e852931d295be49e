// Repainting: what a queued paint event draws. The literal repaint below is the reference;
// the shortcuts (repaintShortcuts) may only skip work that draws the same pixels.
#include <algorithm>

#include "platform/draw/colours.h"
#include "platform/gui/app.h"
#include "platform/gui/detail.h"
#include "platform/runtime/error.h"

namespace qv {

namespace {

RepaintShortcuts& shortcuts() {
  static RepaintShortcuts s;
  return s;
}

WindowPtr sharedOf(Window& w) {
  return std::static_pointer_cast<Window>(w.weak_from_this().lock());
}

bool showsItself(const WindowNode& n) { return n.self.isCreated() && (n.topLevel || n.visible); }

// Draws `w` and its children into `region` (device pixels): the background, then Paint,
// then each child in creation order, all clipped to the region.
void paintTree(Window& w, const DeviceRect& region) {
  WindowNode& node = WindowNode::of(w);
  if (!showsItself(node)) return;
  const DeviceRect area = intersect(region, node.visibleRect());
  if (area.empty()) return;
  WindowPtr keep = sharedOf(w);
  node.fillBackground(area);
  {
    // A window that resizes itself from its Paint draws its new area too, as far as the
    // repaint reaches.
    std::optional<DeviceRect> outer = node.paintClip;
    node.paintClip = region;
    // Each window paints in a protected block of its own: a break out of one control's
    // Paint must not leave its siblings unpainted.
    protectedBlock([&] { w.Paint(); });
    node.paintClip = outer;
  }
  auto children = node.children;
  for (auto& c : children) paintTree(*c, area);
}

}  // namespace

RepaintShortcuts repaintShortcuts() { return shortcuts(); }

void setRepaintShortcuts(const RepaintShortcuts& s) {
  shortcuts() = s;
  setDrawingContextReuse(s.reuseDrawingContext);
  gui_detail::geometryChanged();
}

namespace gui_detail {

RepaintScope repaintScope(Window& w, std::optional<DeviceRect> part) {
  WindowNode& node = WindowNode::of(w);
  if (!showsItself(node)) return {};
  DeviceRect region = node.visibleRect();
  if (part) region = intersect(region, *part);
  if (region.empty()) return {};
  // Without a background of its own the window shows what lies behind it: the parent's
  // background and whatever the parent and the earlier siblings draw there.
  Window* root = &w;
  while (!WindowNode::of(*root).topLevel && WindowNode::of(*root).background == colour_code::kNone) {
    WindowPtr p = WindowNode::of(*root).parent.lock();
    if (!p || !showsItself(WindowNode::of(*p))) break;
    root = p.get();
  }
  return {root, region};
}

void repaint(Window& w, std::optional<DeviceRect> part) {
  const RepaintScope scope = repaintScope(w, part);
  if (!scope.root) return;
  WindowPtr keep = sharedOf(*scope.root);
  paintTree(*scope.root, scope.region);
  if (shortcuts().paintOnce) dropRepaintsCoveredBy(scope);
}

}  // namespace gui_detail
}  // namespace qv
