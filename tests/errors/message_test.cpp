// The error text, LineSplit and the GUI form of the error dialog.
#include <cairo.h>

#include <cstdint>

#include "platform/gui/app.h"
#include "support.h"
#include "tests/support/pixels.h"

namespace qv::test {
namespace {

using qv::ErrorOutcome;
using qv::Value;

// MessageTest adds nothing to ErrorsTest. It gives these tests their own suite name while keeping
// the fixture's fresh folder, GUI mode and scripted box responder.
class MessageTest : public ErrorsTest {};

// Builds the baseline error that every case changes. Severity 2 prints "Error", subsystem DEMO
// with the numeric subcode 17 prints "DEMO/17", and the empty file name and empty cargo add
// nothing. Each call makes a new object, so no case sees another's changes.
qv::ErrorPtr demoError() {
  auto e = std::make_shared<qv::Error>();
  e->severity = 2;
  e->subSystem = "DEMO";
  e->subCode = 17;
  e->description = "Bad value";
  // An empty file name leaves the "File :" part out, as the "plain" case expects.
  e->fileName = "";
  e->operation = "SHOW";
  e->thread = 1;
  // An empty cargo adds no session detail after the thread id.
  e->cargo = Value();
  e->osCode = 0;
  return e;
}

// Each case changes one or two members of the baseline and gives the whole expected text. The
// parts are joined by ";" in a fixed order: the header, Description, File, Operation, Thread ID,
// then the session details from the cargo.
TEST_F(MessageTest, ErrorTextFromTheMembers) {
  struct Case {
    const char* name;
    std::function<void(qv::Error&)> change;
    const char* text;
  };
  // Severities 0 and 1 print "Warning" and 2 and 3 print "Error". A three-element cargo adds its
  // first element and then its third, each only when it is text. A two-element cargo adds nothing.
  const Case cases[] = {
      {"plain", [](qv::Error&) {},
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"warning", [](qv::Error& e) { e.severity = 1; },
       "Warning DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"severity 0", [](qv::Error& e) { e.severity = 0; },
       "Warning DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"severity 3", [](qv::Error& e) { e.severity = 3; },
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"no subsystem, no subcode",
       [](qv::Error& e) {
         e.subSystem = Value();
         e.subCode = Value();
       },
       "Error ????"
       "/????;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"subcode as text", [](qv::Error& e) { e.subCode = "17"; },
       "Error DEMO/"
       "????;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"no description, no operation",
       [](qv::Error& e) {
         // With neither member, both labels vanish entirely and only the header and the thread id
         // remain.
         e.description = Value();
         e.operation = Value();
       },
       "Error DEMO/17;Thread ID : 1"},
      {"file and thread",
       [](qv::Error& e) {
         // The file name goes between Description and Operation, with its backslashes kept as they
         // are.
         e.fileName = "C:\\DATA\\CUST.DBF";
         e.thread = 12;
       },
       "Error DEMO/17;Description : Bad value;File : C:\\DATA\\CUST.DBF;Operation : SHOW;Thread ID "
       ": 12"},
      {"session details",
       [](qv::Error& e) {
         // The third element, "disk full", is text and is appended after the thread id. The empty
         // first element adds nothing.
         e.cargo = Value::array({Value(), 7, "disk full"});
       },
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1;disk full"},
      {"session details with a text cargo before",
       [](qv::Error& e) {
         // A text first element comes before the third: "...;note;disk full".
         e.cargo = Value::array({"note", 7, "disk full"});
       },
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1;note;disk full"},
      {"cargo of two elements",
       [](qv::Error& e) {
         // Two elements are not enough, so even the text "note" is left out.
         e.cargo = Value::array({"note", "disk full"});
       },
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1"},
      {"session message that is not text",
       [](qv::Error& e) {
         // A third element that is a number is dropped, while the text first element still
         // appears.
         e.cargo = Value::array({"note", 7, 99});
       },
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1;note"},
      {"long session message",
       [](qv::Error& e) {
         // The message is wrapped at whole words. "The index file does not match the table and
         // must" is 48 characters, and adding " be" would make 51, so the break falls after "must"
         // and is written as ";".
         e.cargo = Value::array({Value(), 7,
                                 "The index file does not match the table and must be rebuilt "
                                 "at once"});
       },
       "Error DEMO/17;Description : Bad value;Operation : SHOW;Thread ID : 1;"
       "The index file does not match the table and must;be rebuilt at once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh error per case, so a change made by one lambda never reaches the next case.
    auto e = demoError();
    c.change(*e);
    EXPECT_EQ(qv::ErrorMessage(e), c.text);
  }
}

// Twenty five-letter words, "worda" to "wordt", joined by single spaces make 20 * 5 + 19 = 119
// characters.
TEST_F(MessageTest, LineSplitWrapsWholeWords) {
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 20; ++i) {
    words.push_back(std::string("word") + static_cast<char>('a' + i));
    text += (i ? " " : "") + words.back();
  }
  ASSERT_EQ(text.size(), 119u);
  // Rebuilds words[from, to) with single spaces, so the expected lines need not be typed out.
  auto join = [&](int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += (i > from ? " " : "") + words[static_cast<std::size_t>(i)];
    return s;
  };
  // Eight words take 8 * 5 + 7 = 47 characters and a ninth would make 53, so at width 50 each line
  // holds eight words: lines of 8, 8 and 4 words, joined by ";".
  EXPECT_EQ(qv::LineSplit(text, 50), join(0, 8) + ";" + join(8, 16) + ";" + join(16, 20));
  // Empty text stays empty, and text shorter than the width comes back unchanged with no ";".
  EXPECT_EQ(qv::LineSplit("", 50), "");
  EXPECT_EQ(qv::LineSplit("short", 50), "short");
}

// The GUI dialog: the button set, the pressed buttons and the outcome they give.
TEST_F(MessageTest, GuiDialogOutcomes) {
  // canRetry and canDefault choose the first box's buttons. pressed lists the answers in order,
  // one per box, so its size is also the number of boxes expected.
  struct Case {
    const char* name;
    bool canRetry, canDefault;
    std::vector<int> pressed;
    std::vector<std::string> buttons;  // of the first box
    ErrorOutcome outcome;
  };
  using namespace qv::box;
  // Both flags give Abort/Retry/Ignore, retry only gives Retry/Cancel, default only gives
  // OK/Cancel, and neither gives a lone OK.
  const std::vector<std::string> ari = {"Abort", "Retry", "Ignore"};
  const std::vector<std::string> rc = {"Retry", "Cancel"};
  const std::vector<std::string> oc = {"OK", "Cancel"};
  const std::vector<std::string> ok = {"OK"};
  // Retry gives Retry and Ignore gives Default. Abort or OK gives ExitWithLog. Cancel opens a
  // second Yes/No box, where Yes gives ExitWithLog and No gives Break.
  const Case cases[] = {
      {"both: Retry", true, true, {kResultRetry}, ari, ErrorOutcome::Retry},
      {"both: Ignore", true, true, {kResultIgnore}, ari, ErrorOutcome::Default},
      {"both: Abort", true, true, {kResultAbort}, ari, ErrorOutcome::ExitWithLog},
      {"retry only: Retry", true, false, {kResultRetry}, rc, ErrorOutcome::Retry},
      {"retry only: Cancel, Yes",
       true,
       false,
       {kResultCancel, kResultYes},
       rc,
       ErrorOutcome::ExitWithLog},
      {"retry only: Cancel, No", true, false, {kResultCancel, kResultNo}, rc, ErrorOutcome::Break},
      {"default only: OK", false, true, {kResultOk}, oc, ErrorOutcome::ExitWithLog},
      {"default only: Cancel, No",
       false,
       true,
       {kResultCancel, kResultNo},
       oc,
       ErrorOutcome::Break},
      {"neither: OK", false, false, {kResultOk}, ok, ErrorOutcome::ExitWithLog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is cleared and the answers are queued before errorDialog runs, because the
    // responder pops one answer as each box appears.
    qv::clearShownBoxes();
    respond(c.pressed);
    auto e = demoError();
    e->canRetry = c.canRetry;
    e->canDefault = c.canDefault;
    // The dialog gets the ";"-joined text, and the box shows each ";" as "\r".
    EXPECT_EQ(qv::errorDialog("Error DEMO/17;Thread ID : 1", e), c.outcome);
    const auto& boxes = qv::shownBoxes();
    // The Yes/No box appears only after Cancel, so a one-answer case must show exactly one box.
    ASSERT_EQ(boxes.size(), c.pressed.size());
    EXPECT_EQ(boxes[0].kind, "CONFIRMBOX");
    EXPECT_EQ(boxes[0].title, "Quorvex Error Message");
    EXPECT_EQ(boxes[0].text, "Error DEMO/17\rThread ID : 1");
    EXPECT_EQ(boxes[0].buttons, c.buttons);
    EXPECT_EQ(boxes[0].style, 16 + 131072);  // the stop sign of severity 2 and the style bits
    if (boxes.size() == 2) {
      EXPECT_EQ(boxes[1].title, "Quorvex Error Message");
      EXPECT_EQ(boxes[1].text, "Exit with LOG file");
      EXPECT_EQ(boxes[1].buttons, (std::vector<std::string>{"Yes", "No"}));
      // 131120 is 48 + 131072: the exclamation code plus the same style bits (see
      // IconFollowsSeverity).
      EXPECT_EQ(boxes[1].style, 131120);
    }
  }
}

// The icon a user sees in each box: the colour that fills it, sampled inside the icon
// square of the box's back buffer (16, 16 to 48, 48).
enum class Icon { None, Stop, Exclamation, Information };

// Samples the topmost box after dispatchPending has let it paint, counting the pixels in the icon
// square that fall in red, yellow or blue bands. It returns an icon only for more than 50 pixels
// of one colour and none of the other two, and None when there is no box or no back buffer.
Icon iconShown() {
  auto box = qv::currentBoxWindow();
  if (!box) return Icon::None;
  qv::dispatchPending();
  cairo_surface_t* s = qv::backBufferOf(*box);
  if (!s) return Icon::None;
  int red = 0, yellow = 0, blue = 0;
  for (int row = 16; row < 48; ++row) {
    for (int col = 16; col < 48; ++col) {
      const auto [r, g, b] = rgbAt(s, col, row);
      // The bands cannot overlap: red needs g < 40, yellow needs g between 180 and 230, and blue
      // needs r < 40. The stop fill (204, 0, 0) counts as red only.
      red += r > 180 && g < 40 && b < 40;
      yellow += r > 230 && g > 180 && g < 230 && b < 40;
      blue += r < 40 && g > 60 && g < 120 && b > 180;
    }
  }
  if (red > 50 && yellow == 0 && blue == 0) return Icon::Stop;
  if (yellow > 50 && red == 0 && blue == 0) return Icon::Exclamation;
  if (blue > 50 && red == 0 && yellow == 0) return Icon::Information;
  return Icon::None;
}

// Severities 3 and 2 show Stop (code 16) and 1 shows Exclamation (48). The other tested values, 0,
// 4 and 1.5, all show Information (64).
TEST_F(MessageTest, IconFollowsSeverity) {
  struct Case {
    double severity;
    Icon icon;
    int iconCode;
  };
  const Case cases[] = {{3, Icon::Stop, 16},        {2, Icon::Stop, 16},
                        {1, Icon::Exclamation, 48}, {0, Icon::Information, 64},
                        {4, Icon::Information, 64}, {1.5, Icon::Information, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.severity);
    qv::clearShownBoxes();
    std::vector<Icon> icons;
    // onBox_ runs inside the responder before it answers, so each icon is sampled while its box is
    // still up.
    onBox_ = [&](const qv::BoxRecord&) { icons.push_back(iconShown()); };
    // Cancel on Retry/Cancel and then No always reaches Break, so every case shows both boxes.
    respond({qv::box::kResultCancel, qv::box::kResultNo});
    auto e = demoError();
    e->severity = c.severity;
    e->canRetry = true;
    e->canDefault = false;
    EXPECT_EQ(qv::errorDialog("Error DEMO/17", e), ErrorOutcome::Break);
    // The question "Exit with LOG file" always carries the exclamation mark.
    EXPECT_EQ(icons, (std::vector<Icon>{c.icon, Icon::Exclamation}));
    // The style numbers: the icon code plus 131072, and 48 plus 131072 for the question.
    const auto& boxes = qv::shownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].style, c.iconCode + 131072);
    EXPECT_EQ(boxes[1].style, 131120);
  }
}

// A real failing operation shown in the GUI: the operating-system part follows the text
// and the call stack lists the routine that raised it and its callers, with real lines.
int raiseLine = 0;
// Both lines are set at run time from __LINE__, so the expected call stack holds the real source
// lines.
int callLine = 0;

void RaisesOsError(qv::CallSite where = qv::CallSite()) {
  QV_ROUTINE(RaisesOsError, where);
  qv::ErrorSpec fault;
  fault.genCode = qv::gen::kOpen;
  fault.subSystem = "DEMO";
  fault.subCode = 3;
  fault.description = "Cannot open";
  fault.osCode = 5;
  fault.canRetry = true;
  fault.canDefault = false;
  // __LINE__ + 1 is the line of the raiseError call below, which the stack reports for
  // RaisesOsError.
  raiseLine = __LINE__ + 1;
  qv::raiseError(qv::makeError(fault));
}

void CallsIt() {
  QV_ROUTINE(CallsIt);
  qv::SPACE(1);  // an earlier call: the caller's line moves on to the call of the routine
  callLine = __LINE__ + 1;
  RaisesOsError();
}

// Cancel then No ends the dialog in Break, and the test goes on after protectedBlock returns.
TEST_F(MessageTest, GuiTextCarriesTheOsErrorAndTheCallStack) {
  respond({qv::box::kResultCancel, qv::box::kResultNo});
  qv::protectedBlock(CallsIt);
  ASSERT_FALSE(qv::shownBoxes().empty());
  // After the usual parts come "Operating system error : 5", the system's message for 5, and one
  // "Called from" line per routine, the raising routine first.
  const std::string expected =
      "Error DEMO/3\rDescription : Cannot open\rThread ID : 1"
      "\rOperating system error : 5\r" +
      qv::DOSERRORMESSAGE(5) + "\rCalled from RaisesOsError(" + std::to_string(raiseLine) +
      ")\rCalled from CallsIt(" + std::to_string(callLine) + ")";
  EXPECT_EQ(qv::shownBoxes()[0].text, expected);
  // Stops the comparison above from passing only because the OS message is empty.
  EXPECT_FALSE(qv::DOSERRORMESSAGE(5).empty());
}

}  // namespace
}  // namespace qv::test
