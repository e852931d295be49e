// One run of the demo for the shell tests: Main on the headless backend in a fresh working
// directory, driven by steps that run whenever the event queue is idle.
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
#include "platform/gui/detail.h"
#include "platform/runtime/runtime.h"
#include "shell/Program.h"

namespace qv {

namespace fs = std::filesystem;

// Runs in a fresh working directory, with or without the sample "Files.bmp".
class WorkDir {
 public:
  explicit WorkDir(bool withSample) {
    dir_ = fs::temp_directory_path() /
           ("gallery-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(dir_);
    if (withSample) fs::copy_file(fs::path(QV_SAMPLE_DIR) / "Files.bmp", dir_ / "Files.bmp");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~WorkDir() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  static inline int counter_ = 0;
  fs::path dir_, old_;
};

// One run of Main. Each step runs when the event queue is idle; a step that returns true
// has given the application input and waits for the next idle moment.
class GalleryRun {
 public:
  using Step = std::function<bool(GalleryRun&)>;

  explicit GalleryRun(bool withSample = true)
      : dir_(withSample), backend_(installHeadlessBackend()) {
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
      const DeviceRect d = WindowNode::of(*which(r)).deviceRect();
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
    cairo_surface_t* s = dialog()->backBuffer();
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return rgbColour((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
  }
  double background() const { return pixel(780, 10); }  // a spot no control covers
  HeadlessBackend& backend() { return backend_; }

 private:
  GuiContext gui_;  // fresh for each run
  WorkDir dir_;
  HeadlessBackend& backend_;
  const MainState* state_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace qv
