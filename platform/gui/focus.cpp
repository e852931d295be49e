// Focus: the input focus among the top-level windows (SETAPPFOCUS and the window system's
// reports), and in each dialog the keyboard focus, its keys and its ring.
#include "platform/gui/focus.h"

#include <algorithm>

#include "platform/draw/device.h"
#include "platform/gui/access.h"
#include "platform/gui/context.h"
#include "platform/gui/focus_detail.h"
#include "platform/gui/keys.h"
#include "platform/gui/present.h"
#include "platform/gui/queue.h"
#include "platform/gui/state.h"
#include "platform/gui/window_node.h"

namespace qv {

namespace {

using gui_detail::live;

// The keyboard in one top-level window: its focused control, whether the focus ring shows
// (the keyboard was used there since the last mouse press), whether the ring is to be drawn
// even where nothing changed, and the control a held key pressed, with that key.
struct KeyboardFocus {
  std::weak_ptr<Window> top;
  std::weak_ptr<Window> control;
  bool cues = false;
  bool ringStale = false;
  std::weak_ptr<Window> pressed;
  int pressedKey = 0;
};

struct FocusSlice : gui_detail::ContextSlice {
  static constexpr gui_detail::Slot kSlot = gui_detail::Slot::Focus;
  // The top-level window with the input focus.
  std::weak_ptr<Object> input;
  // The keyboard focus of each top-level window that has had one.
  std::vector<KeyboardFocus> keyboard;
};

// The keyboard state of a top-level window: null when it has none yet (findKeys), made on
// first use (keysOf). Entries of windows that are gone are dropped.
KeyboardFocus* findKeys(Window& top) {
  FocusSlice* f = gui_detail::sliceIfAny<FocusSlice>();
  if (!f) return nullptr;
  for (auto& k : f->keyboard)
    if (k.top.lock().get() == &top) return &k;
  return nullptr;
}

// Draws the focus ring of `top` where a repaint since the last present drew over it: the
// overlay of presenting.
void drawFocusRing(Window& top) {
  KeyboardFocus* keys = findKeys(top);
  WindowNode& node = WindowNode::of(top);
  WindowPtr f = keyboardFocus(top);
  if (!keys || !keys->cues || !f || !node.surface) return;
  const DeviceRect ring = focusRingRect(*f);
  if (ring.empty()) return;
  bool touched = keys->ringStale;
  for (const DeviceRect& d : node.dirty) touched = touched || !intersect(d, ring).empty();
  if (!touched) return;
  keys->ringStale = false;
  // One logical pixel in two along the ring around the control's area, black and white
  // in turn so that it reads on any background; clipped to where the parent shows.
  const DeviceRect r = WindowNode::of(*f).deviceRect();
  const int x0 = r.x - 1, y0 = r.y - 1, x1 = r.x + r.w, y1 = r.y + r.h;
  cairo_t* cr = cairo_create(node.surface);
  addDevicePixels(cr, ring, node.scale);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (int parity = 0; parity < 2; ++parity) {
    auto dot = [&](int x, int y) {
      if (((x + y) & 1) == parity) addDevicePixels(cr, DeviceRect{x, y, 1, 1}, node.scale);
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
  gui_detail::markDirty(top, ring);
}

// The focus of the current context, made at the first use, when the ring starts being
// drawn before each present.
FocusSlice& focus() {
  if (FocusSlice* f = gui_detail::sliceIfAny<FocusSlice>()) return *f;
  FocusSlice& made = gui_detail::slice<FocusSlice>();
  gui_detail::setPresentOverlay(drawFocusRing);
  return made;
}

KeyboardFocus& keysOf(Window& top) {
  if (KeyboardFocus* k = findKeys(top)) return *k;
  auto& list = focus().keyboard;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const KeyboardFocus& k) { return k.top.expired(); }),
             list.end());
  KeyboardFocus keys;
  keys.top = gui_detail::sharedOf(&top);
  list.push_back(std::move(keys));
  return list.back();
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

ObjectPtr SETAPPFOCUS(const ObjectPtr& window, CallSite where) {
  calledFrom(where, __func__);
  FocusSlice& f = focus();
  ObjectPtr previous = f.input.lock();
  if (previous == window) return previous;
  if (auto pw = std::dynamic_pointer_cast<Window>(previous); pw && pw->isCreated())
    postEvent(event::kKillFocus, Value(), Value(), pw);
  f.input = window;
  if (auto nw = std::dynamic_pointer_cast<Window>(window); nw && nw->isCreated()) {
    postEvent(event::kSetFocus, Value(), Value(), nw);
    if (WindowPtr top = gui_detail::findTopLevel(WindowNode::of(*nw).top()))
      backend().raiseWindow(*top);
  }
  return previous;
}

ObjectPtr focusedWindow() {
  FocusSlice* f = gui_detail::sliceIfAny<FocusSlice>();
  return f ? f->input.lock() : nullptr;
}

std::vector<WindowPtr> focusOrder(Window& top) {
  std::vector<WindowPtr> out;
  if (top.isCreated() || WindowNode::of(top).topLevel) collect(top, out);
  return out;
}

WindowPtr keyboardFocus(Window& top) {
  KeyboardFocus* k = findKeys(top);
  return k ? live(k->control) : nullptr;
}

void setKeyboardFocus(Window& top, const WindowPtr& control) {
  WindowPtr previous = keyboardFocus(top);
  if (previous == control) return;
  KeyboardFocus& keys = keysOf(top);
  if (previous && keys.cues) eraseRing(*previous);
  keys.control = control;
  keys.ringStale = true;
  if (control) accessChanged(*control, AccessChange::Focus);
}

bool focusCuesShown(Window& top) {
  KeyboardFocus* k = findKeys(top);
  return k && k->cues;
}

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

namespace gui_detail {

void dialogKey(Window& top, int nEvent, const Value& mp1, const Value& mp2) {
  KeyboardFocus& keys = keysOf(top);
  const int k = mp1.isNumber() ? static_cast<int>(mp1.number()) : 0;
  if (nEvent == event::kKeyUp) {
    if (k != keys.pressedKey) return;
    WindowPtr control = live(keys.pressed);
    keys.pressed.reset();
    keys.pressedKey = 0;
    if (control) control->handleEvent(event::kLbUp, centreOf(*control), Value());
    return;
  }
  if (!keys.cues) {
    keys.cues = true;
    keys.ringStale = true;
  }
  const bool repeat = mp2.isLogical() && mp2.logical();
  if (isPressKey(k)) {
    // Only a fresh press, and only one at a time: the second of Space and Enter held
    // together presses nothing.
    if (repeat || live(keys.pressed)) return;
    WindowPtr control = keyboardFocus(top);
    if (!control) return;
    keys.pressed = control;
    keys.pressedKey = k;
    control->handleEvent(event::kLbDown, centreOf(*control), Value());
    return;
  }
  if (k == key::kTab || k == key::kRight || k == key::kDown) moveFocus(top, +1);
  if (k == key::kLeft || k == key::kUp) moveFocus(top, -1);
}

void mousePressedIn(Window& top) {
  KeyboardFocus* keys = findKeys(top);
  if (!keys || !keys->cues) return;
  keys->cues = false;
  if (WindowPtr f = keyboardFocus(top)) eraseRing(*f);
}

void keyFocusGone(Window& w) {
  Window* top = topOf(w);
  if (!top || top == &w || top->isDestroyed()) return;
  KeyboardFocus* keys = findKeys(*top);
  WindowPtr focused = keys ? keys->control.lock() : nullptr;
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
  keys->control = next;
  keys->ringStale = true;
  if (next) accessChanged(*next, AccessChange::Focus);
}

void inputFocusGained(const WindowPtr& top) { focus().input = top; }

void inputFocusGone(const Window& w) {
  FocusSlice* f = sliceIfAny<FocusSlice>();
  if (f && f->input.lock().get() == static_cast<const Object*>(&w)) f->input.reset();
}

}  // namespace gui_detail
}  // namespace qv
