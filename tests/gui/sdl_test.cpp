// The SDL backend on SDL's offscreen "dummy" video driver: what reaches the window surface
// when presenting, and how SDL's events become the window layer's input.
#include <SDL.h>

#include <cstdlib>

#include "gui_fixture.h"
#include "platform/backend/sdl.h"
#include "tests/support/sdl_dialog.h"

namespace qv::testing {
namespace {

// Fixture helpers build SDL events addressed to the window `win` by its ID; the tests check that
// the backend then reports them as input of `dlg`.
class SdlTest : public test::SdlDialogTest {
 protected:
  // SDL_PushEvent returns 1 only when the event was queued; 0 means an event filter dropped it.
  // The ASSERT leaves only this helper, so the calling test carries on.
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Zero-initialising the event leaves every field not set here at 0.
  SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(win);
    e.window.event = what;
    return e;
  }
  // The repeat field stays 0 from the zero-initialisation, so SDL does not mark this press as a
  // repeat unless the caller sets it.
  SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(win);
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
  }
};

TEST_F(SdlTest, PresentingCopiesOnlyTheChangedRectangleToTheWindowSurface) {
  dlg->DrawingArea()->SetColorBG(rgb(255, 0, 0));
  dispatchPending();
  EXPECT_EQ(surfacePixel(0, 0), 0xFF0000u);
  EXPECT_EQ(surfacePixel(63, 47), 0xFF0000u);

  // An 8x8 static at (0, 0) of the drawing area lands at the surface's bottom-left: device row 48
  // - 0 - 8 = 40, so pixel (0, 47) lies inside it.
  auto p = New<QvpStatic>(dlg->DrawingArea(), nullptr, Value::array({0, 0}), Value::array({8, 8}));
  p->Create();
  p->SetColorBG(rgb(0, 0, 255));
  dispatchPending();
  EXPECT_EQ(surfacePixel(0, 47), 0x0000FFu) << "lower-left corner";
  // Paint the buffer behind the window layer's back: not presented, so not on screen.
  cairo_t* cr = cairo_create(dlg->backBuffer());
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Only the static's rectangle is repainted and presented. Its blue covers the green there, while
  // the rest of the surface keeps the red it was last given.
  p->InvalidateRect();
  dispatchPending();
  EXPECT_EQ(surfacePixel(0, 47), 0x0000FFu) << "the static's own area";
  EXPECT_EQ(surfacePixel(30, 20), 0xFF0000u) << "outside it nothing was presented";
}

TEST_F(SdlTest, SdlEventsBecomeInputOfTheirWindow) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    int code;
  } keys[] = {
      {SDLK_RETURN, 0, key::kEnter},       {SDLK_KP_ENTER, 0, key::kEnter},
      {SDLK_ESCAPE, 0, key::kEscape},      {SDLK_TAB, 0, key::kTab},
      {SDLK_TAB, KMOD_LSHIFT, key::kLeft}, {SDLK_LEFT, 0, key::kLeft},
      {SDLK_RIGHT, 0, key::kRight},        {SDLK_UP, 0, key::kUp},
      {SDLK_DOWN, 0, key::kDown},          {SDLK_a, 0, 'a'},
  };
  for (const auto& k : keys) {
    push(keyDown(k.sym, k.mod));
    auto got = pump();
    ASSERT_EQ(got.size(), 1u) << k.sym;
    EXPECT_EQ(got[0].kind, InputEvent::Kind::Key);
    EXPECT_EQ(got[0].key, k.code) << k.sym;
    EXPECT_EQ(got[0].window, dlg.get());
  }
  push(keyDown(SDLK_F5));
  EXPECT_TRUE(pump().empty()) << "keys without a code are not passed on";

  // A left button press followed by a focus loss must come out in the same order, as two events,
  // with button 1 and the press's window coordinates.
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.windowID = SDL_GetWindowID(win);
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 7;
  down.button.y = 9;
  push(down);
  push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  auto got = pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, InputEvent::Kind::ButtonDown);
  EXPECT_EQ(got[0].button, 1);
  EXPECT_EQ(got[0].x, 7);
  EXPECT_EQ(got[0].y, 9);
  EXPECT_EQ(got[1].kind, InputEvent::Kind::FocusLost);
}

TEST_F(SdlTest, TheCloseButtonClosesItsWindowAndQuitDoesNotStandInForIt) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // SDL_QUIT yields no input; only the window's own close event becomes a kClose aimed at dlg.
  EXPECT_TRUE(pump().empty());

  push(windowEvent(SDL_WINDOWEVENT_CLOSE));
  Value mp1, mp2;
  ObjectPtr target;
  EXPECT_EQ(APPEVENT(mp1, mp2, target), event::kClose);
  EXPECT_EQ(target, dlg);
}

TEST_F(SdlTest, AFrameIsOneUpdateOfTheWindowSurfaceWithAllItsRectangles) {
  dispatchPending();
  auto a = New<QvpStatic>(dlg->DrawingArea(), nullptr, Value::array({0, 0}), Value::array({8, 8}));
  auto b =
      New<QvpStatic>(dlg->DrawingArea(), nullptr, Value::array({40, 30}), Value::array({8, 8}));
  a->Create();
  b->Create();
  dispatchPending();
  sdl->clearSurfaceUpdates();
  a->SetColorBG(rgb(0, 0, 255));
  b->SetColorBG(rgb(0, 255, 0));
  dispatchPending();
  ASSERT_EQ(sdl->surfaceUpdates().size(), 1u);
  // The rectangles are flipped vertically into device rows. (0, 0) with height 8 gives row 48 - 0
  // - 8 = 40, and (40, 30) gives row 48 - 30 - 8 = 10. Both go out in one surface update.
  EXPECT_EQ(sdl->surfaceUpdates()[0], (std::vector<DeviceRect>{{0, 40, 8, 8}, {40, 10, 8, 8}}));
  EXPECT_EQ(surfacePixel(0, 47), 0x0000FFu);
  EXPECT_EQ(surfacePixel(40, 10), 0x00FF00u);
}

TEST_F(SdlTest, OnlyAnExposureSendsTheWindowAgainAndOnlyOnce) {
  dispatchPending();
  sdl->clearSurfaceUpdates();
  push(windowEvent(SDL_WINDOWEVENT_SHOWN));
  push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
  EXPECT_TRUE(pump().empty());
  // Neither a show nor a size change triggers a repaint of the surface.
  EXPECT_TRUE(sdl->surfaceUpdates().empty()) << "nothing was lost";
  // Off X11 an exposure names no rectangle: all of the window goes again.
  push(windowEvent(SDL_WINDOWEVENT_EXPOSED));
  pump();
  ASSERT_EQ(sdl->surfaceUpdates().size(), 1u);
  // The whole 64x48 surface goes out as one rectangle.
  EXPECT_EQ(sdl->surfaceUpdates()[0], (std::vector<DeviceRect>{{0, 0, 64, 48}}));
}

TEST_F(SdlTest, LeavingTheWindowIsReportedOutsideIt) {
  push(windowEvent(SDL_WINDOWEVENT_ENTER));
  push(windowEvent(SDL_WINDOWEVENT_LEAVE));
  auto got = pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, InputEvent::Kind::Leave);
  EXPECT_EQ(got[0].window, dlg.get());
  // The leave carries a position outside the 64x48 window, so a consumer can tell the pointer is
  // no longer over it.
  EXPECT_TRUE(got[0].x < 0 || got[0].y < 0 || got[0].x >= 64 || got[0].y >= 48)
      << got[0].x << "," << got[0].y;
  EXPECT_TRUE(sdl->reportsLeave());
}

TEST_F(SdlTest, AKeyAlreadyDownIsARepeat) {
  SDL_Event repeated = keyDown(SDLK_RETURN);
  repeated.key.repeat = 1;
  SDL_Event up{};
  up.type = SDL_KEYUP;
  up.key.windowID = SDL_GetWindowID(win);
  up.key.keysym.sym = SDLK_RETURN;
  push(keyDown(SDLK_RETURN));
  // The backend itself counts a press with no release since the last press as a repeat, even
  // though SDL's repeat flag is 0 here.
  push(keyDown(SDLK_RETURN));  // no release between: held
  push(repeated);
  push(up);
  push(keyDown(SDLK_RETURN));
  auto got = pump();
  // The five events are four key presses and one release. The release is not a Key event, so it is
  // left out of `repeats` and sits at index 3 of `got`.
  ASSERT_EQ(got.size(), 5u);
  std::vector<bool> repeats;
  for (auto& e : got)
    if (e.kind == InputEvent::Kind::Key) repeats.push_back(e.repeat);
  EXPECT_EQ(repeats, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(got[3].kind, InputEvent::Kind::KeyUp) << "the release is reported too";
  EXPECT_EQ(got[3].key, key::kEnter);
}

TEST_F(SdlTest, AWindowWithoutACloseCommandTakesNoCloseRequest) {
  sdl->setCloseCommand(*dlg, false);
  push(windowEvent(SDL_WINDOWEVENT_CLOSE));
  // With the close command turned off, a close request yields no input; turning it back on
  // restores the Close event.
  EXPECT_TRUE(pump().empty());
  sdl->setCloseCommand(*dlg, true);
  push(windowEvent(SDL_WINDOWEVENT_CLOSE));
  auto got = pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, InputEvent::Kind::Close);
}

}  // namespace
}  // namespace qv::testing
