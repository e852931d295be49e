// Top-level windows: the native windows behind them (opened, resized, closed through the
// backend), what the window system reports of them, and choosing the backend.
#include "platform/gui/toplevel.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/access.h"
#include "platform/gui/context.h"
#include "platform/gui/present.h"
#include "platform/gui/queue.h"
#include "platform/gui/routing.h"
#include "platform/gui/scale.h"
#include "platform/gui/state.h"
#include "platform/gui/toplevel_detail.h"
#include "platform/gui/window_node.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace gui_detail {

namespace {

// Opens (or, on a backend that has it open, moves) the native window of a top-level window
// with a fresh back buffer of its size; false as for makeTopLevel.
bool openNative(Window& w, const std::string& title, Point screenPos) {
  WindowNode::of(w).scale = openingScale();
  WindowNode::of(w).desktopScale = backend().scale();
  const Size size = remakeBackBuffer(w);
  WindowNode::of(w).nativeTitle = title;
  // Screen positions are y-up from the lower-left corner of the work area (the screen
  // without its panels), like everything else; the backend puts the lower-left corner of
  // the window's frame there.
  const DeviceRect area = backend().workArea();
  const int width = static_cast<int>(size.w), height = static_cast<int>(size.h);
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

// The window system moved a top-level window: its client area's top-left corner is now at
// `clientTopLeft` on the screen. CurrentPos follows (boxes are centred on it).
void windowMoved(Window& top, DevicePixel clientTopLeft) {
  // The inverse of openNative's placing: the position that puts the client area there.
  const DeviceRect area = backend().workArea();
  const Size size = top.CurrentSize();
  WindowNode::of(top).pos = Point{double(clientTopLeft.col - area.x),
                                  double(area.y + area.h - clientTopLeft.row) - size.h};
}

// The native window of a top-level window went away without the program asking (another
// client destroyed it): nothing is shown in it any more, and a close request follows.
void nativeWindowGone(Window& top) { WindowNode::of(top).nativeGone = true; }

}  // namespace

bool makeTopLevel(Window& w, const std::string& title, Point screenPos, Size size, bool shown) {
  WindowPtr self = sharedOf(&w);
  if (!self) return false;  // a top-level window must be owned by a shared pointer (New<T>)
  WindowNode& node = WindowNode::of(w);
  node.pos = screenPos;
  node.size = size;
  node.topLevel = true;
  node.created = true;
  node.shown = shown;
  geometryChanged();
  auto& tops = state().tops;
  if (std::find(tops.begin(), tops.end(), self) == tops.end()) tops.push_back(self);
  return openNative(w, title, screenPos);
}

void noteWindowSystem(const InputEvent& in) {
  using K = InputEvent::Kind;
  WindowPtr top = findTopLevel(in.window);
  if (!top) return;
  if (in.kind == K::Moved) {
    windowMoved(*top, DevicePixel{in.x, in.y});
  } else if (in.kind == K::Gone) {
    nativeWindowGone(*top);
  } else if (in.kind == K::Scale) {
    desktopScaleChanged(*top, in.scale);
  } else if (in.kind == K::Zoom) {
    zoom(*top, in.zoom);
  }
}

void closeNative(Window& w) {
  accessChanged(w, AccessChange::Shown);
  if (GuiContext* ctx = GuiContext::currentIfAny()) {
    GuiContext::State& s = ctx->state();
    if (s.backend) s.backend->closeWindow(w);
    s.tops.erase(std::remove_if(s.tops.begin(), s.tops.end(),
                                [&w](const WindowPtr& t) { return t.get() == &w; }),
                 s.tops.end());
  }
  WindowNode& node = WindowNode::of(w);
  if (node.surface) {
    cairo_surface_destroy(node.surface);
    node.surface = nullptr;
  }
  node.dirty.clear();
}

void resizeNative(Window& w) {
  const Size size = remakeBackBuffer(w);
  backend().resizeWindow(w, size);
}

}  // namespace gui_detail

// ---- the API ------------------------------------------------------------------------------

void setBackend(std::unique_ptr<Backend> b) {
  GuiContext::State& s = gui_detail::state();
  s.backend = std::move(b);
  if (!s.backend) return;
  for (auto& t : s.tops) {
    if (t->isDestroyed()) continue;
    gui_detail::openNative(*t, WindowNode::of(*t).nativeTitle, t->CurrentPos());
    if (t->isVisible()) s.backend->showWindow(*t, true);
    postPaint(t);
  }
  gui_detail::dropPointerHolders();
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

}  // namespace qv
