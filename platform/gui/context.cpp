// The context: which one is current, the one a program that never made one gets, and what
// a context holds of its own (the backend and the top-level windows).
#include <memory>

#include "platform/gui/context.h"
#include "platform/gui/state.h"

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
// (below), the geometry epoch and the switch that keeps geometry (window_geometry.cpp) and
// the repaint shortcuts (repaint.cpp). Below the layer, the process keeps the drawing
// switches and caches (draw/presspace.cpp, shape_cache.cpp, text.cpp, font.cpp,
// bitmap.cpp), the X error state (backend/x11.cpp), the bridge's accessible tree
// (a11y/bridge.cpp) and the runtime's settings, program, errors, call stack, databases and
// end request (runtime/settings.cpp, startup.cpp, error.cpp, callstack.cpp, database.cpp,
// ending.cpp).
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

}  // namespace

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
  // Then the modules' slices, the highest module's first, with the queued events among
  // them: while the backend that delivered the input is still there.
  for (auto it = state_->slices.rbegin(); it != state_->slices.rend(); ++it) it->reset();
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

Backend& backend() {
  GuiContext::State& s = gui_detail::state();
  if (!s.backend) s.backend = std::make_unique<NoBackend>();
  return *s.backend;
}

std::vector<WindowPtr> topLevelWindows() {
  std::vector<WindowPtr> out;
  for (auto& t : gui_detail::state().tops)
    if (!t->isDestroyed()) out.push_back(t);
  return out;
}

namespace gui_detail {

WindowPtr findTopLevel(const Window* w) {
  if (!w) return nullptr;
  for (auto& t : state().tops)
    if (t.get() == w && !t->isDestroyed()) return t;
  return nullptr;
}

}  // namespace gui_detail
}  // namespace qv
