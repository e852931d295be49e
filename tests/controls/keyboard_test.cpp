// The keyboard in a dialog: Tab and Shift+Tab (the Left arrow) move the focus through the
// controls that answer the mouse in creation order, Space and Enter run a click through the
// control's own methods, a repeating key presses nothing, a destroyed control passes the
// focus on, and the dotted focus ring shows after a key and goes at the next mouse press.
#include <cstring>

#include "controls/ActiveText.h"
#include "controls/ShadowButton.h"
#include "controls/ShadowText.h"
#include "platform/gui/focus.h"
#include "platform/gui/keys.h"
#include "tests/controls/fixture.h"

namespace qv::test {
namespace {

class KeyboardTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    label = New<ShadowText>(da, nullptr, at(10, 10));
    label->Caption = "label";
    label->Create();
    a = New<ActiveText>(da, nullptr, at(20, 200));
    a->Caption = "first";
    a->Create();
    b = New<ShadowButton>(da, nullptr, at(150, 150), Value::array({100, 40}));
    b->Caption = "second";
    b->Activate = Value::callback([this](std::vector<Value>&) -> Value {
      ++activations;
      return {};
    });
    b->Create();
    c = New<ActiveText>(da, nullptr, at(150, 60));
    c->Caption = "third";
    c->Create();
    dispatchPending();
  }
  void key(int code, bool repeat = false) {
    headless->key(*dlg, code, repeat);
    dispatchPending();
  }
  void keyUp(int code) {
    headless->keyUp(*dlg, code);
    dispatchPending();
  }
  std::vector<std::uint32_t> picture() { return allPixels(dlg->backBuffer()); }

  std::shared_ptr<ShadowText> label;
  std::shared_ptr<ActiveText> a, c;
  std::shared_ptr<ShadowButton> b;
  int activations = 0;
};

TEST_F(KeyboardTest, TabMovesThroughTheActiveControlsInCreationOrderAndWraps) {
  EXPECT_EQ(focusOrder(*dlg), (std::vector<WindowPtr>{a, b, c}));
  EXPECT_EQ(keyboardFocus(*dlg), nullptr);
  const std::vector<std::pair<int, WindowPtr>> steps = {
      {key::kTab, a},  {key::kTab, b},  {key::kTab, c},  {key::kTab, a},
      {key::kLeft, c}, {key::kLeft, b}, {key::kDown, c}, {key::kUp, b}};
  for (const auto& [k, expected] : steps) {
    key(k);
    EXPECT_EQ(keyboardFocus(*dlg), expected) << "after key " << k;
  }
}

TEST_F(KeyboardTest, ShiftTabFirstFocusesTheLastControl) {
  key(key::kLeft);
  EXPECT_EQ(keyboardFocus(*dlg), c);
}

TEST_F(KeyboardTest, SpaceAndEnterPressOnTheKeyAndClickOnItsRelease) {
  for (int press : {int(' '), key::kEnter}) {
    SCOPED_TRACE(press);
    setKeyboardFocus(*dlg, b);
    const int before = activations;
    key(press);
    EXPECT_TRUE(b->isDown()) << "the pressed look while the key is held";
    EXPECT_EQ(activations, before);
    key(press, /*repeat=*/true);
    keyUp(press);
    EXPECT_FALSE(b->isDown());
    EXPECT_EQ(activations, before + 1) << "one click, the repeat pressed nothing again";
  }
}

TEST_F(KeyboardTest, TheKeyPressShowsThePressedLookOfAMouseClick) {
  // The same control pressed with the mouse and with Space looks the same.
  const DeviceRect r = deviceRectOf(*b);
  headless->buttonDown(*dlg, r.x + 50, r.y + 20);
  dispatchPending();
  const Rgb mouseDown = pixel(*b, 50, 20);
  headless->buttonUp(*dlg, r.x + 50, r.y + 20);
  headless->motion(*dlg, 390, 290);
  dispatchPending();
  setKeyboardFocus(*dlg, b);
  key(' ');
  EXPECT_EQ(pixel(*b, 50, 20), mouseDown);
  keyUp(' ');
  EXPECT_EQ(activations, 2);
}

TEST_F(KeyboardTest, ARepeatingKeyWithoutAFreshPressPressesNothing) {
  setKeyboardFocus(*dlg, b);
  key(' ', /*repeat=*/true);
  EXPECT_FALSE(b->isDown());
  keyUp(' ');
  EXPECT_EQ(activations, 0);
}

TEST_F(KeyboardTest, AReleaseOfAnotherKeyDoesNotFinishThePress) {
  setKeyboardFocus(*dlg, b);
  key(' ');
  key(key::kEnter);  // a second press key while the first is held: nothing
  keyUp(key::kEnter);
  EXPECT_TRUE(b->isDown());
  keyUp(' ');
  EXPECT_EQ(activations, 1);
}

TEST_F(KeyboardTest, ADestroyedFocusedControlPassesTheFocusOn) {
  setKeyboardFocus(*dlg, b);
  b->Destroy();
  EXPECT_EQ(keyboardFocus(*dlg), c);
  c->Destroy();
  EXPECT_EQ(keyboardFocus(*dlg), a) << "wraps round";
  a->Destroy();
  EXPECT_EQ(keyboardFocus(*dlg), nullptr);
  key(key::kTab);
  key(' ');
  keyUp(' ');
  EXPECT_EQ(keyboardFocus(*dlg), nullptr);
}

TEST_F(KeyboardTest, AControlDestroyedWhileItsKeyIsHeldIsNotReleasedLater) {
  setKeyboardFocus(*dlg, b);
  key(' ');
  b->Destroy();
  dispatchPending();
  keyUp(' ');
  EXPECT_EQ(activations, 0);
  EXPECT_EQ(keyboardFocus(*dlg), c);
}

TEST_F(KeyboardTest, TheFocusRingShowsAfterAKeyAndGoesAtTheNextMousePress) {
  const auto before = picture();
  setKeyboardFocus(*dlg, b);
  dispatchPending();
  EXPECT_EQ(picture(), before) << "no ring before the keyboard was used";

  key(key::kTab);  // to c
  ASSERT_EQ(keyboardFocus(*dlg), c);
  const DeviceRect ring = focusRingRect(*c);
  const DeviceRect r = deviceRectOf(*c);
  EXPECT_EQ(ring, (DeviceRect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}));
  // Dotted: black and white in turn along each side, just outside the control.
  for (int x = ring.x; x < ring.x + ring.w; ++x) {
    const Rgb expected = ((x + ring.y) & 1) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    ASSERT_EQ(bufferPixel(x, ring.y), expected) << "top edge, column " << x;
  }
  for (int y = ring.y; y < ring.y + ring.h; ++y) {
    const int x = ring.x + ring.w - 1;
    const Rgb expected = ((x + y) & 1) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    ASSERT_EQ(bufferPixel(x, y), expected) << "right edge, row " << y;
  }
  // The control itself is as it was.
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const auto s =
          static_cast<std::size_t>(y * cairo_image_surface_get_stride(dlg->backBuffer()) / 4 + x);
      ASSERT_EQ(picture()[s], before[s]);
    }

  // Moving on takes the ring along; a repaint of the area keeps it.
  key(key::kTab);  // to a
  EXPECT_EQ(bufferPixel(ring.x, ring.y), Rgb(backgroundRgb));
  da->InvalidateRect();
  dispatchPending();
  const DeviceRect ringA = focusRingRect(*a);
  const Rgb cornerA = ((ringA.x + ringA.y) & 1) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  EXPECT_EQ(bufferPixel(ringA.x, ringA.y), cornerA);

  // A mouse press on the empty area: the ring goes, and the picture is today's.
  headless->buttonDown(*dlg, 390, 10);
  headless->buttonUp(*dlg, 390, 10);
  dispatchPending();
  EXPECT_FALSE(focusCuesShown(*dlg));
  EXPECT_EQ(picture(), before);
  EXPECT_EQ(keyboardFocus(*dlg), a) << "the focus stays; only its mark goes";
}

TEST_F(KeyboardTest, KeysReachNoControlWhileABoxIsUp) {
  setKeyboardFocus(*dlg, b);
  b->Activate = Value::callback([](std::vector<Value>&) -> Value {
    MSGBOX("up");
    return {};
  });
  int asked = 0;
  setBoxResponder([&](const BoxRecord&) {
    if (++asked == 1) {
      // While the box is up the dialog's keys are dropped.
      headless->key(*dlg, key::kTab);
      return box::kKeepOpen;
    }
    return box::kResultOk;
  });
  key(' ');
  keyUp(' ');
  EXPECT_EQ(shownBoxes().size(), 1u);
  EXPECT_EQ(keyboardFocus(*dlg), b);
}

}  // namespace
}  // namespace qv::test
