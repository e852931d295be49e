// Taking events from the queue: input in arrival order (raw backend input is routed only
// when it is taken), then repaints, one per window. takeEvent and eventsPending read it
// through one filter, so that they can never disagree about what comes next.
#include "platform/gui/events.h"

#include "platform/gui/app.h"
#include "platform/gui/present.h"
#include "platform/gui/routing.h"
#include "platform/gui/toplevel_detail.h"
#include "platform/gui/window_node.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

using gui_detail::Event;

bool isUserInput(int code) {
  return code == event::kMotion || code == event::kLbDown || code == event::kLbUp ||
         code == event::kKeyboard || code == event::kKeyUp || code == event::kClose;
}

// The event a queued entry gives now; false when it goes nowhere (its window is gone, a
// box blocks it, raw input nobody takes).
bool eventOf(const gui_detail::PendingInput& p, Event& out) {
  if (p.raw) return gui_detail::routeRaw(p.input, out);
  WindowPtr t = p.target.lock();
  if (!t || t->isDestroyed()) return false;
  if (isUserInput(p.code) && gui_detail::blockedByModal(WindowNode::of(*t).top())) return false;
  out = {p.code, p.mp1, p.mp2, t};
  return true;
}

bool eventOf(const gui_detail::PendingPaint& p, Event& out) {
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
  gui_detail::pumpInput();
  gui_detail::Queue& s = gui_detail::queue();
  Event e;
  while (!s.input.empty()) {
    const bool deliver = eventOf(s.input.front(), e);
    if (deliver && !take) return true;
    gui_detail::PendingInput p = std::move(s.input.front());
    s.input.pop_front();
    if (p.raw) {
      gui_detail::noteRawInput(p.input);
      gui_detail::noteWindowSystem(p.input);
    }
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

}  // namespace

namespace gui_detail {

bool takeEvent(Event& out) { return nextEvent(&out); }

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

// Whether takeEvent would hand out an event now; what it would drop before that event is
// dropped here too (the same filter).
bool eventsPending() { return nextEvent(nullptr); }

void dispatchPending() {
  gui_detail::Event e;
  while (gui_detail::takeEvent(e)) e.target->handleEvent(e.code, e.mp1, e.mp2);
  gui_detail::presentAll();
}

}  // namespace qv
