// Contexts: each keeps the state of every module for itself, a nested one starts with none of
// the outer one's and leaves it as it was, and ending one ends what its modules kept.
#include <gtest/gtest.h>

#include <memory>

#include "platform/backend/headless.h"
#include "platform/gui/access.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/focus.h"

namespace qv::testing {
namespace {

class Focusable : public QvpStatic {
 public:
  AccessInfo accessInfo() const override { return {AccessRole::PushButton, "b", true}; }
};

Value yesOrNo() { return CONFIRMBOX(Value(), Value("Go on?"), Value("T"), Value(box::kYesNo), 0); }

std::shared_ptr<QvpDialog> makeDialog() {
  auto d = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({100, 60}));
  d->Create();
  return d;
}

TEST(GuiContextTest, ANestedContextStartsAfreshAndLeavesTheOuterOnesStateAsItWas) {
  // Outlives the context: its windows tell the observer as they go at its end.
  int told = 0;
  GuiContext outer(std::make_unique<HeadlessBackend>());
  auto dlg = makeDialog();
  auto button =
      New<Focusable>(dlg->DrawingArea(), nullptr, Value::array({10, 10}), Value::array({20, 20}));
  button->Create();
  setAccessObserver([&](Window&, AccessChange) { ++told; });
  setBoxResponder([](const BoxRecord&) { return box::kResultNo; });
  SETAPPFOCUS(dlg);
  setKeyboardFocus(*dlg, button);
  ASSERT_EQ(yesOrNo().number(), box::kResultNo);
  postPaint(dlg);
  const int toldBefore = told;

  {
    GuiContext inner(std::make_unique<HeadlessBackend>());
    EXPECT_EQ(focusedWindow(), nullptr);
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_FALSE(eventsPending());
    EXPECT_TRUE(topLevelWindows().empty());
    EXPECT_EQ(yesOrNo().number(), box::kResultYes) << "no responder: the default button";
    auto other = makeDialog();
    other->Show();
    EXPECT_EQ(told, toldBefore) << "the outer context's observer heard the inner one";
  }

  EXPECT_EQ(focusedWindow(), dlg);
  EXPECT_EQ(keyboardFocus(*dlg), button);
  EXPECT_EQ(shownBoxes().size(), 1u);
  EXPECT_TRUE(eventsPending());
  EXPECT_EQ(topLevelWindows(), std::vector<WindowPtr>{dlg});
  EXPECT_EQ(yesOrNo().number(), box::kResultNo);
  dlg->Show();
  EXPECT_GT(told, toldBefore);
}

TEST(GuiContextTest, EndingAContextEndsWhatItsModulesKept) {
  auto token = std::make_shared<int>(0);
  {
    GuiContext gui(std::make_unique<HeadlessBackend>());
    setBoxResponder([token](const BoxRecord&) { return 0; });
    setBoxObserver([token](const BoxRecord&) {});
    setAccessObserver([token](Window&, AccessChange) {});
    setLoopWork([token] {}, -1);
    EXPECT_EQ(token.use_count(), 5);
  }
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace qv::testing
