// Repainting: what a queued paint event draws. The literal repaint below is the reference;
// the shortcuts (repaintShortcuts) may only skip work that draws the same pixels.
//
// Every window is always drawn whole, clipped to nothing but its own visible region, over
// a background filled afresh under all of it. So a window's pixels never depend on which
// repaint drew them, and drawing twice leaves what drawing once leaves.
#include "platform/gui/repaint.h"

#include <algorithm>
#include <typeinfo>

#include "platform/draw/bitmap.h"
#include "platform/draw/colours.h"
#include "platform/draw/device.h"
#include "platform/draw/gra.h"
#include "platform/draw/shape_cache.h"
#include "platform/gui/inspect.h"
#include "platform/gui/present.h"
#include "platform/gui/queue_detail.h"
#include "platform/gui/repaint_detail.h"
#include "platform/gui/state.h"
#include "platform/gui/toplevel.h"
#include "platform/gui/window_node.h"
#include "platform/runtime/error.h"

namespace qv {

namespace {

using gui_detail::paintObserver;

struct RepaintSlice : gui_detail::ContextSlice {
  static constexpr gui_detail::Slot kSlot = gui_detail::Slot::Repaint;
  std::optional<DeviceRect> paintClip;
};

// Process-wide on purpose: it mirrors the drawing path's own switches (platform/draw) and
// the geometry's (window_geometry.cpp), which it sets, and those are the process's.
RepaintShortcuts currentShortcuts;
RepaintShortcuts& shortcuts() { return currentShortcuts; }

WindowPtr sharedRef(Window& w) { return gui_detail::sharedOf(&w); }

// The window that repaint(w, part) really draws from, and the pixels it draws.
struct RepaintScope {
  Window* root = nullptr;
  DeviceRect region;
};

// Fills `area` (device pixels) of the window's top-level back buffer with its background,
// unless that is -255.
void fillBackground(WindowNode& node, const DeviceRect& area) {
  if (area.empty() || node.background == colour_code::kNone) return;
  Window* t = node.top();
  cairo_surface_t* s = WindowNode::of(*t).topLevel ? WindowNode::of(*t).surface : nullptr;
  if (!s) return;
  WindowPtr p = node.parent.lock();
  const Rgba c = resolveColour(node.background,
                               p ? WindowNode::of(*p).backdropColour() : gui_detail::kLightGrey);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  addDevicePixels(cr, area, WindowNode::of(*t).scale);
  cairo_fill(cr);
  cairo_destroy(cr);
  gui_detail::markDirty(*t, area);
}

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
  fillBackground(node, area);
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
  fillBackground(node, part);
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
  fillBackground(node, part);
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

// Without `grow`, a part stays the part asked for (the region a repaint of the whole root
// covers anyway).
RepaintScope repaintScope(Window& w, std::optional<DeviceRect> part, bool grow = true) {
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

// A queued repaint that the repaint just done has drawn already: the same window draws
// it, its pixels lie inside, and nothing drawn later in that window covers them.
bool covers(const RepaintScope& done, const RepaintScope& queued) {
  if (!queued.root) return true;  // draws nothing at all
  if (intersect(done.region, queued.region) != queued.region) return false;
  Window* w = queued.root;
  while (w != done.root) {
    WindowPtr parent = WindowNode::of(*w).parent.lock();
    if (!parent || WindowNode::of(*w).topLevel) return false;  // not inside
    // Windows above `w` would be drawn over it by `done` but not by the queued repaint.
    const auto& siblings = WindowNode::of(*parent).children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [w](const WindowPtr& c) { return c.get() == w; });
    if (it == siblings.end()) return false;
    for (++it; it != siblings.end(); ++it) {
      const WindowNode& n = WindowNode::of(**it);
      if (n.self.isCreated() && n.visible && !intersect(n.visibleRect(), queued.region).empty())
        return false;
    }
    w = parent.get();
  }
  return true;
}

// Drops queued repaints that would draw exactly what the repaint `done` has just drawn.
// Only while the shortcut is on.
void dropRepaintsCoveredBy(const RepaintScope& done) {
  gui_detail::Queue& s = gui_detail::queue();
  // Input waiting would run before the queued repaints and might change what they draw.
  if (!done.root || !s.input.empty()) return;
  // Only the repaints next in line: a different repaint before them might change what
  // they would draw.
  while (!s.paints.empty()) {
    const gui_detail::PendingPaint& q = s.paints.front();
    WindowPtr t = q.window.lock();
    // After a whole repaint of its root the region a part grows to lies inside it anyway.
    const bool doneWhole = done.region == WindowNode::of(*done.root).visibleRect();
    RepaintScope scope;
    if (t && t->isCreated()) {
      const std::optional<DeviceRect> part =
          q.whole ? std::nullopt : std::optional<DeviceRect>(q.part);
      scope = repaintScope(*t, part, false);
      if (!doneWhole || scope.root != done.root) scope = repaintScope(*t, part);
    }
    if (!covers(done, scope)) break;
    s.paints.pop_front();
  }
}

}  // namespace

void Window::PaintAtOnce() {
  WindowNode& node = WindowNode::of(*this);
  // Inside a repaint, or with a background of its own, the window paints over what was
  // drawn for it just now, or over nothing that shows.
  auto& clip = gui_detail::slice<RepaintSlice>().paintClip;
  if (node.painting || node.background != colour_code::kNone || !showsItself(node) || clip) {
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
    for (const gui_detail::PendingPaint& q : gui_detail::queue().paints)
      if (q.whole && q.window.lock().get() == root) {
        Paint();
        return;
      }
  }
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
  gui_detail::setGeometryKept(s.cacheGeometry);
}

namespace gui_detail {

void repaint(Window& w, std::optional<DeviceRect> part) {
  const RepaintScope scope = repaintScope(w, part);
  if (!scope.root) return;
  WindowPtr keep = sharedRef(*scope.root);
  if (scope.region == WindowNode::of(*scope.root).visibleRect())
    paintWhole(*scope.root);
  else
    paintPart(*scope.root, scope.region);
  if (paintObserver().repainted) paintObserver().repainted(*scope.root, scope.region);
  if (shortcuts().paintOnce) dropRepaintsCoveredBy(scope);
}

std::optional<DeviceRect> paintClip() { return slice<RepaintSlice>().paintClip; }

}  // namespace gui_detail
}  // namespace qv
