#include "platform/gui/app.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/draw/device.h"
#include "platform/gui/access.h"
#include "platform/gui/detail.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

// One queued entry: either an event posted for a window, or raw backend input that is
// routed only when it is taken, so that a capture taken by the previous event counts.
struct Pending {
  bool raw = false;
  InputEvent input;
  int code = 0;
  Value mp1, mp2;
  std::weak_ptr<Window> target;
};

// A queued repaint: the whole window, or only a part of it (device pixels) when every
// request so far named a part.
struct PendingPaint {
  std::weak_ptr<Window> window;
  bool whole = true;
  DeviceRect part;
};

struct State {
  std::unique_ptr<Backend> backend;
  std::vector<WindowPtr> tops;
  std::deque<Pending> input;
  std::deque<PendingPaint> paints;
  Window* capture = nullptr;
  // The window the left button went down on, while the button is held. Like the implicit
  // grab of X11 and SDL it keeps the pointer until the button comes up, so a control that
  // was pressed without holding the capture still sees the pointer leave and the release:
  // a press can never be left behind, to be completed later by a release nobody aimed.
  Window* pressed = nullptr;
  // The top-level window the pointer is over, as far as the input taken so far tells.
  Window* pointerIn = nullptr;
  std::weak_ptr<Object> focus;
  std::vector<Window*> modal;
  // Work other threads hand to the loop's thread, and the descriptor that wakes the loop
  // for it (an eventfd; -1 until work is set).
  std::function<void()> loopWork;
  int wakeFd = -1;
};

// Never destroyed: windows may still be torn down during static destruction.
State& st() {
  static State* s = new State;
  return *s;
}

WindowPtr sharedOf(Window* w) {
  if (!w) return nullptr;
  return std::static_pointer_cast<Window>(w->weak_from_this().lock());
}

void queueInput(const InputEvent& e) {
  Pending p;
  p.raw = true;
  p.input = e;
  st().input.push_back(std::move(p));
}

void pumpNow() { backend().pumpInput(false, queueInput); }

bool isUserInput(int code) {
  return code == event::kMotion || code == event::kLbDown || code == event::kLbUp ||
         code == event::kKeyboard || code == event::kClose;
}

// Input for a window that a modal box keeps from its input is dropped.
bool blockedByModal(Window* top) {
  Window* modal = gui_detail::currentModal();
  return modal && top != modal;
}

// Where raw input goes now; false when it goes nowhere. No side effects: eventsPending
// asks too, and only takeEvent acts on the answer (commitRouted).
bool routeRaw(const InputEvent& in, gui_detail::Event& out) {
  WindowPtr top = gui_detail::findTopLevel(in.window);
  if (!top) return false;
  using K = InputEvent::Kind;
  switch (in.kind) {
    case K::FocusLost: {
      // When the program itself moved the focus elsewhere (SETAPPFOCUS, a box opening),
      // the window has had its kKillFocus already; the system's report adds nothing.
      auto holder = std::dynamic_pointer_cast<Window>(st().focus.lock());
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
      if (blockedByModal(top.get())) return false;
      out = {event::kKeyboard, Value(in.key), Value(in.repeat), top};
      return true;
    case K::KeyUp:
      if (blockedByModal(top.get())) return false;
      out = {event::kKeyUp, Value(in.key), Value(), top};
      return true;
    case K::Leave: {
      // The pointer left the native window: whoever holds it (the capture, else the
      // window the button went down on) sees it go, as a motion outside itself.
      Window* target = nullptr;
      Window* holder = st().capture;
      Window* pressed = st().pressed;
      if (holder && holder->isCreated() && WindowNode::of(*holder).top() == top.get())
        target = holder;
      else if (pressed && pressed->isCreated() && WindowNode::of(*pressed).top() == top.get())
        target = pressed;
      WindowPtr t = sharedOf(target);
      if (!t || blockedByModal(top.get())) return false;
      DeviceRect r = WindowNode::of(*t).deviceRect();
      out = {event::kMotion, Value::array({in.x - r.x, r.y + r.h - 1 - in.y}), Value(), t};
      return true;
    }
    case K::Motion:
    case K::ButtonDown:
    case K::ButtonUp: {
      if (in.kind != K::Motion && in.button != 1) return false;
      if (blockedByModal(top.get())) return false;
      Window* target = nullptr;
      Window* holder = st().capture;
      Window* pressed = st().pressed;
      if (holder && holder->isCreated() && WindowNode::of(*holder).top() == top.get()) {
        target = holder;
      } else if (pressed && pressed->isCreated() && WindowNode::of(*pressed).top() == top.get()) {
        target = pressed;
      } else {
        target = WindowNode::of(*top).hitTestDevice(in.x, in.y);
      }
      WindowPtr t = sharedOf(target);
      if (!t) return false;
      DeviceRect r = WindowNode::of(*t).deviceRect();
      Value pos = Value::array({in.x - r.x, r.y + r.h - 1 - in.y});
      int code = in.kind == K::Motion       ? event::kMotion
                 : in.kind == K::ButtonDown ? event::kLbDown
                                            : event::kLbUp;
      out = {code, pos, Value(), t};
      return true;
    }
  }
  return false;
}

// What raw input tells beyond its own event: where the pointer is, and that the user
// reached for a window a box keeps blocked, which brings the box back to the front (a
// click, an activation or a close request for the blocked window is not silently lost).
void noteRawInput(const InputEvent& in) {
  using K = InputEvent::Kind;
  State& s = st();
  WindowPtr top = gui_detail::findTopLevel(in.window);
  if (!top) return;
  if (in.kind == K::Motion || in.kind == K::ButtonDown || in.kind == K::ButtonUp) {
    const DeviceRect area = WindowNode::of(*top).deviceRect();
    const bool inside = in.x >= 0 && in.y >= 0 && in.x < area.w && in.y < area.h;
    if (inside)
      s.pointerIn = top.get();
    else if (s.pointerIn == top.get())
      s.pointerIn = nullptr;
  } else if (in.kind == K::Leave && s.pointerIn == top.get()) {
    s.pointerIn = nullptr;
  }
  const bool reached = in.kind == K::ButtonDown || in.kind == K::Close || in.kind == K::FocusGained;
  if (!reached || !blockedByModal(top.get())) return;
  if (WindowPtr box = gui_detail::findTopLevel(gui_detail::currentModal()))
    backend().raiseWindow(*box);
}

// What taking routed input changes: the pressed window follows the left button (the
// implicit grab), and the focus follows the window system's report.
void commitRouted(const InputEvent& in, const gui_detail::Event& out) {
  using K = InputEvent::Kind;
  if (in.kind == K::ButtonDown && out.code == event::kLbDown) {
    st().pressed = out.target.get();
    if (Window* top = WindowNode::of(*out.target).top()) gui_detail::mousePressedIn(*top);
  }
  if (in.kind == K::ButtonUp && out.code == event::kLbUp) st().pressed = nullptr;
  if (in.kind == K::FocusGained) st().focus = out.target;
}

// A queued repaint that the repaint just done has drawn already: the same window draws
// it, its pixels lie inside, and nothing drawn later in that window covers them.
bool covers(const gui_detail::RepaintScope& done, const gui_detail::RepaintScope& queued) {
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

// The null backend stands in until the program chooses one: windows get back buffers
// and draw, nothing is shown, and no input ever comes.
class NoBackend : public Backend {
 public:
  std::string name() const override { return "none"; }
  bool headless() const override { return true; }
  bool openWindow(Window&, const std::string&, DeviceRect) override { return true; }
  void closeWindow(Window&) override {}
  void setTitle(Window&, const std::string&) override {}
  void showWindow(Window&, bool) override {}
  void raiseWindow(Window&) override {}
  void setCloseCommand(Window&, bool) override {}
  void setModalFor(Window&, Window&) override {}
  void present(Window&, cairo_surface_t*, const std::vector<DeviceRect>&) override {}
  bool pumpInput(bool, const std::function<void(const InputEvent&)>&) override { return false; }
  bool captureMouse(Window&, bool capture) override { return !capture; }
  Size screenSize() const override { return Size{1280, 1024}; }
};

}  // namespace

// ---- internals --------------------------------------------------------------------------

namespace gui_detail {

void registerTopLevel(const WindowPtr& w) {
  auto& tops = st().tops;
  if (std::find(tops.begin(), tops.end(), w) == tops.end()) tops.push_back(w);
}

void unregisterTopLevel(Window* w) {
  auto& tops = st().tops;
  tops.erase(
      std::remove_if(tops.begin(), tops.end(), [w](const WindowPtr& t) { return t.get() == w; }),
      tops.end());
}

WindowPtr findTopLevel(const Window* w) {
  if (!w) return nullptr;
  for (auto& t : st().tops)
    if (t.get() == w && !t->isDestroyed()) return t;
  return nullptr;
}

void forgetWindow(Window* w) {
  State& s = st();
  if (!WindowNode::of(*w).destroyed) keyFocusGone(*w);
  if (s.pressed == w) s.pressed = nullptr;
  if (s.pointerIn == w) s.pointerIn = nullptr;
  if (s.capture == w) {
    s.capture = nullptr;
    if (WindowPtr top = findTopLevel(WindowNode::of(*w).top())) backend().captureMouse(*top, false);
  }
  if (auto f = s.focus.lock(); f.get() == static_cast<Object*>(w)) s.focus.reset();
  s.modal.erase(std::remove(s.modal.begin(), s.modal.end(), w), s.modal.end());
}

Window* captureHolder() { return st().capture; }
void setCaptureHolder(Window* w) { st().capture = w; }
bool pointerOver(const Window* top) { return top && st().pointerIn == top; }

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

void presentAll() {
  auto tops = st().tops;
  for (auto& t : tops) {
    if (t->isDestroyed() || !WindowNode::of(*t).surface) continue;
    drawFocusRing(*t);
    if (WindowNode::of(*t).dirty.empty()) continue;
    cairo_surface_flush(WindowNode::of(*t).surface);
    auto dirty = std::move(WindowNode::of(*t).dirty);
    WindowNode::of(*t).dirty.clear();
    backend().present(*t, WindowNode::of(*t).surface, dirty);
  }
}

void pushModal(Window* box) { st().modal.push_back(box); }
void popModal(Window* box) {
  auto& m = st().modal;
  m.erase(std::remove(m.begin(), m.end(), box), m.end());
}
Window* currentModal() { return st().modal.empty() ? nullptr : st().modal.back(); }

bool takeEvent(Event& out) {
  pumpNow();
  State& s = st();
  while (!s.input.empty()) {
    Pending p = std::move(s.input.front());
    s.input.pop_front();
    if (p.raw) {
      noteRawInput(p.input);
      if (!routeRaw(p.input, out)) continue;
      commitRouted(p.input, out);
      return true;
    }
    WindowPtr t = p.target.lock();
    if (!t || t->isDestroyed()) continue;
    if (isUserInput(p.code) && blockedByModal(WindowNode::of(*t).top())) continue;
    out = {p.code, p.mp1, p.mp2, t};
    return true;
  }
  while (!s.paints.empty()) {
    PendingPaint p = s.paints.front();
    s.paints.pop_front();
    WindowPtr t = p.window.lock();
    if (!t || !t->isCreated()) continue;
    Value part;
    if (!p.whole) part = Value::array({p.part.x, p.part.y, p.part.w, p.part.h});
    out = {event::kPaint, part, Value(), t};
    return true;
  }
  return false;
}

void dropRepaintsCoveredBy(const RepaintScope& done) {
  State& s = st();
  // Input waiting would run before the queued repaints and might change what they draw.
  if (!done.root || !s.input.empty()) return;
  // Only the repaints next in line: a different repaint before them might change what
  // they would draw.
  while (!s.paints.empty()) {
    const PendingPaint& q = s.paints.front();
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

bool waitForInput() {
  const bool more = backend().pumpInput(true, queueInput);
  runLoopWork();
  return more;
}

void runLoopWork() {
  State& s = st();
  if (s.wakeFd < 0) return;
  std::uint64_t count = 0;
  if (::read(s.wakeFd, &count, sizeof count) != sizeof count) return;  // not woken
  if (s.loopWork) s.loopWork();
}

bool openNative(Window& w, const std::string& title, Point screenPos) {
  Size size = w.CurrentSize();
  int width = std::max(1, static_cast<int>(std::lround(size.w)));
  int height = std::max(1, static_cast<int>(std::lround(size.h)));
  if (WindowNode::of(w).surface) cairo_surface_destroy(WindowNode::of(w).surface);
  WindowNode::of(w).surface = makeBackBuffer(width, height, backend().scale());
  WindowNode::of(w).nativeTitle = title;
  // Screen positions are y-up from the lower-left corner of the work area (the screen
  // without its panels), like everything else; the backend puts the lower-left corner of
  // the window's frame there.
  const DeviceRect area = backend().workArea();
  int x = area.x + static_cast<int>(std::lround(screenPos.x));
  int y = area.y + area.h - static_cast<int>(std::lround(screenPos.y)) - height;
  const DeviceRect rect{std::max(area.x, x), std::max(area.y, y), width, height};

  ErrorSpec fault;
  fault.genCode = gen::kGui;
  fault.subSystem = "GUI";
  fault.subCode = 2;
  fault.operation = "Create";
  fault.args = Value::array({Value(title)});
  fault.canRetry = true;
  bool opened = false;
  guardedOperation(
      [&] {
        opened = backend().openWindow(w, title, rect);
        if (!opened)
          fault.description =
              "The window \"" + title + "\" cannot be opened: " + backend().openError();
        return opened;
      },
      fault);
  return opened;
}

void closeNative(Window& w) {
  accessChanged(w, AccessChange::Shown);
  backend().closeWindow(w);
  unregisterTopLevel(&w);
  if (WindowNode::of(w).surface) {
    cairo_surface_destroy(WindowNode::of(w).surface);
    WindowNode::of(w).surface = nullptr;
  }
  WindowNode::of(w).dirty.clear();
}

void resizeNative(Window& w) {
  Size size = w.CurrentSize();
  int width = std::max(1, static_cast<int>(std::lround(size.w)));
  int height = std::max(1, static_cast<int>(std::lround(size.h)));
  if (WindowNode::of(w).surface) cairo_surface_destroy(WindowNode::of(w).surface);
  WindowNode::of(w).surface = makeBackBuffer(width, height, backend().scale());
  WindowNode::of(w).dirty.clear();
  backend().resizeWindow(w, Size{double(width), double(height)});
}

}  // namespace gui_detail

// ---- the API ------------------------------------------------------------------------------

// Returns the next event. With no window left and no input possible there is nothing to
// return: the code is then kNone and oQVP null, rather than a wait that never ends.
int APPEVENT(Value& mp1, Value& mp2, ObjectPtr& oQVP, CallSite where) {
  calledFrom(where, __func__);
  gui_detail::Event e;
  for (;;) {
    honourEndRequest();
    if (gui_detail::takeEvent(e)) break;
    gui_detail::presentAll();
    const bool more = gui_detail::waitForInput();
    honourEndRequest();
    if (!more && !gui_detail::takeEvent(e)) {
      mp1 = Value();
      mp2 = Value();
      oQVP = nullptr;
      return event::kNone;
    }
  }
  mp1 = e.mp1;
  mp2 = e.mp2;
  oQVP = e.target;
  return e.code;
}

ObjectPtr SETAPPFOCUS(const ObjectPtr& window, CallSite where) {
  calledFrom(where, __func__);
  State& s = st();
  ObjectPtr previous = s.focus.lock();
  if (previous == window) return previous;
  if (auto pw = std::dynamic_pointer_cast<Window>(previous); pw && pw->isCreated())
    postEvent(event::kKillFocus, Value(), Value(), pw);
  s.focus = window;
  if (auto nw = std::dynamic_pointer_cast<Window>(window); nw && nw->isCreated()) {
    postEvent(event::kSetFocus, Value(), Value(), nw);
    if (WindowPtr top = gui_detail::findTopLevel(WindowNode::of(*nw).top()))
      backend().raiseWindow(*top);
  }
  return previous;
}

ObjectPtr focusedWindow() { return st().focus.lock(); }

void postEvent(int code, const Value& mp1, const Value& mp2, const WindowPtr& target) {
  if (!target) return;
  if (code == event::kPaint) {
    postPaint(target);
    return;
  }
  // Input the backend already holds arrived first.
  pumpNow();
  Pending p;
  p.code = code;
  p.mp1 = mp1;
  p.mp2 = mp2;
  p.target = target;
  st().input.push_back(std::move(p));
}

void postPaint(const WindowPtr& w) {
  if (!w) return;
  auto& paints = st().paints;
  for (auto& q : paints)
    if (q.window.lock() == w) {
      q.whole = true;
      return;
    }
  paints.push_back(PendingPaint{w, true, {}});
}

void postPaintPart(const WindowPtr& w, const DeviceRect& part) {
  if (!w || part.empty()) return;
  auto& paints = st().paints;
  for (auto& q : paints)
    if (q.window.lock() == w) {
      if (!q.whole) q.part = unite(q.part, part);
      return;
    }
  paints.push_back(PendingPaint{w, false, part});
}

// Whether takeEvent would hand out an event now. What the main loop would take and
// drop before that event (input that goes nowhere, repaints of windows that are gone) is
// dropped here too, in the same order; nothing is routed and nothing else changes.
bool eventsPending() {
  pumpNow();
  State& s = st();
  while (!s.input.empty()) {
    const Pending& p = s.input.front();
    if (p.raw) {
      gui_detail::Event unused;
      if (routeRaw(p.input, unused)) return true;
    } else {
      WindowPtr t = p.target.lock();
      if (t && !t->isDestroyed() &&
          !(isUserInput(p.code) && blockedByModal(WindowNode::of(*t).top())))
        return true;
    }
    s.input.pop_front();
  }
  while (!s.paints.empty()) {
    WindowPtr t = s.paints.front().window.lock();
    if (t && t->isCreated()) return true;
    s.paints.pop_front();
  }
  return false;
}

void clearEvents() {
  st().input.clear();
  st().paints.clear();
}

Backend& backend() {
  State& s = st();
  if (!s.backend) s.backend = std::make_unique<NoBackend>();
  return *s.backend;
}

// Windows that are open keep working: they get a native window on the new backend.
void setBackend(std::unique_ptr<Backend> b) {
  State& s = st();
  s.backend = std::move(b);
  if (!s.backend) return;
  for (auto& t : s.tops) {
    if (t->isDestroyed()) continue;
    gui_detail::openNative(*t, WindowNode::of(*t).nativeTitle, t->CurrentPos());
    if (t->isVisible()) s.backend->showWindow(*t, true);
    postPaint(t);
  }
  s.capture = nullptr;
  s.pressed = nullptr;
}

void setLoopWork(std::function<void()> work) {
  State& s = st();
  if (s.wakeFd < 0) s.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s.loopWork = std::move(work);
}

void wakeEventLoop() {
  const int fd = st().wakeFd;
  if (fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter already wakes the loop; nothing is lost by a write that fails.
  [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
}

int loopWakeFd() { return st().wakeFd; }

void dispatchPending() {
  gui_detail::Event e;
  while (gui_detail::takeEvent(e)) e.target->handleEvent(e.code, e.mp1, e.mp2);
  gui_detail::presentAll();
}

std::vector<WindowPtr> topLevelWindows() {
  std::vector<WindowPtr> out;
  for (auto& t : st().tops)
    if (!t->isDestroyed()) out.push_back(t);
  return out;
}

cairo_surface_t* backBufferOf(Window& w) {
  Window* top = WindowNode::of(w).top();
  if (!top || top->isDestroyed() || !WindowNode::of(*top).topLevel) return nullptr;
  return WindowNode::of(*top).surface;
}

bool writeWindowPng(Window& w, const std::string& path, std::string* why) {
  cairo_surface_t* s = backBufferOf(w);
  if (!s) {
    if (why) *why = "the window has no back buffer";
    return false;
  }
  cairo_surface_flush(s);
  cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    if (why) *why = path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

void resetGuiForTesting() {
  auto tops = st().tops;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) (*it)->Destroy();
  State& s = st();
  s.tops.clear();
  clearEvents();
  s.capture = nullptr;
  s.pressed = nullptr;
  s.focus.reset();
  s.modal.clear();
}

}  // namespace qv
