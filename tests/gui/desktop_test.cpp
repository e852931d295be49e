// The window layer on a desktop: where top-level windows go in the work area, which ones
// offer a close command, boxes kept in front of the windows they block, a capture the
// window layer holds where the backend refuses it, held keys, windows that cannot be
// opened, and an end of the program asked for from outside while its loops wait.
#include <csignal>

#include "gui_fixture.h"
#include "platform/gui/keys.h"
#include "platform/runtime/runtime.h"

namespace qv::testing {
namespace {

using namespace box;

TEST_F(GuiTest, AWindowsPositionIsItsFramesLowerLeftCornerInTheWorkArea) {
  struct Case {
    DeviceRect area;  // y down, as the window system gives it
    Point pos;
    Size size;
    DeviceRect native;  // the client area asked of the backend, y down
  } cases[] = {
      {{0, 0, 1024, 768}, {0, 0}, {800, 600}, {0, 168, 800, 600}},
      {{0, 0, 1024, 728}, {0, 0}, {800, 600}, {0, 128, 800, 600}},  // a panel at the bottom
      {{0, 0, 1024, 728}, {10, 20}, {300, 200}, {10, 508, 300, 200}},
      {{60, 30, 964, 738}, {0, 0}, {800, 600}, {60, 168, 800, 600}},  // panels left and top
      {{0, 0, 1024, 728}, {0, 700}, {300, 200}, {0, 0, 300, 200}},    // kept below the top edge
  };
  for (const auto& c : cases) {
    headless->setWorkArea(c.area);
    auto d = New<QvpDialog>(nullptr, nullptr, Value::array({c.pos.x, c.pos.y}),
                            Value::array({c.size.w, c.size.h}));
    d->Create();
    ASSERT_NE(headless->info(*d), nullptr);
    EXPECT_EQ(headless->info(*d)->screenRect, c.native)
        << c.pos.x << "," << c.pos.y << " in " << c.area.y << "+" << c.area.h;
    d->Destroy();
  }
}

TEST_F(GuiTest, ABoxWithoutOwnerIsCentredOnTheWorkArea) {
  headless->setWorkArea(DeviceRect{0, 0, 1024, 728});
  Point centre;
  setBoxResponder([&](const BoxRecord&) {
    auto b = currentBoxWindow();
    centre = {b->CurrentPos().x + b->CurrentSize().w / 2,
              b->CurrentPos().y + b->CurrentSize().h / 2};
    return 0;
  });
  MSGBOX("x");
  EXPECT_NEAR(centre.x, 512, 1);
  EXPECT_NEAR(centre.y, 364, 1);
}

TEST_F(GuiTest, OnlyWindowsWithASystemMenuOrAWayOutOfferTheCloseCommand) {
  auto with = makeDialog();
  auto without = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({200, 100}));
  without->Sysmenu = false;
  without->Create();
  EXPECT_TRUE(headless->info(*with)->closeCommand);
  EXPECT_FALSE(headless->info(*without)->closeCommand);

  std::vector<bool> offered;
  setBoxResponder([&](const BoxRecord&) {
    offered.push_back(headless->info(*currentBoxWindow())->closeCommand);
    return 0;
  });
  CONFIRMBOX(Value(), "x", "T", kOk, 0);
  CONFIRMBOX(Value(), "x", "T", kOkCancel, 0);
  CONFIRMBOX(Value(), "x", "T", kYesNo, 0);
  CONFIRMBOX(Value(), "x", "T", kAbortRetryIgnore, 0);
  EXPECT_EQ(offered, (std::vector<bool>{true, true, false, false}));
}

TEST_F(GuiTest, ABoxIsModalToItsOwnersWindowOrToTheOneWithTheFocus) {
  auto owner = makeDialog(200, 100, "owner");
  auto focused = makeDialog(200, 100, "focused");
  auto child = makeProbe(owner->DrawingArea(), "c", 10, 10, 20, 20);
  std::vector<const Window*> modalFor;
  setBoxResponder([&](const BoxRecord&) {
    modalFor.push_back(headless->info(*currentBoxWindow())->modalFor);
    return 0;
  });
  CONFIRMBOX(child, "x", "T", kOk, 0);  // a control stands for its top-level window
  MSGBOX("nobody has the focus");
  SETAPPFOCUS(focused);
  MSGBOX("no owner");
  EXPECT_EQ(modalFor, (std::vector<const Window*>{owner.get(), nullptr, focused.get()}));
}

TEST_F(GuiTest, ReachingForABlockedWindowBringsTheBoxToTheFront) {
  auto dlg = makeDialog(200, 100);
  SETAPPFOCUS(dlg);
  dispatchPending();
  // Each round injects one way of reaching for the dialog, then sees the box raised.
  std::vector<std::function<void()>> reach = {
      [&] { headless->click(*dlg, 50, 50); },
      [&] { headless->close(*dlg); },
      [&] { headless->focusGained(*dlg); },
  };
  std::vector<int> raisedBy;
  std::size_t round = 0;
  int before = 0;
  setBoxResponder([&](const BoxRecord&) {
    const int raised = headless->info(*currentBoxWindow())->raised;
    if (round > 0) raisedBy.push_back(raised - before);
    before = raised;
    if (round == reach.size()) return kResultOk;
    reach[round++]();
    return kKeepOpen;
  });
  MSGBOX("modal");
  EXPECT_EQ(raisedBy, (std::vector<int>{1, 1, 1}));
  for (auto& t : drain()) EXPECT_NE(t.code, event::kClose) << "the close request waits for nobody";
}

// A backend like SDL's: it refuses the capture (for a window without the keyboard focus),
// but reports the pointer leaving a window.
class LeavingBackend : public HeadlessBackend {
 public:
  bool reportsLeave() const override { return true; }
  void leave(Window& top, int x, int y) { inject(InputEvent{InputEvent::Kind::Leave, &top, x, y}); }
};

class HeldCaptureTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    auto b = std::make_unique<LeavingBackend>();
    lb = b.get();
    headless = lb;
    setBackend(std::move(b));
    lb->setCaptureFails(true);
    dlg = makeDialog(200, 100);
    p = makeProbe(dlg->DrawingArea(), "p", 20, 10, 50, 30);  // columns 20-69, rows 60-89
    dispatchPending();
    log.clear();
  }
  std::vector<Call> motions() {
    std::vector<Call> out;
    for (auto& c : log)
      if (c.what == "Motion") out.push_back(c);
    return out;
  }
  LeavingBackend* lb = nullptr;
  std::shared_ptr<QvpDialog> dlg;
  ProbePtr p;
};

TEST_F(HeldCaptureTest, OverItsWindowAControlGetsTheCaptureAndSeesThePointerLeave) {
  lb->motion(*dlg, 30, 70);
  dispatchPending();
  EXPECT_TRUE(p->CaptureMouse(true)) << "the pointer is over the window";
  lb->motion(*dlg, 150, 20);  // outside the probe, inside the window
  lb->leave(*dlg, -5, 40);    // and out of the window
  dispatchPending();
  auto m = motions();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].window, "p") << "the holder gets motion outside itself";
  EXPECT_EQ(m[1].x, 130);
  EXPECT_EQ(m[2].window, "p");
  EXPECT_EQ(m[2].x, -25);
  EXPECT_EQ(m[2].y, 49);
  EXPECT_TRUE(p->hasCapture()) << "leaving the window does not release it";
  p->CaptureMouse(false);
  EXPECT_FALSE(p->CaptureMouse(true)) << "with the pointer gone the capture truly cannot be had";
}

TEST_F(HeldCaptureTest, ThePressedWindowSeesThePointerLeaveAndNobodyElse) {
  lb->buttonDown(*dlg, 30, 70);
  lb->leave(*dlg, 250, 40);
  lb->buttonUp(*dlg, 250, 40);
  lb->leave(*dlg, 250, 40);  // nobody holds the pointer now: nothing
  dispatchPending();
  auto m = motions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].window, "p");
  EXPECT_EQ(m[0].x, 230);
}

TEST_F(GuiTest, ABackendThatReportsNoLeavingKeepsTheRefusal) {
  auto dlg = makeDialog(200, 100);
  auto p = makeProbe(dlg->DrawingArea(), "p", 20, 10, 50, 30);
  headless->setCaptureFails(true);
  headless->motion(*dlg, 30, 70);
  dispatchPending();
  EXPECT_FALSE(p->CaptureMouse(true)) << "ActiveText's fallback: hover without the capture";
}

TEST_F(GuiTest, AHeldKeyDoesNotAnswerABoxOnlyAFreshPressDoes) {
  for (int k : {key::kEnter, key::kEscape}) {
    int rounds = 0;
    setBoxResponder([&](const BoxRecord&) {
      ++rounds;
      if (rounds <= 2)
        headless->key(*currentBoxWindow(), k, /*repeat=*/true);
      else if (rounds == 3)
        headless->key(*currentBoxWindow(), k);
      else
        return kResultNo;  // not reached when the fresh press answered
      return kKeepOpen;
    });
    EXPECT_EQ(CONFIRMBOX(Value(), "x", "T", kOkCancel, 0).number(),
              k == key::kEnter ? kResultOk : kResultCancel);
    EXPECT_EQ(rounds, 3) << "key " << k;
  }
}

TEST_F(GuiTest, AWindowThatCannotBeOpenedRaisesAnErrorAndARetryCanOpenIt) {
  headless->setOpenFails(true);
  test::ErrorRecorder raised;
  const std::vector<ErrorPtr>& errors = raised.errors;
  bool retry = true;
  raised.decide = [&](Error&) {
    if (!retry) return Value(false);
    headless->setOpenFails(false);
    return Value(true);
  };
  auto d = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({200, 100}));
  d->title = "Unlucky";
  d->Create();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->genCode, gen::kGui);
  EXPECT_EQ(VAR2CHAR(errors[0]->subSystem), "GUI");
  EXPECT_EQ(VAR2CHAR(errors[0]->description),
            "The window \"Unlucky\" cannot be opened: headless: windows are refused");
  EXPECT_TRUE(errors[0]->canRetry);
  EXPECT_NE(headless->info(*d), nullptr) << "the retry opened it";

  // A box nobody can see answers its default button at once.
  retry = false;
  headless->setOpenFails(true);
  EXPECT_EQ(CONFIRMBOX(Value(), "x", "T", kYesNo, 256).number(), kResultNo);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(currentBoxWindow(), nullptr);
  ASSERT_FALSE(shownBoxes().empty());
  EXPECT_EQ(shownBoxes().back().result, kResultNo);
}

// ---- an end asked for from outside ---------------------------------------------------------

class EndTest : public GuiTest {
 protected:
  // Main: a dialog and the event loop until a close request.
  int run(std::function<void(QvpDialog&)> whileUp) {
    return startProgram([&] {
      Roles r;
      r.registerExit = [&] { addExitProcedure([&] { exitRan = true; }); };
      r.main = [&] {
        auto dlg = makeDialog();
        whileUp(*dlg);
        int code = 0;
        while (code != event::kClose) {
          Value mp1, mp2;
          ObjectPtr target;
          code = APPEVENT(mp1, mp2, target);
          if (!target) break;
          std::static_pointer_cast<Window>(target)->handleEvent(code, mp1, mp2);
        }
        loopEnded = true;
        return Value();
      };
      return r;
    }());
  }
  bool exitRan = false;
  bool loopEnded = false;
};

TEST_F(EndTest, ASignalWhileTheLoopWaitsEndsItAndRunsTheExitProcedures) {
  const int code = run([&](QvpDialog&) { headless->setIdleHandler([] { std::raise(SIGTERM); }); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(exitRan);
  EXPECT_FALSE(loopEnded) << "the loop was left, not finished";
  headless->setIdleHandler({});
}

TEST_F(EndTest, ASignalWhileABoxIsUpEndsTheBoxAndTheLoop) {
  int rounds = 0;
  const int code = run([&](QvpDialog&) {
    setBoxResponder([&](const BoxRecord&) {
      if (++rounds == 1) std::raise(SIGHUP);
      return kKeepOpen;
    });
    MSGBOX("up");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rounds, 1) << "the box's loop ended at once";
  EXPECT_TRUE(exitRan);
  EXPECT_EQ(currentBoxWindow(), nullptr) << "no box left behind";
}

TEST_F(EndTest, ALostDisplayEndsTheProgramWithOne) {
  const int code = run(
      [&](QvpDialog&) { headless->setIdleHandler([] { requestEnd(EndRequest::DisplayLost); }); });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(exitRan);
  headless->setIdleHandler({});
}

}  // namespace
}  // namespace qv::testing
