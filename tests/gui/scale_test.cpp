// Where the scale comes from and what it changes below the controls: the X resources'
// Xft.dpi, the SDL backend's window and input at scale 2 (on SDL's offscreen driver), a
// message box drawn at scale 2 and answered by a click at its logical position, the zoom
// keys' steps, and a change of the scale at run time (a new back buffer of the window's
// logical size, drawn afresh; a box that is open changes with it).
#include <SDL.h>

#include <cstdlib>

#include "gui_fixture.h"
#include "platform/backend/scale.h"
#include "platform/backend/sdl.h"
#include "platform/draw/snap.h"
#include "tests/support/sdl_dialog.h"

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

// A message box at a fractional scale: the focused button's ring, two logical pixels wide,
// takes exactly their device pixels on each side, with the box's background outside and
// the button's face inside, nothing blended between.
TEST_F(GuiTest, AMessageBoxsButtonsLieOnWholeDevicePixelsAtFractionalScales) {
  for (double scale : {1.25, 1.75}) {
    SCOPED_TRACE(scale);
    headless = &installHeadlessBackend(Size{1280, 1024}, scale);
    setBoxResponder([&](const BoxRecord&) {
      auto box = currentBoxWindow();
      cairo_surface_t* s = backBufferOf(*box);
      cairo_surface_flush(s);
      auto at = [&](int col, int row) {
        return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                       row * cairo_image_surface_get_stride(s) +
                                                       col * 4) &
               0xFFFFFFu;
      };
      const DeviceRect ok = boxButtonRect(*box, 0);
      auto edge = [scale](int v) { return deviceEdge(v, scale); };
      const int row = edge(ok.y + ok.h / 2), col = edge(ok.x + ok.w / 2);
      // Across the left and the right side, and down the top and the bottom.
      for (int x = edge(ok.x); x < edge(ok.x + 2); ++x) EXPECT_EQ(at(x, row), 0x0059CCu) << x;
      for (int x = edge(ok.x + ok.w - 2); x < edge(ok.x + ok.w); ++x)
        EXPECT_EQ(at(x, row), 0x0059CCu) << x;
      for (int y = edge(ok.y); y < edge(ok.y + 2); ++y) EXPECT_EQ(at(col, y), 0x0059CCu) << y;
      for (int y = edge(ok.y + ok.h - 2); y < edge(ok.y + ok.h); ++y)
        EXPECT_EQ(at(col, y), 0x0059CCu) << y;
      EXPECT_EQ(at(edge(ok.x) - 1, row), 0xF0F0F0u);
      EXPECT_EQ(at(edge(ok.x + ok.w), row), 0xF0F0F0u);
      EXPECT_EQ(at(col, edge(ok.y) - 1), 0xF0F0F0u);
      EXPECT_EQ(at(col, edge(ok.y + ok.h)), 0xF0F0F0u);
      EXPECT_EQ(at(edge(ok.x + 2), row), 0xE1E1E1u);
      EXPECT_EQ(at(edge(ok.x + ok.w - 2) - 1, row), 0xE1E1E1u);
      return static_cast<int>(box::kResultOk);
    });
    EXPECT_EQ(MSGBOX("Drawn on whole pixels", "Scale").number(), box::kResultOk);
  }
}

// The buffer's size in device pixels.
std::pair<int, int> pixelsOf(Window& w) {
  cairo_surface_t* s = backBufferOf(w);
  return {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
}

TEST_F(GuiTest, ZoomKeysStepEveryWindowThroughTheScalesAndCtrl0ReturnsToTheDesktops) {
  headless = &installHeadlessBackend(Size{1280, 1024}, 1.3);  // a desktop between two steps
  auto a = makeDialog(64, 48, "A"), b = makeDialog(30, 20, "B");
  dispatchPending();
  ASSERT_EQ(scaleOf(*a), 1.3);
  const struct {
    int step;
    double scale;
  } keys[] = {{+1, 1.5}, {+1, 1.75}, {+1, 2},    {+1, 2.5}, {+1, 3}, {+1, 4},    {+1, 4},
              {-1, 3},   {0, 1.3},   {-1, 1.25}, {-1, 1},   {-1, 1}, {+1, 1.25}, {0, 1.3}};
  for (const auto& k : keys) {
    headless->zoom(*b, k.step);
    dispatchPending();
    SCOPED_TRACE("zoom " + std::to_string(k.step) + " to " + std::to_string(k.scale));
    for (Window* w : {static_cast<Window*>(a.get()), static_cast<Window*>(b.get())}) {
      EXPECT_EQ(scaleOf(*w), k.scale);
      const Size size = w->CurrentSize();
      EXPECT_EQ(pixelsOf(*w),
                std::make_pair(deviceEdge(size.w, k.scale), deviceEdge(size.h, k.scale)));
    }
    EXPECT_EQ(a->CurrentSize(), (Size{64, 48})) << "the logical size stays";
  }
  // A window opened while zoomed opens at the zoom; a new desktop scale ends the zoom.
  headless->zoom(*a, +1);
  dispatchPending();
  auto c = makeDialog(10, 10, "C");
  EXPECT_EQ(scaleOf(*c), 1.5);
  headless->changeDesktopScale(1.75);
  dispatchPending();
  for (Window* w : {a.get(), b.get(), c.get()}) EXPECT_EQ(scaleOf(*w), 1.75);
  auto d = makeDialog(10, 10, "D");
  EXPECT_EQ(scaleOf(*d), 1.75);
}

TEST_F(GuiTest, ANewScaleRedrawsTheWindowWholeAtItAndInputFollows) {
  auto dlg = makeDialog(40, 30);
  dlg->DrawingArea()->SetColorBG(rgb(255, 0, 0));
  auto p = makeProbe(dlg->DrawingArea(), "p", 10, 10, 8, 6, rgb(0, 0, 255));
  dispatchPending();
  headless->clearPresented();
  headless->changeDesktopScale(1.75);
  dispatchPending();                                  // which presents what changed
  ASSERT_EQ(pixelsOf(*dlg), std::make_pair(70, 53));  // 40 x 30 at 1.75, rounded
  // Presented whole, and every device pixel drawn: the probe's 8 x 6 logical pixels from
  // (10, 14) down from the top-left corner take device pixels [18, 32) x [25, 35).
  ASSERT_FALSE(headless->presented().empty());
  EXPECT_EQ(headless->presented().back().rects,
            std::vector<DeviceRect>{(DeviceRect{0, 0, 40, 30})});
  cairo_surface_t* s = backBufferOf(*dlg);
  auto at = [&](int col, int row) { return test::argbAt(s, col, row) & 0xFFFFFFu; };
  for (int row = 0; row < 53; ++row)
    for (int col = 0; col < 70; ++col) {
      const bool inProbe = col >= 18 && col < 32 && row >= 25 && row < 35;
      ASSERT_EQ(at(col, row), inProbe ? 0x0000FFu : 0xFF0000u) << col << ", " << row;
    }
  // A click on the probe's first and last device pixels reaches it; one beside does not.
  for (const auto& px : {std::pair{18, 25}, std::pair{31, 34}, std::pair{17, 25}, std::pair{32, 34},
                         std::pair{18, 35}}) {
    log.clear();
    headless->pointerAtPixel(*dlg, InputEvent::Kind::ButtonDown, px.first, px.second);
    headless->pointerAtPixel(*dlg, InputEvent::Kind::ButtonUp, px.first, px.second);
    dispatchPending();
    const bool inside = px.first >= 18 && px.first < 32 && px.second >= 25 && px.second < 35;
    EXPECT_EQ(log.size(), inside ? 2u : 0u) << px.first << ", " << px.second;
  }
}

TEST_F(GuiTest, ABoxThatIsOpenTakesTheNewScaleWithItsOwner) {
  auto dlg = makeDialog(200, 100);
  dispatchPending();
  int rounds = 0;
  setBoxResponder([&](const BoxRecord&) {
    auto box = currentBoxWindow();
    if (++rounds == 1) {
      headless->changeDesktopScale(1.5);
      return box::kKeepOpen;
    }
    EXPECT_EQ(scaleOf(*box), 1.5);
    EXPECT_EQ(scaleOf(*dlg), 1.5);
    const Size size = box->CurrentSize();
    EXPECT_EQ(pixelsOf(*box), std::make_pair(deviceEdge(size.w, 1.5), deviceEdge(size.h, 1.5)));
    return static_cast<int>(box::kResultOk);
  });
  EXPECT_EQ(MSGBOX("Open while the scale changes", "Scale").number(), box::kResultOk);
  EXPECT_EQ(rounds, 2);
}

}  // namespace
}  // namespace qv::testing
