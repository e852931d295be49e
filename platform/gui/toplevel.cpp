// Top-level windows and presenting: the context that holds them, the native windows behind
// them (opened, resized, closed through the backend), their back buffers and what changed
// in them, and showing those changes.
#include <algorithm>
#include <cmath>

#include "platform/draw/device.h"
#include "platform/draw/snap.h"
#include "platform/gui/access.h"
#include "platform/gui/app.h"
#include "platform/gui/state.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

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

// Which context is current. Everything else of the window layer lives in its context,
// except what is process-wide on purpose, each said where it is kept: the implicit context
// (below), the geometry epoch (node.cpp) and the repaint shortcuts (repaint.cpp). Below the
// layer, the process keeps the X error state (backend/x11.cpp), the accessible tree of the
// bridge (a11y/bridge.cpp), the drawing switches and caches (draw/presspace.cpp,
// shape_cache.cpp, text.cpp, font.cpp) and the runtime's settings, program, error and
// database state (runtime/settings.cpp, startup.cpp, error.cpp, database.cpp).
GuiContext* currentContext = nullptr;

// A program or test that never made a context gets one at the first use; it ends with the
// program (its windows destroyed, its backend shut down).
struct ImplicitContext {
  std::unique_ptr<GuiContext> context;
  bool ended = false;
  ~ImplicitContext() {
    context.reset();
    ended = true;
  }
};
ImplicitContext implicit;

// A fresh back buffer of the window's size; its whole-pixel width and height.
Size remakeBackBuffer(Window& w) {
  const Size size = w.CurrentSize();
  const int width = std::max(1, static_cast<int>(std::lround(size.w)));
  const int height = std::max(1, static_cast<int>(std::lround(size.h)));
  WindowNode& node = WindowNode::of(w);
  if (node.surface) cairo_surface_destroy(node.surface);
  node.surface = makeBackBuffer(width, height, node.scale);
  node.dirty.clear();
  return Size{double(width), double(height)};
}

}  // namespace

// ---- the context --------------------------------------------------------------------------

GuiContext::GuiContext(std::unique_ptr<Backend> b)
    : state_(std::make_unique<State>()), previous_(currentContext) {
  state_->backend = std::move(b);
  currentContext = this;
}

GuiContext::~GuiContext() {
  // Its windows go while it is current, so that they forget themselves here.
  GuiContext* was = currentContext;
  currentContext = this;
  auto tops = state_->tops;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) (*it)->Destroy();
  state_->tops.clear();
  state_->input.clear();
  state_->paints.clear();
  state_->backend.reset();
  currentContext = was == this ? previous_ : was;
}

GuiContext& GuiContext::current() {
  if (currentContext) return *currentContext;
  if (!implicit.ended) {
    implicit.context = std::make_unique<GuiContext>();
    return *implicit.context;
  }
  // Only a window torn down after the program's static destruction began gets here: it
  // gets a context that is never ended, since nothing is left to end it in order.
  return *new GuiContext();
}

GuiContext* GuiContext::currentIfAny() { return currentContext; }

// ---- top-level windows ------------------------------------------------------------------

namespace gui_detail {

WindowPtr findTopLevel(const Window* w) {
  if (!w) return nullptr;
  for (auto& t : state().tops)
    if (t.get() == w && !t->isDestroyed()) return t;
  return nullptr;
}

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

void windowMoved(Window& top, DevicePixel clientTopLeft) {
  // The inverse of openNative's placing: the position that puts the client area there.
  const DeviceRect area = backend().workArea();
  const Size size = top.CurrentSize();
  WindowNode::of(top).pos = Point{double(clientTopLeft.col - area.x),
                                  double(area.y + area.h - clientTopLeft.row) - size.h};
}

void nativeWindowGone(Window& top) { WindowNode::of(top).nativeGone = true; }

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

void rescaleTopLevel(Window& top, double scale) {
  WindowNode& node = WindowNode::of(top);
  scale = normalScale(scale);
  if (!node.topLevel || top.isDestroyed() || !node.surface || scale == node.scale) return;
  node.scale = scale;
  const Size size = remakeBackBuffer(top);
  backend().resizeWindow(top, size);
  accessChanged(top, AccessChange::Extents);
  postPaint(sharedOf(&top));
}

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

// The one place that shows back buffers: a backend that presents differently replaces
// only Backend::present.
void presentAll() {
  auto tops = state().tops;
  for (auto& t : tops) {
    WindowNode& node = WindowNode::of(*t);
    if (t->isDestroyed() || !node.surface) continue;
    drawFocusRing(*t);
    if (node.dirty.empty()) continue;
    cairo_surface_flush(node.surface);
    auto dirty = std::move(node.dirty);
    node.dirty.clear();
    backend().present(*t, node.surface, dirty);
  }
}

}  // namespace gui_detail

// ---- the API ------------------------------------------------------------------------------

Backend& backend() {
  GuiContext::State& s = gui_detail::state();
  if (!s.backend) s.backend = std::make_unique<NoBackend>();
  return *s.backend;
}

// Windows that are open keep working: they get a native window on the new backend.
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
  s.capture.reset();
  s.pressed.reset();
}

std::vector<WindowPtr> topLevelWindows() {
  std::vector<WindowPtr> out;
  for (auto& t : gui_detail::state().tops)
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

}  // namespace qv
