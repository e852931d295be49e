// Repainting: what a queued paint event draws. The literal repaint below is the reference;
// the shortcuts (repaintShortcuts) may only skip work that draws the same pixels.
//
// Every window is always drawn whole, clipped to nothing but its own visible region, over
// a background filled afresh under all of it. So a window's pixels never depend on which
// repaint drew them, and drawing twice leaves what drawing once leaves.
#include <typeinfo>

#include "platform/draw/bitmap.h"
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

// Paints `w` and its children inside `area` only: its background there, its Paint, the
// children in creation order. `self` is the window painting at once: its Paint runs as
// its own call did (errors reach its caller, and it counts as drawing outside a repaint).
void paintWithin(Window& w, const DeviceRect& area, Window& self) {
  WindowNode& node = WindowNode::of(w);
  if (!showsItself(node)) return;
  const DeviceRect part = intersect(node.visibleRect(), area);
  if (part.empty()) return;
  WindowPtr keep = sharedRef(w);
  node.fillBackground(part);
  if (&w == &self) {
    w.Paint();
  } else {
    const bool outer = node.painting;
    node.painting = true;
    protectedBlock([&] { w.Paint(); });
    node.painting = outer;
  }
  auto children = node.children;
  for (auto& c : children) paintWithin(*c, area, self);
}

}  // namespace

void Window::PaintAtOnce() {
  WindowNode& node = WindowNode::of(*this);
  // Inside a repaint, or with a background of its own, the window paints over what was
  // drawn for it just now, or over nothing that shows.
  if (node.painting || node.background != colour_code::kNone || !showsItself(node) ||
      gui_detail::state().paintClip) {
    Paint();
    return;
  }
  // What lies behind: the nearest window up the tree with a background of its own.
  Window* root = this;
  while (!WindowNode::of(*root).topLevel &&
         WindowNode::of(*root).background == colour_code::kNone) {
    WindowPtr p = WindowNode::of(*root).parent.lock();
    if (!p || !showsItself(WindowNode::of(*p))) break;
    root = p.get();
  }
  const DeviceRect area = node.visibleRect();
  if (root == this || area.empty() || !backBufferOf(*this)) {
    Paint();
    return;
  }
  // A whole repaint of what lies behind, already queued, draws over all of it before
  // anything is shown (a hover look invalidates its static parent): then the work of
  // restoring now is skipped, the picture being the same once the queue has run.
  if (shortcuts().paintOnce) {
    for (const PendingPaint& q : gui_detail::state().paints)
      if (q.whole && q.window.lock().get() == root) {
        Paint();
        return;
      }
  }
  auto& clip = gui_detail::state().paintClip;
  clip = area;
  struct Unclip {
    std::optional<DeviceRect>& clip;
    ~Unclip() { clip.reset(); }
  } unclip{clip};
  paintWithin(*root, area, *this);
}

RepaintShortcuts repaintShortcuts() { return shortcuts(); }

void setRepaintShortcuts(const RepaintShortcuts& s) {
  shortcuts() = s;
  setDrawingContextReuse(s.reuseDrawingContext);
  setShapeCache(s.cacheShapes);
  setTextLayoutReuse(s.reuseTextLayouts);
  setStretchedPictureReuse(s.reuseStretchedPictures);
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
