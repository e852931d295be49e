// The SDL backend on SDL's offscreen "dummy" video driver, for tests of what reaches a
// native window and how SDL's events become the window layer's input.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/sdl.h"
#include "platform/gui/app.h"
#include "platform/gui/context.h"
#include "platform/gui/window.h"

namespace qv::test {

// A shown dialog of 64 x 48 on an SDL backend at `scale` (0: the desktop's), and its
// native window. Skipped when SDL cannot start the dummy driver.
class SdlDialogTest : public ::testing::Test {
 protected:
  explicit SdlDialogTest(double scale = 0) : scale_(scale) {}
  void SetUp() override;
  void TearDown() override;

  // The window surface's pixel (x, y) as 0xRRGGBB, whatever the surface's format.
  std::uint32_t surfacePixel(int x, int y) const;
  // The input SDL has queued, as the backend hands it to the window layer.
  std::vector<InputEvent> pump();

  std::unique_ptr<GuiContext> gui = std::make_unique<GuiContext>();
  SdlBackend* sdl = nullptr;
  std::shared_ptr<QvpDialog> dlg;
  SDL_Window* win = nullptr;

 private:
  double scale_;
};

}  // namespace qv::test
