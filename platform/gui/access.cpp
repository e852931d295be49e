// What assistive technologies are told: where windows lie, whether they show, and the one
// observer told of every change.
#include "platform/gui/access.h"

#include "platform/gui/state.h"
#include "platform/gui/window_node.h"

namespace qv {

namespace {

struct AccessSlice : gui_detail::ContextSlice {
  static constexpr gui_detail::Slot kSlot = gui_detail::Slot::Access;
  AccessObserver observer;
};

}  // namespace

DeviceRect accessRect(Window& w) { return WindowNode::of(w).deviceRect(); }

bool accessShowing(Window& w) {
  for (Window* a = &w; a; a = WindowNode::of(*a).parent.lock().get()) {
    const WindowNode& n = WindowNode::of(*a);
    if (!a->isCreated()) return false;
    if (n.topLevel) return n.shown;
    if (!n.visible) return false;
  }
  return false;
}

void setAccessObserver(AccessObserver o) {
  gui_detail::slice<AccessSlice>().observer = std::move(o);
}

void accessChanged(Window& w, AccessChange what) {
  AccessSlice* s = gui_detail::sliceIfAny<AccessSlice>();
  if (!s || !s->observer) return;
  // A copy: the observer may be replaced while it runs.
  AccessObserver observer = s->observer;
  observer(w, what);
}

}  // namespace qv
