// One run of the demo for the shell tests: Main on the headless backend in a fresh working
// folder (with or without the sample "Files.bmp"), driven by steps that run whenever the
// event queue is idle.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/rgb.h"
#include "controls/ShadowText.h"
#include "errors/ErrorSys.h"
#include "platform/backend/headless.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/inspect.h"
#include "platform/runtime/runtime.h"
#include "shell/program.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_dir.h"

namespace qv {

namespace fs = std::filesystem;

// One run of Main. Each step runs when the event queue is idle; a step that returns true
// has given the application input and waits for the next idle moment.
class GalleryRun {
 public:
  using Step = std::function<bool(GalleryRun&)>;

  explicit GalleryRun(bool withSample = true) : backend_(installHeadlessBackend()) {
    if (withSample) dir_.copyIn(fs::path(QV_SAMPLE_DIR) / "Files.bmp");
    setMainShownHook([this](const MainState& s) { state_ = &s; });
    backend_.setIdleHandler([this] {
      while (state_ && next_ < steps_.size())
        if (steps_[next_++](*this)) return;
    });
  }
  ~GalleryRun() {
    setMainShownHook({});
    backend_.setIdleHandler({});
  }

  GalleryRun& then(Step s) {
    steps_.push_back(std::move(s));
    return *this;
  }
  // Checks run at an idle moment, give no input.
  GalleryRun& check(std::function<void(GalleryRun&)> f) {
    return then([f](GalleryRun& r) {
      f(r);
      return false;
    });
  }
  GalleryRun& clickOn(std::function<WindowPtr(GalleryRun&)> which) {
    return then([which](GalleryRun& r) {
      const DeviceRect d = deviceRectOf(*which(r));
      const int x = d.x + d.w / 2, y = d.y + d.h / 2;
      r.backend_.motion(*r.dialog(), x, y);
      r.backend_.click(*r.dialog(), x, y);
      return true;
    });
  }
  Value run() {
    Value result = Main();
    state_ = nullptr;
    return result;
  }
  // Main as the program's main routine, with ErrorSys as its error system, under the start
  // operation; the exit code. The error callback in force before is put back.
  int runAsProgram() {
    const Value before = ERRORBLOCK();
    Roles roles;
    roles.errorSys = ErrorSys;
    roles.main = Main;
    const int code = startProgram(roles);
    state_ = nullptr;
    ERRORBLOCK(before);
    return code;
  }

  const MainState& state() const { return *state_; }
  std::shared_ptr<QvpDialog> dialog() const { return state_->oDlg; }
  std::vector<WindowPtr> controls() const { return dialog()->DrawingArea()->ChildList(); }
  WindowPtr captioned(const std::string& caption) const {
    for (auto& w : controls())
      if (auto c = std::dynamic_pointer_cast<ShadowText>(w); c && c->Caption == caption) return c;
    ADD_FAILURE() << "no control captioned " << caption;
    return dialog()->DrawingArea();
  }
  // The back buffer's pixel as a packed RGB colour (column, row from the top-left).
  double pixel(int x, int y) const {
    return test::packed(test::rgbAt(dialog()->backBuffer(), x, y));
  }
  double background() const { return pixel(780, 10); }  // a spot no control covers
  HeadlessBackend& backend() { return backend_; }

 private:
  GuiContext gui_;  // fresh for each run
  test::TempDir dir_{"gallery-test", test::TempDir::Enter::kYes};
  HeadlessBackend& backend_;
  const MainState* state_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace qv
