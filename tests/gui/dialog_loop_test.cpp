// A program's loop for one dialog (runDialog) and closing a dialog from code (closeDialog).
#include "platform/gui/dialog_loop.h"
#include "gui_fixture.h"

namespace qv::testing {
namespace {

class DialogLoopTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dlg = makeDialog(200, 100, "mine");
    other = makeDialog(100, 50, "other");
    dispatchPending();
  }
  // A close callback that counts its calls and runs `then`.
  Value counting(int& count, std::function<void()> then = {}) {
    return Value::callback([&count, then](std::vector<Value>&) {
      ++count;
      if (then) then();
      return Value();
    });
  }
  std::shared_ptr<QvpDialog> dlg, other;
};

// Another window's close request goes to it and the loop goes on; the dialog's own ends
// the loop once its close callback has run, and what was queued after it stays queued.
TEST_F(DialogLoopTest, ReturnsOnceTheDialogsOwnCloseRequestIsHandled) {
  int mine = 0, others = 0;
  dlg->close = counting(mine);
  other->close = counting(others);
  closeDialog(other);
  closeDialog(dlg);
  closeDialog(other);
  runDialog(dlg);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(mine, 1);
  EXPECT_TRUE(dlg->isCreated()) << "the dialog is left to its program";
  EXPECT_TRUE(eventsPending()) << "the request after the dialog's own was taken";
}

// A dialog destroyed while the loop runs (here by another window's close callback) ends
// the loop: nothing could ever close it again.
TEST_F(DialogLoopTest, ReturnsWhenTheDialogIsDestroyed) {
  int others = 0;
  other->close = counting(others, [this] { dlg->Destroy(); });
  closeDialog(other);
  closeDialog(other);
  runDialog(dlg);
  EXPECT_EQ(others, 1);
  EXPECT_FALSE(dlg->isCreated());
}

}  // namespace
}  // namespace qv::testing
