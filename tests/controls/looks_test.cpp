// What the user sees of the buttons' states once the queue has drained, driven through the
// window layer's own routing: a background for each state, the look a completed click
// leaves, a button switched off by its sibling when the capture is refused, and a Paint
// that starts while the control is resizing.
#include <gtest/gtest.h>

#include "controls/GraphicButton.h"
#include "controls/ShadowButton.h"
#include "fixture.h"

namespace qv::test {
namespace {

const Rgb kNormal{10, 120, 200}, kHover{230, 200, 20}, kPressed{30, 160, 60};

class LooksTest : public ControlsTest {
 protected:
  // A plain button at (x, y) of the drawing area: its body is one flat colour per state.
  std::shared_ptr<ShadowButton> button(double x, double y) {
    auto b = New<ShadowButton>(da, nullptr, at(x, y), Value::array({120, 40}));
    b->Caption = "Go";
    b->Model = "PLAIN";
    b->ColorBG = packed(kNormal);
    b->HoverColorBG = packed(kHover);
    b->ActivateColorBG = packed(kPressed);
    b->Create();
    b->setFontCompoundName("16.Arial Bold");
    dispatchPending();
    return b;
  }
  // The pointer at (x, y) of window `w`, through the backend, and everything it queues.
  void move(Window& w, double x, double y) {
    headless->motionAt(w, Point{x, y});
    dispatchPending();
  }
  // Pixels of the caption's colour in the button (its hover caption is black).
  int blackPixels(Window& w) { return static_cast<int>(pixelsOf(w, Rgb{0, 0, 0}).size()); }
};

TEST_F(LooksTest,
       EachStateHasItsBackgroundAndACompletedClickKeepsThePressedOneWithTheHoverCaption) {
  auto b = button(20, 20);
  int clicks = 0;
  b->Activate = Value::callback([&](std::vector<Value>&) -> Value {
    ++clicks;
    return {};
  });
  EXPECT_EQ(pixel(*b, 60, 5), kNormal);
  EXPECT_EQ(blackPixels(*b), 0) << "the normal caption is grey";

  move(*b, 60, 20);
  EXPECT_EQ(pixel(*b, 60, 5), kHover);
  EXPECT_GT(blackPixels(*b), 20) << "the hover caption is black";

  headless->lbDownAt(*b, Point{60, 20});
  dispatchPending();
  EXPECT_EQ(pixel(*b, 60, 5), kPressed);
  EXPECT_EQ(blackPixels(*b), 0) << "the pressed caption is green";

  headless->lbUpAt(*b, Point{60, 20});
  dispatchPending();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->isDown() || b->IsShadow);
  // The completed click repaints while the button is still pressed, with the hover caption.
  EXPECT_EQ(pixel(*b, 60, 5), kPressed);
  EXPECT_GT(blackPixels(*b), 20);

  move(*b, 60, 20);  // its next motion: the hover state again
  EXPECT_EQ(pixel(*b, 60, 5), kHover);
  move(*da, 390, 290);
  EXPECT_EQ(pixel(*b, 60, 5), kNormal) << "the pointer left: normal again";
}

TEST_F(LooksTest, AButtonSwitchedOffBySiblingShowsItsNormalLookOnceTheQueueHasDrained) {
  auto a = button(20, 20);
  auto b = button(160, 20);
  headless->setCaptureFails(true);
  move(*a, 60, 20);
  ASSERT_TRUE(a->IsShadow);
  ASSERT_FALSE(a->hasCapture());
  // Without the capture a never sees the pointer go: b lights up and switches it off.
  move(*b, 60, 20);
  EXPECT_TRUE(b->IsShadow);
  EXPECT_FALSE(a->IsShadow);
  EXPECT_EQ(pixel(*a, 60, 5), kNormal) << "b's entering repainted the whole drawing area";
  EXPECT_EQ(blackPixels(*a), 0);
  EXPECT_EQ(pixel(*b, 60, 5), kHover);
  headless->setCaptureFails(false);
}

TEST_F(LooksTest, APaintThatStartsWhileTheControlResizesDrawsNothing) {
  auto t = New<ShadowText>(da, nullptr, at(30, 30));
  t->Caption = "Resizing";
  t->Create();
  dispatchPending();
  const Size size = t->CurrentSize();
  t->Caption = "A much longer caption than before";
  t->oPS->startTrace();
  t->IsAuto = true;
  t->Paint();
  t->IsAuto = false;
  EXPECT_TRUE(t->oPS->stopTrace().empty());
  EXPECT_EQ(t->CurrentSize(), size) << "nothing changes";
}

}  // namespace
}  // namespace qv::test
