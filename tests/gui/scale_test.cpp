// Where the scale comes from and what it changes below the controls: the X resources'
// Xft.dpi, screen positions divided back to logical pixels, the SDL backend's window and
// input at scale 2 (on SDL's offscreen driver), and a message box drawn at scale 2 and
// answered by a click at its logical position.
#include <SDL.h>

#include <cstdlib>

#include "gui_fixture.h"
#include "platform/backend/scale.h"
#include "platform/backend/sdl.h"
#include "tests/support/sdl_dialog.h"

namespace qv::testing {
namespace {

TEST(DesktopScale, XftDpiOf144OrMoreAsksForScale2) {
  const struct {
    const char* resources;
    int scale;
  } cases[] = {
      {"Xft.dpi:\t192\n", 2},
      {"Xft.dpi:\t144\n", 2},
      {"Xft.dpi:\t143.9\n", 1},
      {"Xft.dpi:\t96\n", 1},
      {"*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
      {"  Xft.dpi : 192", 2},
      {"Xft.dpi:\t192\nXft.dpi:\t96\n", 1},  // the last setting wins
      {"Xft.dpix:\t192\n", 1},
      {"Xft.dpi:\tlarge\n", 1},
      {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(scaleFromXResources(c.resources), c.scale) << c.resources;
}

TEST(DesktopScale, ScreenPositionsAreDividedBackToTheLogicalPixelTheyLieIn) {
  const int cases[][3] = {{0, 2, 0},   {1, 2, 0},   {2, 2, 1},   {1599, 2, 799}, {-1, 2, -1},
                          {-2, 2, -1}, {-3, 2, -2}, {-5, 1, -5}, {7, 1, 7}};
  for (const auto& c : cases) EXPECT_EQ(toLogical(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

class SdlScaleTest : public test::SdlDialogTest {
 protected:
  SdlScaleTest() : SdlDialogTest(2) {}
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
  EXPECT_EQ(surfacePixel(0, 95), 0x0000FFu);
  EXPECT_EQ(surfacePixel(15, 80), 0x0000FFu);
  EXPECT_EQ(surfacePixel(16, 80), 0xFF0000u);
  EXPECT_EQ(surfacePixel(15, 79), 0xFF0000u);
  EXPECT_EQ(surfacePixel(127, 0), 0xFF0000u);

  const int positions[][4] = {{15, 19, 7, 9}, {16, 18, 8, 9}, {127, 95, 63, 47}, {-1, -3, -1, -2}};
  for (const auto& at : positions) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(win);
    e.motion.x = at[0];
    e.motion.y = at[1];
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    const std::vector<InputEvent> got = pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, at[2]) << at[0];
    EXPECT_EQ(got[0].y, at[3]) << at[1];
  }
}

TEST_F(GuiTest, AMessageBoxIsDrawnAtScale2AndAnsweredAtItsLogicalPosition) {
  headless = &installHeadlessBackend(Size{1280, 1024}, 2);
  int rounds = 0;
  setBoxResponder([&](const BoxRecord&) {
    auto box = currentBoxWindow();
    const Size size = box->CurrentSize();
    cairo_surface_t* s = backBufferOf(*box);
    EXPECT_EQ(cairo_image_surface_get_width(s), 2 * int(size.w));
    EXPECT_EQ(cairo_image_surface_get_height(s), 2 * int(size.h));
    auto at = [&](int col, int row) { return test::argbAt(s, col, row) & 0xFFFFFFu; };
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
      headless->click(*box, ok.x + ok.w / 2, ok.y + ok.h / 2);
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
