// The call stack of the real program: runtime errors raised inside the gallery's own
// controls (through the fault a test can arm), the levels PROCNAME and PROCLINE give from
// there, the error dialog's "Called from" lines and the log's, line by line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "controls/ActiveText.h"
#include "controls/ShadowText.h"
#include "gallery_run.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/runtime/runtime.h"
#include "shell/program.h"

namespace qv {
namespace {

// The line of a source file (below the source folder) that holds `text`, the first one
// after the line that holds `after` when given; 0 when there is none.
int sourceLine(const std::string& file, const std::string& text, const std::string& after = "") {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + file);
  std::string line;
  bool past = after.empty();
  for (int n = 1; std::getline(in, line); ++n) {
    if (!past) {
      past = line.find(after) != std::string::npos;
      continue;
    }
    if (line.find(text) != std::string::npos) return n;
  }
  ADD_FAILURE() << "no line \"" << text << "\" in " << file;
  return 0;
}

struct Level {
  std::string name;
  int line = 0;
  bool operator==(const Level&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Level& l) {
  return os << l.name << "(" << l.line << ")";
}

// The levels from `first` outward, as PROCNAME and PROCLINE give them; the end is checked.
std::vector<Level> levelsFrom(int first) {
  std::vector<Level> out;
  int n = first;
  for (; !PROCNAME(n).empty(); ++n) out.push_back({PROCNAME(n), PROCLINE(n)});
  EXPECT_EQ(PROCLINE(n), 0);
  return out;
}

// The "Called from" lines of a text, in order; `separator` splits it into lines.
std::vector<std::string> calledFrom(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.rfind("Called from ", 0) == 0) out.push_back(line);
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

bool isInjected(const BoxRecord& box) {
  return box.text.find("Fault injected for a test") != std::string::npos;
}

class RealCallStack : public ::testing::Test {
 protected:
  void TearDown() override {
    clearFaultForTesting();
    setBoxResponder({});
  }
  static int mainLine() {
    return sourceLine("shell/Main.cpp", "target->handleEvent(nEvent, mp1, mp2);");
  }
  static int lbUpCallLine() {
    return sourceLine("controls/ActiveText.cpp", "callback.call(args);");
  }
};

// From inside the colour caption's Paint, run by the colour step that a click on the
// Color button runs from lbUp, called from the event loop: every level with its line.
TEST_F(RealCallStack, LevelsFromInsideAControlMethodCalledFromTheEventLoop) {
  GalleryRun run;
  std::vector<Level> seen;
  setBoxResponder([&](const BoxRecord& box) {
    if (!isInjected(box)) return 0;
    seen = levelsFrom(0);
    return static_cast<int>(box::kResultRetry);
  });
  injectFaultForTesting({"ShadowText:Paint", "GRASTRINGAT", "ShadowText:SetCaption"});
  run.clickOn([](GalleryRun& r) { return r.captioned("Color"); });
  run.check([](GalleryRun& r) { EXPECT_EQ(r.state().oSay->Caption, "Color 2"); });  // retried
  EXPECT_EQ(run.runAsProgram(), 0);

  const std::vector<Level> expected = {
      {"StandardEH", seen.empty() ? 0 : seen[0].line},
      {"error callback of ErrorSys", seen.size() < 2 ? 0 : seen[1].line},
      {"ShadowText:Paint", sourceLine("controls/ShadowText.cpp", "if (d != 0) GRASTRINGAT(")},
      {"ShadowText:repaint",
       sourceLine("controls/ShadowText.cpp", "if (!isDestroyed()) PaintAtOnce();")},
      {"ShadowText:SetCaption",
       sourceLine("controls/ShadowText.cpp", "repaint();", "ShadowText::SetCaption(")},
      {"colour step callback of buildGallery",
       sourceLine("shell/gallery.cpp", "s.oSay->SetCaption(")},
      {"ActiveText:lbUp", lbUpCallLine()},
      {"Main", mainLine()},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(faultPendingForTesting());
}

// The two faults of the end-to-end test, in process: the dialog's call stack starts with
// the control's method at the line of the failing call and ends with Main; after "Exit
// with LOG file" the log lists the same lines.
TEST_F(RealCallStack, DialogAndLogNameTheControlMethodAndItsCallersLineByLine) {
  struct Case {
    const char* name;
    FaultPlan plan;
    const char* click;  // the control clicked, or none
    std::vector<std::string> stack;
  };
  const std::string boxLine = std::to_string(
      sourceLine("controls/ShadowButton.cpp",
                 "GRABOX(ps, Point{1, 2}, Point{s.w - 2, s.h - 2}, kGraOutlineFill, nRadius"));
  const std::string main = "Called from Main(" + std::to_string(mainLine()) + ")";
  const Case cases[] = {
      {"a ShadowButton's Paint",
       {"ShadowButton:Paint", "GRABOX", ""},
       nullptr,
       {"Called from ShadowButton:Paint(" + boxLine + ")", main}},
      {"an lbUp that runs Activate",
       {"ActiveText:lbUp", "call", ""},
       "Color",
       {"Called from ActiveText:lbUp(" + std::to_string(lbUpCallLine()) + ")", main}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleryRun run;
    std::vector<int> answers = {box::kResultCancel, box::kResultYes, box::kResultOk};
    setBoxResponder([&](const BoxRecord&) {
      const int a = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    });
    injectFaultForTesting(c.plan);
    if (c.click) {
      const std::string caption = c.click;
      run.clickOn([caption](GalleryRun& r) { return r.captioned(caption); });
    }
    EXPECT_EQ(run.runAsProgram(), 1);

    const auto& boxes = shownBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(isInjected(boxes[0])) << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "Exit with LOG file");
    EXPECT_EQ(boxes[2].text, "Error log was written to the file QVXERROR.LOG");
    const std::vector<std::string> dialog = calledFrom(boxes[0].text, '\r');
    EXPECT_EQ(dialog, c.stack);
    std::ifstream in("QVXERROR.LOG");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(calledFrom(log, '\n'), dialog) << log;
  }
}

// The gallery's order of settings, seen from inside: every setFontCompoundName the gallery
// makes comes after the control's Create (the control is already the newest child of the
// drawing area), and the buttons get their callback only after the font; the texts that
// answer a click have theirs before. Then each of the nine fonts.
TEST_F(RealCallStack, EveryControlGetsItsFontAfterCreateAndTheButtonsTheirCallbackAfterTheFont) {
  GalleryRun run;
  struct Seen {
    std::size_t children;
    bool hasCallback;
  };
  std::vector<Seen> seen;
  // With a font already (the class's default one, made by Create) setFontCompoundName
  // asks it for its name first: one fault per call, at that question.
  const FaultPlan plan{"ShadowText:setFontCompoundName", "CompoundName", "buildGallery"};
  setBoxResponder([&](const BoxRecord& box) {
    if (!isInjected(box)) return 0;
    // Level 2 is setFontCompoundName; the gallery's own calls come from buildGallery (the
    // others from Create, for the class's default font).
    if (PROCNAME(3) == "buildGallery") {
      std::shared_ptr<QvpDrawingArea> area;
      for (const WindowPtr& w : topLevelWindows())
        if (auto d = std::dynamic_pointer_cast<QvpDialog>(w);
            d && d->title == "A Test In Normal Qv")
          area = d->DrawingArea();
      EXPECT_TRUE(area);
      if (area) {
        const auto children = area->ChildList();
        auto active =
            children.empty() ? nullptr : std::dynamic_pointer_cast<ActiveText>(children.back());
        seen.push_back({children.size(), active && active->Activate.isCallback()});
      }
    }
    injectFaultForTesting(plan);  // the next call
    return static_cast<int>(box::kResultRetry);
  });
  injectFaultForTesting(plan);
  run.check([](GalleryRun& r) {
    const char* fonts[] = {"16.Arial",
                           "16.Arial",
                           "16.Arial",
                           "16.Arial",
                           "16.Arial",
                           "24.Times New Roman Bold Italic",
                           "16.Arial Bold",
                           "18.Arial Bold Italic",
                           "18.Arial Bold Italic"};
    const auto controls = r.controls();
    ASSERT_EQ(controls.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
      auto c = std::dynamic_pointer_cast<ShadowText>(controls[i]);
      ASSERT_TRUE(c && c->oFont) << i;
      EXPECT_EQ(c->oFont->CompoundName(), fonts[i]) << "control " << i + 1;
    }
    // In the end the two texts that answer a click and the three buttons have callbacks,
    // the buttons one and the same.
    for (std::size_t i : {2u, 3u, 6u, 7u, 8u})
      EXPECT_TRUE(std::dynamic_pointer_cast<ActiveText>(controls[i])->Activate.isCallback())
          << i + 1;
    auto step = [&](std::size_t i) {
      return std::dynamic_pointer_cast<ActiveText>(controls[i])->Activate.callbackPtr();
    };
    EXPECT_EQ(step(6), step(7));
    EXPECT_EQ(step(7), step(8));
  });
  EXPECT_EQ(run.runAsProgram(), 0);

  ASSERT_EQ(seen.size(), 9u);
  const bool callbackBeforeFont[] = {false, false, true, true, false, false, false, false, false};
  for (std::size_t k = 0; k < 9; ++k) {
    SCOPED_TRACE("control " + std::to_string(k + 1));
    EXPECT_EQ(seen[k].children, k + 1);  // created before its font
    EXPECT_EQ(seen[k].hasCallback, callbackBeforeFont[k]);
  }
}

}  // namespace
}  // namespace qv
