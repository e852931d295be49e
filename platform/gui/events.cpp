// The event queue: input in arrival order (raw backend input is routed only when it is
// taken), then repaints, one per window. takeEvent and eventsPending read it through one
// filter, so that they can never disagree about what comes next.
#include <algorithm>

#include <poll.h>

#include "platform/gui/app.h"
#include "platform/gui/state.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

using gui_detail::Event;

void queueInput(const InputEvent& e) {
  PendingInput p;
  p.raw = true;
  p.input = e;
  gui_detail::state().input.push_back(std::move(p));
}

void pumpNow() { backend().pumpInput(false, queueInput); }

bool isUserInput(int code) {
  return code == event::kMotion || code == event::kLbDown || code == event::kLbUp ||
         code == event::kKeyboard || code == event::kKeyUp || code == event::kClose;
}

// The event a queued entry gives now; false when it goes nowhere (its window is gone, a
// box blocks it, raw input nobody takes).
bool eventOf(const PendingInput& p, Event& out) {
  if (p.raw) return gui_detail::routeRaw(p.input, out);
  WindowPtr t = p.target.lock();
  if (!t || t->isDestroyed()) return false;
  if (isUserInput(p.code) && gui_detail::blockedByModal(WindowNode::of(*t).top())) return false;
  out = {p.code, p.mp1, p.mp2, t};
  return true;
}

bool eventOf(const PendingPaint& p, Event& out) {
  WindowPtr t = p.window.lock();
  if (!t || !t->isCreated()) return false;
  Value part;
  if (!p.whole) part = Value::array({p.part.x, p.part.y, p.part.w, p.part.h});
  out = {event::kPaint, part, Value(), t};
  return true;
}

// The one filter of the queue: drops from its front what goes nowhere, in order, and says
// whether an event is next. With `take` that event leaves the queue and takes effect
// (routing's bookkeeping); without, the queue keeps it and nothing else changes.
bool nextEvent(Event* take) {
  pumpNow();
  GuiContext::State& s = gui_detail::state();
  Event e;
  while (!s.input.empty()) {
    const bool deliver = eventOf(s.input.front(), e);
    if (deliver && !take) return true;
    PendingInput p = std::move(s.input.front());
    s.input.pop_front();
    if (p.raw) gui_detail::noteRawInput(p.input);
    if (!deliver) continue;
    if (p.raw) gui_detail::commitRouted(p.input, e);
    *take = std::move(e);
    return true;
  }
  while (!s.paints.empty()) {
    const bool deliver = eventOf(s.paints.front(), e);
    if (deliver && !take) return true;
    s.paints.pop_front();
    if (!deliver) continue;
    *take = std::move(e);
    return true;
  }
  return false;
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

}  // namespace

namespace gui_detail {

bool takeEvent(Event& out) { return nextEvent(&out); }

bool waitForInput() {
  const bool more = backend().pumpInput(true, queueInput);
  runLoopWork();
  return more;
}

void runLoopWork() {
  GuiContext::State& s = state();
  if (s.loopWakeFd < 0) return;
  pollfd woken{s.loopWakeFd, POLLIN, 0};
  if (::poll(&woken, 1, 0) <= 0) return;
  // The work's owner drains its descriptor.
  if (s.loopWork) s.loopWork();
}

void dropRepaintsCoveredBy(const RepaintScope& done) {
  GuiContext::State& s = state();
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

}  // namespace gui_detail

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

void postEvent(int code, const Value& mp1, const Value& mp2, const WindowPtr& target) {
  if (!target) return;
  if (code == event::kPaint) {
    postPaint(target);
    return;
  }
  // Input the backend already holds arrived first.
  pumpNow();
  PendingInput p;
  p.code = code;
  p.mp1 = mp1;
  p.mp2 = mp2;
  p.target = target;
  gui_detail::state().input.push_back(std::move(p));
}

void postPaint(const WindowPtr& w) {
  if (!w) return;
  auto& paints = gui_detail::state().paints;
  for (auto& q : paints)
    if (q.window.lock() == w) {
      q.whole = true;
      return;
    }
  paints.push_back(PendingPaint{w, true, {}});
}

void postPaintPart(const WindowPtr& w, const DeviceRect& part) {
  if (!w || part.empty()) return;
  auto& paints = gui_detail::state().paints;
  for (auto& q : paints)
    if (q.window.lock() == w) {
      if (!q.whole) q.part = unite(q.part, part);
      return;
    }
  paints.push_back(PendingPaint{w, false, part});
}

// Whether takeEvent would hand out an event now; what it would drop before that event is
// dropped here too (the same filter).
bool eventsPending() { return nextEvent(nullptr); }

void clearEvents() {
  gui_detail::state().input.clear();
  gui_detail::state().paints.clear();
}

void setLoopWork(std::function<void()> work, int wakeFd) {
  GuiContext::State& s = gui_detail::state();
  s.loopWork = std::move(work);
  s.loopWakeFd = s.loopWork ? wakeFd : -1;
}

int loopWakeFd() { return gui_detail::state().loopWakeFd; }

void dispatchPending() {
  gui_detail::Event e;
  while (gui_detail::takeEvent(e)) e.target->handleEvent(e.code, e.mp1, e.mp2);
  gui_detail::presentAll();
}

}  // namespace qv
