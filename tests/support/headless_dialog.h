// Window-layer fixtures on the headless backend (no display): a fresh context and backend
// for each test, dialogs made on it, and a ready dialog with its drawing area.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/backend/headless.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/context.h"
#include "platform/gui/inspect.h"
#include "platform/gui/window.h"
#include "tests/support/error_recorder.h"
#include "tests/support/pixels.h"

namespace qv::test {

class HeadlessTest : public ::testing::Test {
 protected:
  // A headless backend with a 1280 x 1024 screen at `scale`.
  void SetUp() override;
  // A created (not shown) dialog at {x, y} with a client area of w x h.
  std::shared_ptr<QvpDialog> makeDialog(double w = 200, double h = 100, const char* title = "T",
                                        double x = 0, double y = 0);
  Rgb pixel(Window& w, int x, int y) { return windowPixel(w, x, y); }

  GuiContext gui;    // fresh for each test
  double scale = 1;  // set before SetUp: the screen pixels for each logical pixel
  HeadlessBackend* headless = nullptr;
};

// A dialog "dialog" of 400 x 300 with its drawing area in `background`, drawn, and every
// runtime error recorded (answered with the operation's default).
class HeadlessDialogTest : public HeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  Rgb backgroundRgb{255, 255, 255};
  double background = packed(backgroundRgb);
  ErrorRecorder raised;
  std::shared_ptr<QvpDialog> dlg;
  std::shared_ptr<QvpDrawingArea> da;
};

}  // namespace qv::test
