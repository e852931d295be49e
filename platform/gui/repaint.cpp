// Repainting: what a queued paint event draws. The literal repaint below is the reference;
// the shortcuts (repaintShortcuts) may only skip work that draws the same pixels.
//
// Every window is always drawn whole, clipped to nothing but its own visible region, over
// a background filled afresh under all of it. So a window's pixels never depend on which
// repaint drew them, and drawing twice leaves what drawing once leaves.
#include <typeinfo>

#include "platform/draw/colours.h"
#include "platform/draw/gra.h"
#include "platform/draw/shape_cache.h"
#include "platform/gui/app.h"
#include "platform/gui/state.h"
#include "platform/runtime/error.h"

namespace qv {

namespace {

gui_detail::PaintObserver& observer() { return gui_detail::state().paintObserver; }

// Process-wide on purpose: it mirrors the drawing path's own switches (platform/draw),
// which it sets, and those are the process's.
RepaintShortcuts currentShortcuts;
RepaintShortcuts& shortcuts() { return currentShortcuts; }

WindowPtr sharedRef(Window& w) { return gui_detail::sharedOf(&w); }

bool showsItself(const WindowNode& n) { return n.self.isCreated() && (n.topLevel || n.visible); }

// Only the plain statics draw nothing of their own, so only their repaint can be cut to a
// part: the background there, and whole every child that part touches.
bool isPlainStatic(const Window& w) {
  return typeid(w) == typeid(QvpStatic) || typeid(w) == typeid(QvpDrawingArea);
}

// The background over the whole window, its Paint, then each child the same way, in
// creation order.
void paintWhole(Window& w) {
  WindowNode& node = WindowNode::of(w);
  if (!showsItself(node)) return;
  const DeviceRect area = node.visibleRect();
  if (area.empty()) return;
  WindowPtr keep = sharedRef(w);
  node.fillBackground(area);
  const bool outer = node.painting;
  node.painting = true;
  // Each window paints in a protected block of its own: a break out of one control's
  // Paint must not leave its siblings unpainted.
  protectedBlock([&] { w.Paint(); });
  node.painting = outer;
  auto children = node.children;
  for (auto& c : children) paintWhole(*c);
}

// A part of a plain static: its background there and, whole, every child in it.
void paintPart(Window& w, const DeviceRect& part) {
  WindowNode& node = WindowNode::of(w);
  WindowPtr keep = sharedRef(w);
  node.fillBackground(part);
  auto children = node.children;
  for (auto& c : children) {
    const WindowNode& cn = WindowNode::of(*c);
    if (showsItself(cn) && !intersect(cn.visibleRect(), part).empty()) paintWhole(*c);
  }
}

// The part grown until every child it touches lies inside it: a child is drawn whole,
// over a background that must be fresh under all of it.
DeviceRect grownOverChildren(const WindowNode& node, DeviceRect part) {
  const DeviceRect whole = node.visibleRect();
  for (bool grown = true; grown && !(part == whole);) {
    grown = false;
    for (const auto& c : node.children) {
      const WindowNode& cn = WindowNode::of(*c);
      if (!showsItself(cn)) continue;
      const DeviceRect v = cn.visibleRect();
      if (v.empty() || intersect(v, part).empty()) continue;
      const DeviceRect u = unite(part, v);
      if (!(u == part)) part = u, grown = true;
    }
  }
  return part;
}

}  // namespace

RepaintShortcuts repaintShortcuts() { return shortcuts(); }

void setRepaintShortcuts(const RepaintShortcuts& s) {
  shortcuts() = s;
  setDrawingContextReuse(s.reuseDrawingContext);
  setShapeCache(s.cacheShapes);
  setTextLayoutReuse(s.reuseTextLayouts);
  gui_detail::geometryChanged();
}

namespace gui_detail {

void setPaintObserver(PaintObserver o) { observer() = std::move(o); }
const PaintObserver& paintObserver() { return observer(); }

RepaintScope repaintScope(Window& w, std::optional<DeviceRect> part, bool grow) {
  if (!showsItself(WindowNode::of(w))) return {};
  DeviceRect region = WindowNode::of(w).visibleRect();
  if (part) region = intersect(region, *part);
  if (region.empty()) return {};
  Window* root = &w;
  for (;;) {
    const WindowNode& node = WindowNode::of(*root);
    // A window that draws itself repaints whole.
    if (!isPlainStatic(*root)) region = node.visibleRect();
    if (node.topLevel || node.background != colour_code::kNone) break;
    // Without a background of its own the window shows what lies behind it: its parent's
    // repaint of that region.
    WindowPtr p = node.parent.lock();
    if (!p || !showsItself(WindowNode::of(*p))) break;
    root = p.get();
  }
  const WindowNode& node = WindowNode::of(*root);
  if (grow && isPlainStatic(*root) && !(region == node.visibleRect()))
    region = grownOverChildren(node, region);
  return {root, region};
}

void repaint(Window& w, std::optional<DeviceRect> part) {
  const RepaintScope scope = repaintScope(w, part);
  if (!scope.root) return;
  WindowPtr keep = sharedRef(*scope.root);
  if (scope.region == WindowNode::of(*scope.root).visibleRect())
    paintWhole(*scope.root);
  else
    paintPart(*scope.root, scope.region);
  if (observer().repainted) observer().repainted(*scope.root, scope.region);
  if (shortcuts().paintOnce) dropRepaintsCoveredBy(scope);
}

}  // namespace gui_detail
}  // namespace qv
