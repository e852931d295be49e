/*
 * Sets up an SDL backend on the dummy video driver with one shown dialog and its native window,
 * and tears both down in order after the test.
 */
#include "tests/support/sdl_dialog.h"

#include <cstdlib>

namespace qv::test {

void SdlDialogTest::SetUp() {
  // The variable must be set before the backend starts SDL for the dummy driver to be chosen.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto b = std::make_unique<SdlBackend>(scale_);
  // GTEST_SKIP returns from SetUp, so sdl and dlg stay unset.
  if (!b->ok()) GTEST_SKIP() << "SDL's dummy video driver: " << b->error();
  sdl = b.get();
  setBackend(std::move(b));
  dlg = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({64, 48}));
  dlg->Create();
  dlg->Show();
  win = sdl->nativeWindow(*dlg);
  ASSERT_NE(win, nullptr);
}

void SdlDialogTest::TearDown() {
  // The dialog is released while its context still exists, before the context shuts SDL down.
  dlg.reset();
  gui.reset();  // destroys the window and shuts SDL down
  unsetenv("SDL_VIDEODRIVER");
}

std::uint32_t SdlDialogTest::surfacePixel(int x, int y) const {
  SDL_Surface* s = SDL_GetWindowSurface(win);
  const Uint32 raw =
      *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
  Uint8 r, g, b;
  SDL_GetRGB(raw, s->format, &r, &g, &b);
  // SDL_GetRGB undoes the surface's own format, so the result is 0xRRGGBB for any layout.
  return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

std::vector<InputEvent> SdlDialogTest::pump() {
  std::vector<InputEvent> got;
  sdl->pumpInput(false, [&](const InputEvent& e) { got.push_back(e); });
  return got;
}

}  // namespace qv::test
