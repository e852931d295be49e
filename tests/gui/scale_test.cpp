// Where the scale comes from and what it changes below the controls: the X resources'
// Xft.dpi, the SDL backend's window and input at scale 2 (on SDL's offscreen driver), and
// a message box drawn at scale 2 and answered by a click at its logical position.
#include <SDL.h>

#include <cstdlib>

#include "gui_fixture.h"
#include "platform/backend/scale.h"
#include "platform/backend/sdl.h"
#include "sdl_pixels.h"

namespace qv::testing {
namespace {

TEST(DesktopScale, XftDpiOver96IsTheScale) {
  const struct {
    const char* resources;
    double scale;
  } cases[] = {
      {"Xft.dpi:\t192\n", 2},
      {"Xft.dpi:\t168\n", 1.75},
      {"Xft.dpi:\t144\n", 1.5},
      {"Xft.dpi:\t120\n", 1.25},
      {"Xft.dpi:\t110\n", 1.15},  // kept in 120ths: 137.5 of them, rounded
      {"Xft.dpi:\t96\n", 1},
      {"Xft.dpi:\t72\n", 1},   // never below 1
      {"Xft.dpi:\t480\n", 4},  // nor above 4
      {"*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
      {"  Xft.dpi : 192", 2},
      {"Xft.dpi:\t192\nXft.dpi:\t96\n", 1},  // the last setting wins
      {"Xft.dpix:\t192\n", 1},
      {"Xft.dpi:\tlarge\n", 1},
      {"Xft.dpi:\t0\n", 1},
      {"Xft.dpi:\t-144\n", 1},
      {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(scaleFromXResources(c.resources), c.scale) << c.resources;
}

class SdlScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto b = std::make_unique<SdlBackend>(2);
    if (!b->ok()) GTEST_SKIP() << "SDL's dummy video driver: " << b->error();
    sdl = b.get();
    setBackend(std::move(b));
    dlg = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({64, 48}));
    dlg->Create();
    dlg->Show();
    win = sdl->nativeWindow(*dlg);
    ASSERT_NE(win, nullptr);
  }
  void TearDown() override {
    dlg.reset();
    gui.reset();  // destroys the window and shuts SDL down
    unsetenv("SDL_VIDEODRIVER");
  }
  std::unique_ptr<GuiContext> gui = std::make_unique<GuiContext>();
  SdlBackend* sdl = nullptr;
  std::shared_ptr<QvpDialog> dlg;
  SDL_Window* win = nullptr;
};

TEST_F(SdlScaleTest, TheWindowHasTwiceThePixelsAndInputIsDividedBack) {
  int w = 0, h = 0;
  SDL_GetWindowSize(win, &w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 96);
  EXPECT_EQ(dlg->CurrentSize(), (Size{64, 48}));

  dlg->DrawingArea()->SetColorBG(rgb(255, 0, 0));
  auto p = New<QvpStatic>(dlg->DrawingArea(), nullptr, Value::array({0, 0}), Value::array({8, 8}));
  p->Create();
  p->SetColorBG(rgb(0, 0, 255));
  dispatchPending();
  // The static's 8 x 8 logical pixels in the lower-left corner: 16 x 16 on the screen.
  EXPECT_EQ(surfacePixel(win, 0, 95), 0x0000FFu);
  EXPECT_EQ(surfacePixel(win, 15, 80), 0x0000FFu);
  EXPECT_EQ(surfacePixel(win, 16, 80), 0xFF0000u);
  EXPECT_EQ(surfacePixel(win, 15, 79), 0xFF0000u);
  EXPECT_EQ(surfacePixel(win, 127, 0), 0xFF0000u);

  const int positions[][4] = {{15, 19, 7, 9}, {16, 18, 8, 9}, {127, 95, 63, 47}, {-1, -3, -1, -2}};
  for (const auto& at : positions) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(win);
    e.motion.x = at[0];
    e.motion.y = at[1];
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<InputEvent> got;
    sdl->pumpInput(false, [&](const InputEvent& in) { got.push_back(in); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, at[2]) << at[0];
    EXPECT_EQ(got[0].y, at[3]) << at[1];
  }
}

TEST_F(GuiTest, AMessageBoxIsDrawnAtScale2AndAnsweredAtItsLogicalPosition) {
  hb = &installHeadlessBackend(Size{1280, 1024}, 2);
  int rounds = 0;
  setBoxResponder([&](const BoxRecord&) {
    auto box = currentBoxWindow();
    const Size size = box->CurrentSize();
    cairo_surface_t* s = backBufferOf(*box);
    EXPECT_EQ(cairo_image_surface_get_width(s), 2 * int(size.w));
    EXPECT_EQ(cairo_image_surface_get_height(s), 2 * int(size.h));
    cairo_surface_flush(s);
    auto at = [&](int col, int row) {
      return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                     row * cairo_image_surface_get_stride(s) +
                                                     col * 4) &
             0xFFFFFFu;
    };
    // The OK button (logical pixels) has the focus ring, two logical pixels wide: four
    // of the buffer's, then the button's face.
    const DeviceRect ok = boxButtonRect(*box, 0);
    const int row = 2 * (ok.y + ok.h / 2);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(at(2 * ok.x + k, row), 0x0059CCu) << k;
    EXPECT_EQ(at(2 * ok.x + 4, row), 0xE1E1E1u);
    EXPECT_EQ(at(0, 0), 0xF0F0F0u);
    // The text is drawn at the buffer's resolution: black pixels on its line.
    int black = 0;
    for (int y = 0; y < 2 * ok.y; ++y)
      for (int x = 0; x < 2 * int(size.w); ++x) black += at(x, y) == 0;
    EXPECT_GT(black, 40);
    if (++rounds == 1) {
      hb->click(*box, ok.x + ok.w / 2, ok.y + ok.h / 2);
      return box::kKeepOpen;
    }
    ADD_FAILURE() << "the click did not answer the box";
    return 0;
  });
  EXPECT_EQ(MSGBOX("Drawn at twice the pixels", "Scale").number(), box::kResultOk);
  EXPECT_EQ(rounds, 1);
}

}  // namespace
}  // namespace qv::testing
