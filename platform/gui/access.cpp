#include "platform/gui/access.h"

#include <algorithm>

#include "platform/draw/device.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/detail.h"

namespace qv {

namespace {

// The bridge to assistive technologies, when one listens. (Window-layer state: it belongs
// with the rest of it in the layer's context.)
AccessObserver& observer() {
  static AccessObserver o;
  return o;
}

bool takesFocus(Window& w) {
  const WindowNode& n = WindowNode::of(w);
  return w.isCreated() && n.visible && w.accessInfo().focusable;
}

void collect(Window& w, std::vector<WindowPtr>& out) {
  for (auto& c : WindowNode::of(w).children) {
    if (!c->isCreated() || !WindowNode::of(*c).visible) continue;
    if (takesFocus(*c)) out.push_back(c);
    collect(*c, out);
  }
}

Window* topOf(Window& w) { return WindowNode::of(w).top(); }

// The centre of `w` in its own coordinates: inside it for any window of 2 x 2 or more.
Value centreOf(Window& w) {
  const Size s = w.CurrentSize();
  return Value::array({static_cast<int>(s.w / 2), static_cast<int>(s.h / 2)});
}

// The ring's pixels are repainted from under it: the parent's repaint of that part.
void eraseRing(Window& control) {
  const DeviceRect ring = focusRingRect(control);
  if (ring.empty()) return;
  if (WindowPtr parent = WindowNode::of(control).parent.lock()) postPaintPart(parent, ring);
}

void moveFocus(Window& top, int step) {
  std::vector<WindowPtr> order = focusOrder(top);
  if (order.empty()) return;
  WindowPtr current = keyboardFocus(top);
  auto it = std::find(order.begin(), order.end(), current);
  const int n = static_cast<int>(order.size());
  int next = 0;
  if (it == order.end()) {
    next = step > 0 ? 0 : n - 1;
  } else {
    next = (static_cast<int>(it - order.begin()) + step + n) % n;
  }
  setKeyboardFocus(top, order[next]);
}

bool isPressKey(int k) { return k == ' ' || k == key::kEnter; }

}  // namespace

std::vector<WindowPtr> focusOrder(Window& top) {
  std::vector<WindowPtr> out;
  if (top.isCreated() || WindowNode::of(top).topLevel) collect(top, out);
  return out;
}

WindowPtr keyboardFocus(Window& top) {
  WindowPtr f = WindowNode::of(top).keyFocus.lock();
  return f && f->isCreated() ? f : nullptr;
}

void setKeyboardFocus(Window& top, const WindowPtr& control) {
  WindowNode& node = WindowNode::of(top);
  WindowPtr previous = keyboardFocus(top);
  if (previous == control) return;
  if (previous && node.focusCues) eraseRing(*previous);
  node.keyFocus = control;
  node.ringStale = true;
  if (control) accessChanged(*control, AccessChange::Focus);
}

bool focusCuesShown(Window& top) { return WindowNode::of(top).focusCues; }

DeviceRect focusRingRect(Window& control) {
  if (!control.isCreated()) return {};
  const WindowNode& n = WindowNode::of(control);
  DeviceRect r = n.deviceRect();
  DeviceRect ring{r.x - 1, r.y - 1, r.w + 2, r.h + 2};
  if (WindowPtr parent = n.parent.lock())
    ring = intersect(ring, WindowNode::of(*parent).visibleRect());
  return ring;
}

void clickWindow(const WindowPtr& w) {
  if (!w || !w->isCreated()) return;
  const Value at = centreOf(*w);
  postEvent(event::kLbDown, at, Value(), w);
  postEvent(event::kLbUp, at, Value(), w);
}

DeviceRect accessRect(Window& w) { return WindowNode::of(w).deviceRect(); }

Window* topLevelOf(Window& w) { return topOf(w); }

bool accessShowing(Window& w) {
  for (Window* a = &w; a; a = WindowNode::of(*a).parent.lock().get()) {
    const WindowNode& n = WindowNode::of(*a);
    if (!a->isCreated()) return false;
    if (n.topLevel) return n.shown;
    if (!n.visible) return false;
  }
  return false;
}

void setAccessObserver(AccessObserver o) { observer() = std::move(o); }

void accessChanged(Window& w, AccessChange what) {
  if (observer()) observer()(w, what);
}

namespace gui_detail {

void dialogKey(Window& top, int nEvent, const Value& mp1, const Value& mp2) {
  WindowNode& node = WindowNode::of(top);
  const int k = mp1.isNumber() ? static_cast<int>(mp1.number()) : 0;
  if (nEvent == event::kKeyUp) {
    if (k != node.keyPressedCode) return;
    WindowPtr control = node.keyPressed.lock();
    node.keyPressed.reset();
    node.keyPressedCode = 0;
    if (control && control->isCreated())
      control->handleEvent(event::kLbUp, centreOf(*control), Value());
    return;
  }
  if (!node.focusCues) {
    node.focusCues = true;
    node.ringStale = true;
  }
  const bool repeat = mp2.isLogical() && mp2.logical();
  if (isPressKey(k)) {
    // Only a fresh press, and only one at a time: the second of Space and Enter held
    // together presses nothing.
    if (repeat || node.keyPressed.lock()) return;
    WindowPtr control = keyboardFocus(top);
    if (!control) return;
    node.keyPressed = control;
    node.keyPressedCode = k;
    control->handleEvent(event::kLbDown, centreOf(*control), Value());
    return;
  }
  if (k == key::kTab || k == key::kRight || k == key::kDown) moveFocus(top, +1);
  if (k == key::kLeft || k == key::kUp) moveFocus(top, -1);
}

void mousePressedIn(Window& top) {
  WindowNode& node = WindowNode::of(top);
  if (!node.focusCues) return;
  node.focusCues = false;
  if (WindowPtr f = keyboardFocus(top)) eraseRing(*f);
}

void drawFocusRing(Window& top) {
  WindowNode& node = WindowNode::of(top);
  WindowPtr f = keyboardFocus(top);
  if (!node.focusCues || !f || !node.surface) return;
  const DeviceRect ring = focusRingRect(*f);
  if (ring.empty()) return;
  bool touched = node.ringStale;
  for (const DeviceRect& d : node.dirty) touched = touched || !intersect(d, ring).empty();
  if (!touched) return;
  node.ringStale = false;
  // One logical pixel in two along the ring around the control's area, black and white
  // in turn so that it reads on any background; clipped to where the parent shows.
  const DeviceRect r = WindowNode::of(*f).deviceRect();
  const int x0 = r.x - 1, y0 = r.y - 1, x1 = r.x + r.w, y1 = r.y + r.h;
  cairo_t* cr = cairo_create(node.surface);
  cairo_rectangle(cr, ring.x, ring.y, ring.w, ring.h);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (int parity = 0; parity < 2; ++parity) {
    auto dot = [&](int x, int y) {
      if (((x + y) & 1) == parity) cairo_rectangle(cr, x, y, 1, 1);
    };
    for (int x = x0; x <= x1; ++x) {
      dot(x, y0);
      dot(x, y1);
    }
    for (int y = y0 + 1; y < y1; ++y) {
      dot(x0, y);
      dot(x1, y);
    }
    const double v = parity ? 1.0 : 0.0;
    cairo_set_source_rgb(cr, v, v, v);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  markDirty(top, ring);
}

void keyFocusGone(Window& w) {
  Window* top = topOf(w);
  if (!top || top == &w || top->isDestroyed()) return;
  WindowNode& node = WindowNode::of(*top);
  WindowPtr focused = node.keyFocus.lock();
  if (!focused) return;
  // The focus held by `w` or by one of its descendants passes on.
  Window* holder = focused.get();
  while (holder && holder != &w) {
    WindowPtr parent = WindowNode::of(*holder).parent.lock();
    holder = parent.get();
  }
  if (!holder) return;
  std::vector<WindowPtr> order = focusOrder(*top);
  auto inside = [&](const WindowPtr& c) {
    for (Window* a = c.get(); a; a = WindowNode::of(*a).parent.lock().get())
      if (a == &w) return true;
    return false;
  };
  auto at = std::find(order.begin(), order.end(), focused);
  WindowPtr next;
  if (at != order.end()) {
    const std::size_t n = order.size();
    const std::size_t from = static_cast<std::size_t>(at - order.begin());
    for (std::size_t i = 1; i < n && !next; ++i)
      if (!inside(order[(from + i) % n])) next = order[(from + i) % n];
  }
  node.keyFocus = next;
  node.ringStale = true;
  if (next) accessChanged(*next, AccessChange::Focus);
}

}  // namespace gui_detail
}  // namespace qv
