// The event queue's posting side: input the backend delivers and events the program posts,
// in arrival order, repaints coalesced per window, and the wait for more.
#include <poll.h>

#include "platform/gui/context.h"
#include "platform/gui/queue.h"
#include "platform/gui/queue_detail.h"

namespace qv {

namespace gui_detail {

namespace {

void queueInput(const InputEvent& e) {
  PendingInput p;
  p.raw = true;
  p.input = e;
  queue().input.push_back(std::move(p));
}

}  // namespace

Queue& queue() { return slice<Queue>(); }

void pumpInput() { backend().pumpInput(false, queueInput); }

bool waitForInput() {
  const bool more = backend().pumpInput(true, queueInput);
  runLoopWork();
  return more;
}

void runLoopWork() {
  Queue& q = queue();
  if (q.loopWakeFd < 0) return;
  pollfd woken{q.loopWakeFd, POLLIN, 0};
  if (::poll(&woken, 1, 0) <= 0) return;
  // The work's owner drains its descriptor.
  if (q.loopWork) q.loopWork();
}

}  // namespace gui_detail

void postEvent(int code, const Value& mp1, const Value& mp2, const WindowPtr& target) {
  if (!target) return;
  if (code == event::kPaint) {
    postPaint(target);
    return;
  }
  // Input the backend already holds arrived first.
  gui_detail::pumpInput();
  gui_detail::PendingInput p;
  p.code = code;
  p.mp1 = mp1;
  p.mp2 = mp2;
  p.target = target;
  gui_detail::queue().input.push_back(std::move(p));
}

void postPaint(const WindowPtr& w) {
  if (!w) return;
  auto& paints = gui_detail::queue().paints;
  for (auto& q : paints)
    if (q.window.lock() == w) {
      q.whole = true;
      return;
    }
  paints.push_back(gui_detail::PendingPaint{w, true, {}});
}

void postPaintPart(const WindowPtr& w, const DeviceRect& part) {
  if (!w || part.empty()) return;
  auto& paints = gui_detail::queue().paints;
  for (auto& q : paints)
    if (q.window.lock() == w) {
      if (!q.whole) q.part = unite(q.part, part);
      return;
    }
  paints.push_back(gui_detail::PendingPaint{w, false, part});
}

void clearEvents() {
  gui_detail::queue().input.clear();
  gui_detail::queue().paints.clear();
}

void setLoopWork(std::function<void()> work, int wakeFd) {
  gui_detail::Queue& q = gui_detail::queue();
  q.loopWork = std::move(work);
  q.loopWakeFd = q.loopWork ? wakeFd : -1;
}

int loopWakeFd() { return gui_detail::queue().loopWakeFd; }

}  // namespace qv
