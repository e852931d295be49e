// Routing and capture: where input goes, who holds the pointer, and the modal boxes that
// keep input from the windows behind them.
#include "platform/gui/routing.h"

#include <algorithm>

#include "platform/gui/context.h"
#include "platform/gui/focus.h"
#include "platform/gui/focus_detail.h"
#include "platform/gui/state.h"
#include "platform/gui/window_node.h"

namespace qv {

namespace gui_detail {

namespace {

// Windows the layer tracks, held weakly: a window that is gone is never routed to, and
// one that is destroyed but still held elsewhere is passed over (isCreated).
struct RoutingSlice : ContextSlice {
  static constexpr Slot kSlot = Slot::Routing;
  std::weak_ptr<Window> capture;
  // The window the left button went down on, while the button is held. Like the implicit
  // grab of X11 and SDL it keeps the pointer until the button comes up, so a control that
  // was pressed without holding the capture still sees the pointer leave and the release:
  // a press can never be left behind, to be completed later by a release nobody aimed.
  std::weak_ptr<Window> pressed;
  // The top-level window the pointer is over, as far as the input taken so far tells.
  std::weak_ptr<Window> pointerIn;
  // Open boxes, newest last: while any is open, input goes only to the newest.
  std::vector<std::weak_ptr<Window>> modal;
};
RoutingSlice& routing() { return slice<RoutingSlice>(); }

// A tracked window, when it is still created and lies in the top-level window `top`.
WindowPtr heldIn(const std::weak_ptr<Window>& held, const Window& top) {
  WindowPtr w = live(held);
  return w && WindowNode::of(*w).top() == &top ? w : nullptr;
}

}  // namespace

bool blockedByModal(Window* top) {
  Window* modal = currentModal();
  return modal && top != modal;
}

WindowPtr pointerTarget(Window& top, DevicePixel at, bool hitTest) {
  RoutingSlice& s = routing();
  if (WindowPtr holder = heldIn(s.capture, top)) return holder;
  if (WindowPtr pressed = heldIn(s.pressed, top)) return pressed;
  if (!hitTest) return nullptr;
  return sharedOf(WindowNode::of(top).hitTestDevice(at));
}

bool routeRaw(const InputEvent& in, Event& out) {
  WindowPtr top = findTopLevel(in.window);
  if (!top) return false;
  using K = InputEvent::Kind;
  switch (in.kind) {
    case K::FocusLost: {
      // When the program itself moved the focus elsewhere (SETAPPFOCUS, a box opening),
      // the window has had its kKillFocus already; the system's report adds nothing.
      auto holder = std::dynamic_pointer_cast<Window>(focusedWindow());
      if (holder && holder != top && holder->isCreated()) return false;
      out = {event::kKillFocus, Value(), Value(), top};
      return true;
    }
    case K::FocusGained:
      out = {event::kSetFocus, Value(), Value(), top};
      return true;
    case K::Close:
      if (blockedByModal(top.get())) return false;
      out = {event::kClose, Value(), Value(), top};
      return true;
    case K::Key:
    case K::KeyUp:
      if (blockedByModal(top.get())) return false;
      out = {in.kind == K::Key ? event::kKeyboard : event::kKeyUp, Value(in.key), Value(in.repeat),
             top};
      return true;
    case K::Moved:
    case K::Scale:
    case K::Zoom:
      return false;  // noted, not delivered
    case K::Gone:
      // Treated as closed, whatever box is up: there is nothing left to answer or show.
      // mp2 true says the native window is gone.
      out = {event::kClose, Value(), Value(true), top};
      return true;
    case K::Leave:
    case K::Motion:
    case K::ButtonDown:
    case K::ButtonUp: {
      if (in.kind != K::Motion && in.kind != K::Leave && in.button != 1) return false;
      if (blockedByModal(top.get())) return false;
      // The pointer leaving the native window goes to whoever holds it (the capture, else
      // the window the button went down on), as a motion outside itself; nobody else
      // hears of it.
      const DevicePixel at{in.x, in.y};
      WindowPtr t = pointerTarget(*top, at, in.kind != K::Leave);
      if (!t) return false;
      const Point p = WindowNode::of(*t).toWindow(at);
      const int code = in.kind == K::ButtonDown ? event::kLbDown
                       : in.kind == K::ButtonUp ? event::kLbUp
                                                : event::kMotion;
      out = {code, Value::array({p.x, p.y}), Value(), t};
      return true;
    }
  }
  return false;
}

// Where the pointer is, and that the user reached for a window a box keeps blocked, which
// brings the box back to the front (a click, an activation or a close request for the
// blocked window is not silently lost).
void noteRawInput(const InputEvent& in) {
  using K = InputEvent::Kind;
  RoutingSlice& s = routing();
  WindowPtr top = findTopLevel(in.window);
  if (!top) return;
  const bool pointerHere = s.pointerIn.lock() == top;
  if (in.kind == K::Motion || in.kind == K::ButtonDown || in.kind == K::ButtonUp) {
    const DeviceRect area = WindowNode::of(*top).deviceRect();
    const bool inside = in.x >= 0 && in.y >= 0 && in.x < area.w && in.y < area.h;
    if (inside)
      s.pointerIn = top;
    else if (pointerHere)
      s.pointerIn.reset();
  } else if (in.kind == K::Leave && pointerHere) {
    s.pointerIn.reset();
  }
  const bool reached = in.kind == K::ButtonDown || in.kind == K::Close || in.kind == K::FocusGained;
  if (!reached || !blockedByModal(top.get())) return;
  if (WindowPtr box = findTopLevel(currentModal())) backend().raiseWindow(*box);
}

// The pressed window follows the left button (the implicit grab), and the focus follows
// the window system's report.
void commitRouted(const InputEvent& in, const Event& out) {
  using K = InputEvent::Kind;
  RoutingSlice& s = routing();
  if (in.kind == K::ButtonDown && out.code == event::kLbDown) {
    s.pressed = out.target;
    if (Window* top = WindowNode::of(*out.target).top()) mousePressedIn(*top);
  }
  if (in.kind == K::ButtonUp && out.code == event::kLbUp) s.pressed.reset();
  if (in.kind == K::FocusGained) inputFocusGained(out.target);
}

void forgetWindow(Window* w) {
  if (!GuiContext::currentIfAny()) return;
  RoutingSlice& s = routing();
  if (!WindowNode::of(*w).destroyed) keyFocusGone(*w);
  auto is = [w](const std::weak_ptr<Window>& held) { return held.lock().get() == w; };
  if (is(s.pressed)) s.pressed.reset();
  if (is(s.pointerIn)) s.pointerIn.reset();
  if (is(s.capture)) {
    s.capture.reset();
    if (WindowPtr top = findTopLevel(WindowNode::of(*w).top())) backend().captureMouse(*top, false);
  }
  inputFocusGone(*w);
  s.modal.erase(std::remove_if(s.modal.begin(), s.modal.end(), is), s.modal.end());
}

Window* captureHolder() { return live(routing().capture).get(); }
void setCaptureHolder(Window* w) { routing().capture = sharedOf(w); }
void dropPointerHolders() {
  routing().capture.reset();
  routing().pressed.reset();
}
bool pointerOver(const Window* top) { return top && routing().pointerIn.lock().get() == top; }

void pushModal(Window* box) { routing().modal.push_back(sharedOf(box)); }
void popModal(Window* box) {
  auto& m = routing().modal;
  m.erase(std::remove_if(m.begin(), m.end(),
                         [box](const std::weak_ptr<Window>& b) {
                           WindowPtr p = b.lock();
                           return !p || p.get() == box;
                         }),
          m.end());
}
Window* currentModal() {
  auto& m = routing().modal;
  while (!m.empty() && m.back().expired()) m.pop_back();
  return m.empty() ? nullptr : m.back().lock().get();
}

}  // namespace gui_detail

}  // namespace qv
