// Message boxes: result codes, keyboard, mouse and close button, the nested loop, the look,
// and the text-mode alert.
#include <sstream>

#include "gui_fixture.h"
#include "platform/runtime/runtime.h"

namespace qv::testing {
namespace {

using namespace box;

// Shows a CONFIRMBOX with no owner and the title "Title". The answer is a Value, read with
// number().
Value confirm(int set, int style = 0, const char* text = "Question?") {
  return CONFIRMBOX(Value(), text, "Title", set, style);
}

// Feeds keys into the box window one round after another, then fails loudly if the box
// is still up.
BoxResponder typing(HeadlessBackend* headless, std::vector<int> keys, int* rounds = nullptr) {
  // The position lives in a shared_ptr because the lambda captures by value, so all copies of the
  // responder advance one index. Each round presses one key and keeps the box open. A round after
  // the last key means the box failed to end.
  auto i = std::make_shared<std::size_t>(0);
  return [=](const BoxRecord&) {
    if (rounds) ++*rounds;
    if (*i < keys.size()) {
      headless->key(*currentBoxWindow(), keys[(*i)++]);
      return kKeepOpen;
    }
    ADD_FAILURE() << "the box did not end after its keys";
    return 0;
  };
}

TEST_F(GuiTest, EachButtonSetAnswersItsOwnCodes) {
  struct Case {
    int set;
    std::vector<std::string> labels;
    std::vector<int> codes;
  } cases[] = {
      {kOk, {"OK"}, {kResultOk}},
      {kOkCancel, {"OK", "Cancel"}, {kResultOk, kResultCancel}},
      {kAbortRetryIgnore,
       {"Abort", "Retry", "Ignore"},
       {kResultAbort, kResultRetry, kResultIgnore}},
      {kYesNo, {"Yes", "No"}, {kResultYes, kResultNo}},
      {kRetryCancel, {"Retry", "Cancel"}, {kResultRetry, kResultCancel}},
  };
  for (const auto& c : cases) {
    for (int code : c.codes) {
      // The lambda captures code and c by reference; it is only used inside this iteration's
      // confirm call.
      setBoxResponder([&](const BoxRecord& r) {
        EXPECT_EQ(r.buttons, c.labels);
        return code;
      });
      EXPECT_EQ(confirm(c.set).number(), code) << "set " << c.set;
    }
    // 0 and a code the set does not have both take the default: the first button.
    setBoxResponder([](const BoxRecord&) { return 0; });
    EXPECT_EQ(confirm(c.set).number(), c.codes[0]);
    setBoxResponder([](const BoxRecord&) { return 99; });
    EXPECT_EQ(confirm(c.set).number(), c.codes[0]);
  }
  // 256 makes the second button the default, 512 the third.
  setBoxResponder({});
  // No responder, so each box takes its default directly. 256 selects No, and 512 selects Ignore,
  // the third button, even with the icon and style bits added.
  EXPECT_EQ(confirm(kYesNo, 256).number(), kResultNo);
  EXPECT_EQ(confirm(kAbortRetryIgnore, 512 + 16 + 131072).number(), kResultIgnore);
  // Every box removes its window once it has answered.
  EXPECT_TRUE(topLevelWindows().empty()) << "every box window is gone";
}

TEST_F(GuiTest, TheBoxIsRecordedAndObserved) {
  std::vector<BoxRecord> observed;
  setBoxObserver([&](const BoxRecord& r) { observed.push_back(r); });
  setBoxResponder([](const BoxRecord&) { return kResultRetry; });
  // The responder's answer is stored in the record's result and passed to the observer.
  CONFIRMBOX(Value(), "Error DEMO/17\rThread ID : 1", "Quorvex Error Message", kRetryCancel,
             16 + 131072);
  ASSERT_EQ(shownBoxes().size(), 1u);
  const BoxRecord& r = shownBoxes()[0];
  EXPECT_EQ(r.kind, "CONFIRMBOX");
  EXPECT_EQ(r.title, "Quorvex Error Message");
  EXPECT_EQ(r.text, "Error DEMO/17\rThread ID : 1");
  EXPECT_EQ(r.result, kResultRetry);
  ASSERT_EQ(observed.size(), 1u);
  EXPECT_EQ(observed[0].result, kResultRetry);

  // The default title applies to a MSGBOX shown without one, and an explicit title wins. A MSGBOX
  // answers 1 here.
  setBoxDefaultTitle("gallery");
  EXPECT_EQ(MSGBOX("Hello").number(), 1);
  EXPECT_EQ(shownBoxes().back().kind, "MSGBOX");
  EXPECT_EQ(shownBoxes().back().title, "gallery");
  EXPECT_EQ(MSGBOX("Hello", "Own").number(), 1);
  EXPECT_EQ(shownBoxes().back().title, "Own");
}

// Enter answers the focused button, and Tab and the arrows move the focus. Escape gives Cancel
// where the set has one and OK for a lone OK, and does nothing in Yes/No. Left from Abort wraps
// round to Ignore, and two Tabs in Retry/Cancel come back to Retry.
TEST_F(GuiTest, KeyboardMovesBetweenButtonsAndAnswers) {
  struct Case {
    int set;
    std::vector<int> keys;
    int result;
  } cases[] = {
      {kOkCancel, {key::kEnter}, kResultOk},
      {kOkCancel, {key::kTab, key::kEnter}, kResultCancel},
      {kOkCancel, {key::kEscape}, kResultCancel},
      {kOk, {key::kEscape}, kResultOk},
      {kAbortRetryIgnore, {key::kRight, key::kRight, key::kEnter}, kResultIgnore},
      {kAbortRetryIgnore, {key::kLeft, key::kEnter}, kResultIgnore},  // wraps round
      {kAbortRetryIgnore, {key::kDown, key::kTab, key::kUp, key::kEnter}, kResultRetry},
      {kYesNo, {key::kEscape, key::kEnter}, kResultYes},  // Escape: no way out
      {kRetryCancel, {key::kTab, key::kTab, key::kEnter}, kResultRetry},
  };
  for (const auto& c : cases) {
    int rounds = 0;
    setBoxResponder(typing(headless, c.keys, &rounds));
    EXPECT_EQ(confirm(c.set).number(), c.result)
        << "set " << c.set << ", " << c.keys.size() << " keys";
    // The box ends on its last key, so the responder is never called again after the keys run out.
    EXPECT_EQ(rounds, static_cast<int>(c.keys.size()));
  }
}

// Closing the window gives Cancel where the set has one, and OK for a lone OK. In
// Abort/Retry/Ignore and Yes/No the close is ignored and the second round decides.
TEST_F(GuiTest, TheCloseButtonCancelsWhereThereIsACancel) {
  struct Case {
    int set;
    int result;  // 0: the close is ignored
  } cases[] = {
      {kOk, kResultOk},
      {kOkCancel, kResultCancel},
      {kRetryCancel, kResultCancel},
      {kAbortRetryIgnore, 0},
      {kYesNo, 0},
  };
  for (const auto& c : cases) {
    int rounds = 0;
    setBoxResponder([&](const BoxRecord&) {
      if (++rounds == 1) {
        headless->close(*currentBoxWindow());
        return kKeepOpen;
      }
      // In Abort/Retry/Ignore, No is not one of the set's codes, so the box falls back to its
      // first button; that is why the check is only that the answer is not Cancel.
      return kResultNo;  // the set's own answer, or the default where it has no No
    });
    int got = static_cast<int>(confirm(c.set).number());
    if (c.result) {
      EXPECT_EQ(got, c.result) << "set " << c.set;
      EXPECT_EQ(rounds, 1);
    } else {
      EXPECT_EQ(rounds, 2) << "set " << c.set << ": the box stayed up";
      EXPECT_NE(got, kResultCancel);
    }
  }
}

// The first round presses on Yes and releases on No, which answers nothing. The second round
// clicks in the middle of No.
TEST_F(GuiTest, ClicksPressButtonsOnlyWhenReleasedOnTheSameOne) {
  int rounds = 0;
  setBoxResponder([&](const BoxRecord&) {
    auto box = currentBoxWindow();
    DeviceRect yes = boxButtonRect(*box, 0), no = boxButtonRect(*box, 1);
    if (++rounds == 1) {
      // Pressed on Yes, released on No: nothing.
      headless->buttonDown(*box, yes.x + 5, yes.y + 5);
      headless->buttonUp(*box, no.x + 5, no.y + 5);
      return kKeepOpen;
    }
    headless->click(*box, no.x + no.w / 2, no.y + no.h / 2);
    return kKeepOpen;
  });
  EXPECT_EQ(confirm(kYesNo).number(), kResultNo);
  EXPECT_EQ(rounds, 2);
}

// During the box's nested loop, the first round recolours the drawing area and sends a click, a
// key and a close to the dialog. The second round checks that the area repainted green and the log
// saw only Paint. Afterwards the focus is back on the dialog, and drain shows the input was
// dropped, not queued.
TEST_F(GuiTest, WhileABoxIsUpOtherWindowsRepaintButGetNoInput) {
  auto dlg = makeDialog(200, 100);
  auto da = dlg->DrawingArea();
  auto p = makeProbe(da, "p", 20, 20, 40, 40);
  dispatchPending();
  // Clears earlier paints, so only calls made while the box is up are checked.
  log.clear();
  bool checked = false;
  int rounds = 0;
  setBoxResponder([&](const BoxRecord&) {
    if (++rounds == 1) {
      da->SetColorBG(rgb(0, 255, 0));
      headless->click(*dlg, 30, 60);
      headless->key(*dlg, key::kEnter);
      headless->close(*dlg);
      return kKeepOpen;
    }
    EXPECT_EQ(pixelOf(*da, 5, 5), (Pixel{0, 255, 0}));
    for (auto& c : log) EXPECT_EQ(c.what, "Paint") << "input reached the dialog";
    checked = true;
    return 0;
  });
  SETAPPFOCUS(dlg);
  dispatchPending();
  MSGBOX("modal");
  EXPECT_TRUE(checked);
  EXPECT_EQ(focusedWindow(), dlg) << "the focus comes back";
  for (auto& t : drain()) {
    EXPECT_NE(t.code, event::kLbDown) << "input dropped, not kept for later";
    EXPECT_NE(t.code, event::kKeyboard);
    EXPECT_NE(t.code, event::kClose);
  }
}

// Opening the box takes the focus from the focused dialog, so the dialog's killInputFocus callback
// runs once.
TEST_F(GuiTest, TheBoxLosingNoInputWhenItOpensTakesTheFocusFromTheDialog) {
  auto dlg = makeDialog();
  int kills = 0;
  dlg->killInputFocus = Value::callback([&](std::vector<Value>&) {
    ++kills;
    return Value();
  });
  SETAPPFOCUS(dlg);
  dispatchPending();
  MSGBOX("x");
  EXPECT_EQ(kills, 1) << "the dialog's focus loss ran while the box was up";
}

// An owner at (100, 100) sized 400 by 300 centres the box at (300, 250). With no owner the box
// centres on the 1280 by 1024 screen, at (640, 512).
TEST_F(GuiTest, TheBoxIsSizedToItsTextAndCentredOnItsOwner) {
  auto owner = New<QvpDialog>(nullptr, nullptr, Value::array({100, 100}), Value::array({400, 300}));
  owner->Create();
  std::vector<Size> sizes;
  std::vector<Point> centres;
  setBoxResponder([&](const BoxRecord&) {
    auto b = currentBoxWindow();
    sizes.push_back(b->CurrentSize());
    centres.push_back(
        {b->CurrentPos().x + b->CurrentSize().w / 2, b->CurrentPos().y + b->CurrentSize().h / 2});
    return 0;
  });
  CONFIRMBOX(owner, "one", "T", kOk, 0);
  // ";" and "\r" both break lines, so this text shows three lines.
  CONFIRMBOX(owner, "one;two\rthree", "T", kOk, 0);
  CONFIRMBOX(owner, std::string(120, 'w'), "T", kOk, 0);
  CONFIRMBOX(Value(), "one", "T", kOk, 0);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_GT(sizes[1].h, sizes[0].h) << "three lines are taller than one";
  EXPECT_GT(sizes[2].w, sizes[0].w) << "a long line is wider";
  EXPECT_NEAR(centres[0].x, 300, 1);
  EXPECT_NEAR(centres[0].y, 250, 1);
  EXPECT_NEAR(centres[3].x, 640, 1) << "no owner: the screen";
  EXPECT_NEAR(centres[3].y, 512, 1);
}

// The window manager moved the owner: the box is centred where the owner is now.
TEST_F(GuiTest, TheBoxFollowsItsOwnersMoves) {
  auto owner = New<QvpDialog>(nullptr, nullptr, Value::array({100, 100}), Value::array({400, 300}));
  owner->Create();
  headless->moved(*owner, 600, 200);  // client area now 600..999 across, 200..499 down
  dispatchPending();
  DeviceRect shown;
  setBoxResponder([&](const BoxRecord&) {
    shown = headless->info(*currentBoxWindow())->screenRect;
    return 0;
  });
  CONFIRMBOX(owner, "moved", "T", kOk, 0);
  // The client area spans 600..999 across and 200..499 down, so the box's centre is at about (800,
  // 350).
  EXPECT_NEAR(shown.x + shown.w / 2.0, 800, 1);
  EXPECT_NEAR(shown.y + shown.h / 2.0, 350, 1);
  // y is 1024 - 500 = 524, counted up from the bottom of the 1024-pixel screen to the client
  // area's lower edge.
  EXPECT_EQ(owner->CurrentPos(), (Point{600, 1024 - 500}));
}

// Space presses the focused button and answers when it is let go, as desktop toolkits do;
// a Space held over from before answers nothing, and moving the focus meanwhile lets the
// press go.
TEST_F(GuiTest, SpacePressesTheFocusedButtonWhenLetGo) {
  // up sends a key release instead of a press, and repeat marks a press as held over from before.
  struct Step {
    int key;
    bool up = false;
    bool repeat = false;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int result;
    int rounds;
  } cases[] = {
      {"space on the default", {{key::kSpace}, {key::kSpace, true}}, kResultYes, 2},
      {"tab, then space", {{key::kTab}, {key::kSpace}, {key::kSpace, true}}, kResultNo, 3},
      {"a held space answers nothing",
       {{key::kSpace, false, true}, {key::kSpace, true}, {key::kEnter}},
       kResultYes,
       3},
      {"focus moved while pressed",
       {{key::kSpace}, {key::kTab}, {key::kSpace, true}, {key::kEnter}},
       kResultNo,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t next = 0;
    int rounds = 0;
    setBoxResponder([&](const BoxRecord&) {
      ++rounds;
      // Once the steps run out, the responder answers 0, the default. That extra round would show
      // up in rounds.
      if (next >= c.steps.size()) return 0;
      const Step& s = c.steps[next++];
      auto box = currentBoxWindow();
      s.up ? headless->keyUp(*box, s.key) : headless->key(*box, s.key, s.repeat);
      return kKeepOpen;
    });
    EXPECT_EQ(confirm(kYesNo).number(), c.result);
    EXPECT_EQ(rounds, c.rounds) << "the box answered after exactly its last key";
  }
}

// The title bar has room for the whole title beside the window manager's buttons: the
// error dialog's second box is no narrower than its title needs.
TEST_F(GuiTest, TheBoxIsWideEnoughForItsTitle) {
  std::vector<double> widths;
  setBoxResponder([&](const BoxRecord&) {
    widths.push_back(currentBoxWindow()->CurrentSize().w);
    return 0;
  });
  CONFIRMBOX(Value(), "Exit with LOG file", "T", kYesNo, 0);
  CONFIRMBOX(Value(), "Exit with LOG file", "Quorvex Error Message", kYesNo, 0);
  CONFIRMBOX(Value(), "Exit with LOG file", std::string(400, 'W'), kYesNo, 0);
  ASSERT_EQ(widths.size(), 3u);
  // 240 is the width the box takes without a title to fit.
  EXPECT_EQ(widths[0], 240) << "a short title changes nothing";
  // 21 characters of 13-pixel bold text are well over 100 pixels.
  EXPECT_GE(widths[1], 100 + 128);
  EXPECT_GT(widths[1], widths[0]);
  // A 400-character title is capped at 80% of the 1280-pixel screen width.
  EXPECT_LE(widths[2], 1280 * 0.8) << "no wider than most of the screen";
}

// Another client destroyed the box's window: the box ends as if closed without a choice
// (its default where it has no way out), and the program goes on.
TEST_F(GuiTest, ABoxWhoseWindowIsGoneEndsWithoutAChoice) {
  struct Case {
    int set;
    int result;
  } cases[] = {{kYesNo, kResultYes}, {kOkCancel, kResultCancel}, {kOk, kResultOk}};
  for (const Case& c : cases) {
    int rounds = 0;
    setBoxResponder([&](const BoxRecord&) {
      if (++rounds > 1) return kResultNo;
      headless->gone(*currentBoxWindow());
      return kKeepOpen;
    });
    EXPECT_EQ(confirm(c.set).number(), c.result) << "set " << c.set;
    // The box ends as soon as its window is gone, so the responder's kResultNo is never used.
    EXPECT_EQ(rounds, 1);
  }
  int rounds = 0;
  setBoxResponder([&](const BoxRecord&) {
    if (++rounds > 1) return 2;
    headless->gone(*currentBoxWindow());
    return kKeepOpen;
  });
  // The ALERT ends with 0 and never uses the 2 its responder would give.
  EXPECT_EQ(ALERT("gone", Value::array({"A", "B"})).number(), 0) << "left without a choice";
}

// Stop and information are sampled at (21, 32) and the exclamation at (24, 43), each allowing 2
// levels per channel. The corner (2, 2) stays the box background.
TEST_F(GuiTest, IconsAreDrawnShapes) {
  // Icon square at 16, 16 (device pixels), 32 wide.
  struct Case {
    int style;
    int col, row;
    Pixel colour;
  } cases[] = {
      {kIconStop, 21, 32, {204, 0, 0}},
      {kIconExclamation, 24, 43, {255, 204, 0}},
      {kIconInformation, 21, 32, {0, 89, 204}},
  };
  for (const auto& c : cases) {
    Pixel got{-1, -1, -1}, corner{-1, -1, -1};
    setBoxResponder([&](const BoxRecord&) {
      auto b = currentBoxWindow();
      // Lets the box paint before its back buffer is read.
      dispatchPending();
      got = test::rgbAt(backBufferOf(*b), c.col, c.row);
      corner = test::rgbAt(backBufferOf(*b), 2, 2);
      return 0;
    });
    CONFIRMBOX(Value(), "text", "T", kOk, c.style + 131072);
    EXPECT_NEAR(got.r, c.colour.r, 2) << c.style;
    EXPECT_NEAR(got.g, c.colour.g, 2) << c.style;
    EXPECT_NEAR(got.b, c.colour.b, 2) << c.style;
    EXPECT_EQ(corner, (Pixel{240, 240, 240}));
  }
}

// Runs ALERT in text mode, reading from and writing to the given streams. TearDown restores GUI
// mode and detaches the streams before the base TearDown.
class TextAlertTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    setAppType(kAppTypeText);
  }
  void TearDown() override {
    setAppType(kAppTypeGui);
    setAlertStreams(nullptr, nullptr);
    GuiTest::TearDown();
  }
  // out is emptied each time, so it holds only this alert. The four labels are numbered 1 to 4.
  int ask(const std::string& input) {
    std::istringstream in(input);
    out.str("");
    setAlertStreams(&in, &out);
    return static_cast<int>(ALERT("Error BASE/1;Description : x",
                                  Value::array({"Cancel", "Exit with LOG file", "Retry", "Ignore"}))
                                .number());
  }
  std::ostringstream out;
};

TEST_F(TextAlertTest, ReadsANumberOrALabelFromTheTerminal) {
  EXPECT_EQ(ask("3\n"), 3);
  // A label is matched ignoring case and surrounding spaces, so "  ignore " gives Ignore, the
  // fourth.
  EXPECT_EQ(ask("  ignore \n"), 4);
  EXPECT_EQ(ask("Exit with LOG file\n"), 2);
  EXPECT_EQ(ask("7\nbogus\n\n1\n"), 1) << "asks again until the answer is one of them";
  EXPECT_EQ(ask(""), 0) << "end of input";
  // An overflowing number is not a choice, and the end of input that follows gives 0.
  EXPECT_EQ(ask("99999999999999999999\n"), 0) << "a huge number is no choice, then end";
  ask("1\n");
  std::string shown = out.str();
  // In the terminal, each ";" of the text becomes "\n", and each label is listed as "n) label".
  EXPECT_NE(shown.find("Error BASE/1\nDescription : x\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("4) Ignore"), std::string::npos) << shown;
  EXPECT_TRUE(topLevelWindows().empty()) << "no window in text mode";
  EXPECT_EQ(shownBoxes().back().kind, "ALERT");
  EXPECT_EQ(shownBoxes().back().result, 1);
}

// A GUI ALERT answers the 1-based position of the pressed button and 0 when left with Escape. With
// no labels it shows one button and answers 1.
TEST_F(GuiTest, AGuiAlertAnswersThePositionOrZeroWhenLeft) {
  setBoxResponder([](const BoxRecord&) { return 2; });
  EXPECT_EQ(ALERT("a;b", Value::array({"One", "Two", "Three"})).number(), 2);
  setBoxResponder(typing(headless, {key::kEscape}));
  EXPECT_EQ(ALERT("a", Value::array({"One", "Two"})).number(), 0);
  setBoxResponder({});
  EXPECT_EQ(ALERT("a", Value()).number(), 1) << "no buttons: one Ok button";
}

}  // namespace
}  // namespace qv::testing
