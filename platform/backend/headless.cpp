/*
 * Provides a backend with no window system, for tests: it records windows, titles, shown state,
 * presents and mouse capture, and its input comes only from a queue that the test helpers fill.
 * pumpInput delivers the queue in order; when it is empty and the caller blocks, it runs the idle
 * handler once, and if still nothing came, it sends Close to every window so that a loop waiting
 * for input ends instead of hanging. openFails_ and captureFails_ make opening a new window or
 * capturing the mouse fail.
 */
#include "platform/backend/headless.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/draw/snap.h"
#include "platform/gui/app.h"
#include "platform/gui/inspect.h"

namespace qv {

// The work area is the whole screen at the origin, its size rounded to whole pixels; the scale is
// normalised as every later scale is.
HeadlessBackend::HeadlessBackend(Size screen, double scale)
    : screen_(screen),
      workArea_{0, 0, static_cast<int>(std::lround(screen.w)),
                static_cast<int>(std::lround(screen.h))},
      scale_(normalScale(scale)) {}

// Linear search; null for a window that was never opened or has been closed.
HeadlessBackend::WindowInfo* HeadlessBackend::find(const Window& top) {
  for (auto& w : windows_)
    if (w.window == &top) return &w;
  return nullptr;
}

const HeadlessBackend::WindowInfo* HeadlessBackend::info(const Window& top) const {
  return const_cast<HeadlessBackend*>(this)->find(top);
}

// A window already known gets its title and rect updated and succeeds even with openFails_ set;
// only new windows can fail.
bool HeadlessBackend::openWindow(Window& top, const std::string& title, DeviceRect screenRect) {
  if (WindowInfo* w = find(top)) {
    w->title = title;
    w->screenRect = screenRect;
    return true;
  }
  if (openFails_) return false;
  WindowInfo info;
  info.window = &top;
  info.title = title;
  info.screenRect = screenRect;
  windows_.push_back(info);
  return true;
}

// Besides the record, this releases a capture held by the window, clears modal links pointing to
// it, and drops its present records.
void HeadlessBackend::closeWindow(Window& top) {
  if (captured_ == &top) captured_ = nullptr;
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](const WindowInfo& w) { return w.window == &top; }),
                 windows_.end());
  for (auto& w : windows_)
    if (w.modalFor == &top) w.modalFor = nullptr;
  // Input still queued for a closed window would name a dead window.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const InputEvent& e) { return e.window == &top; }),
                 pending_.end());
  presented_.erase(std::remove_if(presented_.begin(), presented_.end(),
                                  [&](const Presented& p) { return p.window == &top; }),
                   presented_.end());
}

void HeadlessBackend::setTitle(Window& top, const std::string& title) {
  if (WindowInfo* w = find(top)) w->title = title;
}

void HeadlessBackend::showWindow(Window& top, bool show) {
  if (WindowInfo* w = find(top)) w->shown = show;
}

void HeadlessBackend::raiseWindow(Window& top) {
  if (WindowInfo* w = find(top)) ++w->raised;
}

void HeadlessBackend::setCloseCommand(Window& top, bool offered) {
  if (WindowInfo* w = find(top)) w->closeCommand = offered;
}

void HeadlessBackend::setModalFor(Window& box, Window& owner) {
  if (WindowInfo* w = find(box)) w->modalFor = &owner;
}

void HeadlessBackend::resizeWindow(Window& top, Size size) {
  if (WindowInfo* w = find(top)) {
    w->screenRect.w = static_cast<int>(std::lround(size.w));
    w->screenRect.h = static_cast<int>(std::lround(size.h));
  }
}

// At 4096 records the oldest 2048 are erased before the push, leaving 2049.
void HeadlessBackend::present(Window& top, cairo_surface_t* backBuffer,
                              const std::vector<DeviceRect>& dirty) {
  (void)backBuffer;
  // The record is for tests that look at the last few presents; a long run must not grow
  // it without bound, so the older half goes once it is large.
  constexpr std::size_t kMaxPresented = 4096;
  if (presented_.size() >= kMaxPresented)
    presented_.erase(presented_.begin(), presented_.begin() + kMaxPresented / 2);
  presented_.push_back(Presented{&top, dirty});
}

// The event is copied before it is popped, and the loop checks the queue again, so events the sink
// injects while handling one are delivered in the same call.
bool HeadlessBackend::deliver(const std::function<void(const InputEvent&)>& sink) {
  bool any = false;
  while (!pending_.empty()) {
    InputEvent e = pending_.front();
    pending_.pop_front();
    sink(e);
    any = true;
  }
  return any;
}

// Without block this returns true even when nothing was delivered. It returns false only when
// blocking with an empty queue, no idle input and no windows left.
bool HeadlessBackend::pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) {
  if (deliver(sink) || !block) return true;
  // An idle handler that itself waits for events must not recurse into itself.
  if (idle_ && !inIdle_) {
    inIdle_ = true;
    // Clears inIdle_ on every exit from the idle handler, exceptions included.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{inIdle_};
    DriverScope driver;
    idle_();
  }
  if (deliver(sink)) return true;
  if (windows_.empty()) return false;
  // A copy, because the sink may close windows, and closeWindow erases from windows_.
  auto windows = windows_;
  for (auto& w : windows) {
    InputEvent e;
    e.kind = InputEvent::Kind::Close;
    e.window = const_cast<Window*>(w.window);
    sink(e);
  }
  return true;
}

bool HeadlessBackend::captureMouse(Window& top, bool capture) {
  if (!capture) {
    if (captured_ == &top) captured_ = nullptr;
    return true;
  }
  ++captureAttempts_;
  if (captureFails_) return false;
  captured_ = &top;
  return true;
}

void HeadlessBackend::inject(const InputEvent& e) { pending_.push_back(e); }

void HeadlessBackend::motion(Window& top, int x, int y) {
  inject(InputEvent{InputEvent::Kind::Motion, &top, x, y, 1, 0});
}
void HeadlessBackend::buttonDown(Window& top, int x, int y, int button) {
  inject(InputEvent{InputEvent::Kind::ButtonDown, &top, x, y, button, 0});
}
void HeadlessBackend::buttonUp(Window& top, int x, int y, int button) {
  inject(InputEvent{InputEvent::Kind::ButtonUp, &top, x, y, button, 0});
}
void HeadlessBackend::click(Window& top, int x, int y) {
  buttonDown(top, x, y);
  buttonUp(top, x, y);
}
void HeadlessBackend::close(Window& top) {
  inject(InputEvent{InputEvent::Kind::Close, &top, 0, 0, 1, 0});
}
void HeadlessBackend::focusLost(Window& top) {
  inject(InputEvent{InputEvent::Kind::FocusLost, &top, 0, 0, 1, 0});
}
void HeadlessBackend::focusGained(Window& top) {
  inject(InputEvent{InputEvent::Kind::FocusGained, &top, 0, 0, 1, 0});
}
void HeadlessBackend::key(Window& top, int code, bool repeat) {
  inject(InputEvent{InputEvent::Kind::Key, &top, 0, 0, 1, code, repeat});
}

void HeadlessBackend::keyUp(Window& top, int code) {
  inject(InputEvent{InputEvent::Kind::KeyUp, &top, 0, 0, 1, code});
}
// The record moves at once, before the Moved event is delivered.
void HeadlessBackend::moved(Window& top, int x, int y) {
  if (WindowInfo* w = find(top)) {
    w->screenRect.x = x;
    w->screenRect.y = y;
  }
  inject(InputEvent{InputEvent::Kind::Moved, &top, x, y, 1, 0});
}
void HeadlessBackend::gone(Window& top) {
  inject(InputEvent{InputEvent::Kind::Gone, &top, 0, 0, 1, 0});
}

// Each open window gets its own Scale event carrying the normalised value.
void HeadlessBackend::changeDesktopScale(double scale) {
  scale_ = normalScale(scale);
  for (const WindowInfo& w : windows_) {
    InputEvent e;
    e.kind = InputEvent::Kind::Scale;
    e.window = const_cast<Window*>(w.window);
    e.scale = scale_;
    inject(e);
  }
}

void HeadlessBackend::zoom(Window& top, int step) {
  InputEvent e;
  e.kind = InputEvent::Kind::Zoom;
  e.window = &top;
  e.zoom = step;
  inject(e);
}

// Takes device pixels and converts them to logical ones at the window's current scale.
void HeadlessBackend::pointerAtPixel(Window& top, InputEvent::Kind kind, int px, int py) {
  const double scale = scaleOf(top);
  InputEvent e;
  e.kind = kind;
  e.window = &top;
  e.x = logicalPixelAt(px, scale);
  e.y = logicalPixelAt(py, scale);
  inject(e);
}

// A point in any window becomes the device pixel of its top-level window, and the event is
// addressed to that top level.
InputEvent HeadlessBackend::at(Window& w, Point p, InputEvent::Kind kind) {
  const DevicePixel d = devicePixelOf(w, p);
  InputEvent e;
  e.kind = kind;
  e.window = topLevelOf(w);
  e.x = d.col;
  e.y = d.row;
  return e;
}

void HeadlessBackend::motionAt(Window& w, Point p) { inject(at(w, p, InputEvent::Kind::Motion)); }
void HeadlessBackend::lbDownAt(Window& w, Point p) {
  inject(at(w, p, InputEvent::Kind::ButtonDown));
}
void HeadlessBackend::lbUpAt(Window& w, Point p) { inject(at(w, p, InputEvent::Kind::ButtonUp)); }
void HeadlessBackend::clickAt(Window& w, Point p) {
  lbDownAt(w, p);
  lbUpAt(w, p);
}

void HeadlessBackend::setIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

// The returned reference stays valid only as long as this backend remains installed.
HeadlessBackend& installHeadlessBackend(Size screen, double scale) {
  auto b = std::make_unique<HeadlessBackend>(screen, scale);
  HeadlessBackend& ref = *b;
  setBackend(std::move(b));
  return ref;
}

}  // namespace qv
