// The demo as a user meets it: Main on the headless backend, driven by synthetic input,
// checked through the window's pixels, the controls' state and the boxes shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "colour/rgb.h"
#include "controls/ActiveText.h"
#include "controls/GraphicButton.h"
#include "controls/ShadowButton.h"
#include "controls/ShadowText.h"
#include "gallery_run.h"
#include "platform/backend/headless.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/inspect.h"
#include "platform/runtime/runtime.h"
#include "shell/program.h"
#include "shell/script_runner.h"

namespace qv {
namespace {

// The starting background, packed by rgbColour the same way GalleryRun::pixel packs a back-buffer
// pixel, so the two compare with EXPECT_EQ.
const double kRed = rgbColour(255, 0, 0);

// The check runs at the first idle moment after Main has shown its dialog; the run then returns
// Main's result, which must be nil, with no box shown.
TEST(Gallery, StartsRedWithNineControlsInOrderAndTheColourCaptionAtNinetyDegrees) {
  GalleryRun run;
  run.check([](GalleryRun& r) {
    EXPECT_EQ(r.background(), kRed);
    struct Expected {
      const char* cls;
      const char* caption;
      double x, y, angle;
    };
    // Rows follow the drawing area's child list order; index 5 is the colour caption the state
    // holds as oSay, 6 the ShadowButton and 8 the "From Resource" GraphicButton. The colour
    // caption starts as "Color  1" with two spaces, unlike the one-space captions of kSteps.
    const Expected expected[] = {
        {"ShadowText", "90 Degrees", 400, 100, 90},
        {"ShadowText", "45 Degrees", 50, 250, 45},
        {"ActiveText", "Active Text", 350, 250, 0},
        {"ActiveText", "Active Text 90", 350, 350, 90},
        {"ShadowText", "Normal", 100, 400, 0},
        {"ShadowText", "Color  1", 10, 50, 90},
        {"ShadowButton", "Color", 200, 200, 0},
        {"GraphicButton", "From Name", 200, 50, 0},
        {"GraphicButton", "From Resource", 475, 50, 0},
    };
    const auto controls = r.controls();
    ASSERT_EQ(controls.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
      // All nine controls must cast to ShadowText, so ActiveText, ShadowButton and GraphicButton
      // have to derive from it, or the assertion stops the check at that index.
      auto c = std::dynamic_pointer_cast<ShadowText>(controls[i]);
      ASSERT_TRUE(c) << i;
      EXPECT_EQ(c->className(), expected[i].cls) << i;
      EXPECT_EQ(c->Caption, expected[i].caption) << i;
      EXPECT_EQ(c->CurrentPos(), (Point{expected[i].x, expected[i].y})) << i;
      EXPECT_EQ(c->Angle, expected[i].angle) << i;
    }
    EXPECT_EQ(r.state().oSay, controls[5]);
    EXPECT_EQ(controls[5]->CurrentSize(), (Size{150, 150}));
    EXPECT_EQ(std::dynamic_pointer_cast<ShadowText>(controls[5])->ShadowDepth, -5.0);
    EXPECT_EQ(std::dynamic_pointer_cast<ShadowText>(controls[4])->ShadowDepth, 10);
    EXPECT_EQ(controls[6]->CurrentSize(), (Size{100, 40}));
    auto button = std::dynamic_pointer_cast<ShadowButton>(controls[6]);
    EXPECT_EQ(button->HoverColorBG, rgbColour(255, 0, 255));
    EXPECT_EQ(button->ColorBG, rgbColour(255, 0, 255));
    EXPECT_EQ(button->oFont->CompoundName(), "16.Arial Bold");
    EXPECT_EQ(std::dynamic_pointer_cast<ShadowText>(controls[5])->oFont->CompoundName(),
              "24.Times New Roman Bold Italic");
    EXPECT_EQ(std::dynamic_pointer_cast<GraphicButton>(controls[8])->GraphicFile.number(), 100);
    EXPECT_EQ(std::dynamic_pointer_cast<GraphicButton>(controls[8])->oGraph->xSize(), 200);
  });
  EXPECT_TRUE(run.run().isNil());
  // gtest evaluates the streamed message only when the expectation fails, so front() is reached
  // only when a box was shown.
  EXPECT_TRUE(shownBoxes().empty()) << shownBoxes().front().text;
}

// The colour step's table: background, angle and caption of the colour caption per index.
struct StepRow {
  int r, g, b;
  double angle;
  const char* caption;
};
// Row n is the state after nInc has become n + 1. The angle drops by 24 per step, from 90 to -78,
// and after click 8 the table wraps back to row 0: red, 90 degrees.
const StepRow kSteps[] = {
    {255, 0, 0, 90, "Color 1"},      {0, 255, 0, 66, "Color 2"},     {0, 0, 255, 42, "Color 3"},
    {255, 0, 255, 18, "Color 4"},    {255, 255, 0, -6, "Color 5"},   {0, 255, 255, -30, "Color 6"},
    {156, 100, 200, -54, "Color 7"}, {60, 130, 222, -78, "Color 8"},
};

TEST(Gallery, ClicksOnTheThreeButtonsAdvanceOneSharedColourSequence) {
  GalleryRun run;
  const char* buttons[] = {"Color", "From Name", "From Resource"};
  // Nine clicks rotate through the three buttons, so each is clicked three times. Click 9 lands on
  // "From Resource" and expects row 1 (9 % 8), which shows that all three buttons share one
  // sequence and that it wraps past eight.
  for (int click = 1; click <= 9; ++click) {
    const std::string button = buttons[(click - 1) % 3];
    // The caption is copied into the step, because the loop's string is gone before the step runs
    // at an idle moment.
    run.clickOn([button](GalleryRun& r) { return r.captioned(button); });
    run.check([click](GalleryRun& r) {
      const StepRow& row = kSteps[click % 8];
      SCOPED_TRACE("after click " + std::to_string(click));
      EXPECT_EQ(r.state().nInc.number(), click % 8 + 1);
      EXPECT_EQ(r.background(), rgbColour(row.r, row.g, row.b));
      EXPECT_EQ(r.state().oSay->Angle, row.angle);
      EXPECT_EQ(r.state().oSay->Caption, row.caption);
    });
  }
  run.run();
  EXPECT_TRUE(shownBoxes().empty());
}

TEST(Gallery, ActiveCaptionsShowTheirBoxesAndLeaveTheBackgroundAlone) {
  GalleryRun run;
  // Both clicks give input, so each waits for the next idle moment; the boxes they show are
  // recorded in click order.
  run.clickOn([](GalleryRun& r) { return r.captioned("Active Text"); });
  run.clickOn([](GalleryRun& r) { return r.captioned("Active Text 90"); });
  run.check([](GalleryRun& r) {
    EXPECT_EQ(r.background(), kRed);
    // nInc is still 1, so the active captions do not advance the colour sequence.
    EXPECT_EQ(r.state().nInc.number(), 1);
  });
  run.run();
  ASSERT_EQ(shownBoxes().size(), 2u);
  EXPECT_EQ(shownBoxes()[0].text, "Selected");
  EXPECT_EQ(shownBoxes()[1].text, "Selected 90");
  EXPECT_EQ(shownBoxes()[0].kind, "MSGBOX");
}

TEST(Gallery, AMissingFilesBmpIsToldAndTheProgramGoesOn) {
  // Without Files.bmp in the working folder, "From Name" gets no picture and one error box is
  // shown. A click on it still advances nInc from 1 to 2.
  GalleryRun run(/*withSample=*/false);
  run.clickOn([](GalleryRun& r) { return r.captioned("From Name"); });
  run.check([](GalleryRun& r) {
    EXPECT_EQ(r.state().nInc.number(), 2);
    EXPECT_FALSE(std::dynamic_pointer_cast<GraphicButton>(r.captioned("From Name"))->oGraph);
  });
  run.run();
  ASSERT_EQ(shownBoxes().size(), 1u);
  EXPECT_EQ(shownBoxes()[0].title, "ERROR");
  EXPECT_EQ(shownBoxes()[0].text, "ERROR in GraphicButton no file Files.bmp");
}

TEST(Gallery, TheBitmapButtonsShowTheirPictures) {
  GalleryRun run;
  run.check([](GalleryRun& r) {
    // Inside the bevel and away from the caption each picture differs from the grey of an
    // empty button and from the red behind it.
    for (const char* caption : {"From Name", "From Resource"}) {
      const DeviceRect d = deviceRectOf(*r.captioned(caption));
      int distinct = 0;
      // Every 7th pixel along a row 8 below the top and 4 in from each side is sampled. More than
      // 10 samples that are neither kRed nor white must be found on each button.
      for (int x = d.x + 4; x < d.x + d.w - 4; x += 7) {
        const double p = r.pixel(x, d.y + 8);
        distinct += p != kRed && p != rgbColour(255, 255, 255);
      }
      EXPECT_GT(distinct, 10) << caption;
    }
  });
  run.run();
}

TEST(MainLoop, ACloseRequestIsDispatchedThenFocusGoesBackAndTheDialogIsDestroyed) {
  GalleryRun run;
  std::shared_ptr<QvpDialog> dialog;
  bool closeHandled = false;
  // A second dialog, focused before Main starts, so the test can see focus go back to it once the
  // gallery's dialog is gone.
  auto before = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({10, 10}));
  before->Create();
  SETAPPFOCUS(before);
  // The step captures locals by reference; they outlive run.run(). The close callback must see
  // three arguments and a dialog not yet destroyed, so dispatch comes before destruction.
  run.then([&](GalleryRun& r) {
    dialog = r.dialog();
    EXPECT_EQ(focusedWindow(), dialog);
    dialog->close = Value::callback([&](std::vector<Value>& args) {
      closeHandled = true;
      EXPECT_EQ(args.size(), 3u);
      EXPECT_FALSE(dialog->isDestroyed());
      return Value();
    });
    r.backend().close(*dialog);
    return true;
  });
  EXPECT_TRUE(run.run().isNil());
  EXPECT_TRUE(closeHandled);
  EXPECT_TRUE(dialog->isDestroyed());
  EXPECT_EQ(focusedWindow(), before);
  before->Destroy();
}

// Another X client destroyed the gallery's window: the program ends as after a close
// request (the loop ends, the dialog is destroyed, exit code 0).
TEST(MainLoop, TheWindowDestroyedFromOutsideEndsTheProgramAsAClose) {
  GalleryRun run;
  std::shared_ptr<QvpDialog> dialog;
  run.then([&](GalleryRun& r) {
    dialog = r.dialog();
    // The backend reports the window as destroyed from outside, and runAsProgram must still end
    // with exit code 0.
    r.backend().gone(*dialog);
    return true;
  });
  EXPECT_EQ(run.runAsProgram(), 0);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isDestroyed());
}

// The "box:" report line: line breaks (the error dialog's carriage returns among them)
// show as "\n", never as raw control characters.
TEST(BoxReport, LineBreaksAndControlCharactersShowAsEscapes) {
  // CR LF, a lone CR and a lone LF each become one "\n" escape.
  EXPECT_EQ(oneLine("Error TEST/1\r\nCalled from A(1)\rCalled from Main(2)\nend"),
            "Error TEST/1\\nCalled from A(1)\\nCalled from Main(2)\\nend");
  // A backslash, a tab and DEL become \xNN escapes, so a literal backslash-n in the text cannot be
  // read as a line break.
  EXPECT_EQ(oneLine("a\\n\tb\x7f"), "a\\x5cn\\x09b\\x7f");
  EXPECT_EQ(oneLine("Selected"), "Selected");
}

TEST(BtnHandle, StepsThroughTheEightColoursAndBackAndStartsFromNil) {
  // No GalleryRun here: the test installs the backend itself and creates a small dialog to take
  // btnHandle's colour.
  installHeadlessBackend();
  auto dlg = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({50, 50}));
  dlg->Create();
  const Value colours = makeColourTable();
  const double packed[] = {16777471, 16842496, 33488896, 33489151,
                           16842751, 33554176, 29910172, 31359548};
  ASSERT_EQ(colours.length(), 8u);
  // The colour table is indexed from 1.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(colours.element(i + 1).number(), packed[i]);

  Value nInc = 1;
  for (int call = 1; call <= 8; ++call) {
    // Each call moves nInc up by one, wrapping 8 to 1, and paints the colour at the new index. For
    // example, call 1 moves nInc from 1 to 2 and gives packed[1], and call 8 moves it from 8 to 1
    // and gives packed[0].
    EXPECT_TRUE(btnHandle(dlg, colours, nInc).isNil());
    EXPECT_EQ(nInc.number(), call % 8 + 1);
    EXPECT_EQ(dlg->DrawingArea()->SetColorBG(), packed[call % 8]);
  }
  Value none;
  // A nil nInc counts as the start: one call leaves it 1 and paints the first colour.
  btnHandle(dlg, colours, none);
  EXPECT_EQ(none.number(), 1);
  EXPECT_EQ(dlg->DrawingArea()->SetColorBG(), packed[0]);
  dlg->Destroy();
}

}  // namespace
}  // namespace qv
