/*
 * Checks the GRA* attribute helpers against presentation spaces. A window is installed as the
 * application window, so a NIL space argument resolves to that window's space, while a second
 * space, own, is passed explicitly. The first test runs a table of calls in order over shared
 * state, so each row's expected previous value is what the row before it left. The other tests
 * check that the default space is looked up on every call, and that a bad space gives NIL with
 * exactly one runtime error.
 */
#include <gtest/gtest.h>

#include <functional>

#include "colour/attrs.h"
#include "platform/draw/font.h"
#include "platform/draw/presspace.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"
#include "tests/support/error_recorder.h"

namespace qv {
namespace {

// In the packing table of rgb_test, the triples (255, 0, 0) and (0, 255, 0) give these two
// numbers.
const double kRed = 16777471, kGreen = 16842496;

// An application window whose presentation space is a fresh space that the tests can inspect
// through ps.
class AppWindow : public Object, public PresSpaceSource {
 public:
  QvpPresSpacePtr ps = QvpPresSpace::New();
  QvpPresSpacePtr presSpace() override { return ps; }
};

using Errors = test::ErrorRecorder;

struct Helpers : ::testing::Test {
  std::shared_ptr<AppWindow> app = std::make_shared<AppWindow>();
  QvpPresSpacePtr own = QvpPresSpace::New();
  ObjectPtr before;
  // SETAPPWINDOW answers the window it replaces, and TearDown puts that window back.
  void SetUp() override { before = SETAPPWINDOW(app); }
  void TearDown() override { SETAPPWINDOW(before); }
};

// Builds a 12-element attribute array with only index 1 set to the colour; Value arrays are
// indexed from 1. Twelve is also the length GRASETATTRSTRING answers for the previous attributes.
Value stringAttrs(double colour) {
  Value a = Value::arrayOf(12);
  a.at(1) = colour;
  return a;
}

double first(const Value& v) { return v.element(1).number(); }

TEST_F(Helpers, ArgumentCountPicksTheForm) {
  Value ps(own);
  auto font = QvpFont::New();
  font->Create(Value("16.Arial"));
  app->ps->setFont(Value(font));
  // Gives own a non-default draw mode, so GRASEGDRAWMODE(ps, 3) answers 2 while the application
  // window's space still answers 1.
  own->drawMode(2);
  // Each row: the call, then a check of its result and of the state it leaves. A
  // query form answers the current value and changes nothing; a setting form answers
  // the previous value.
  struct Case {
    const char* call;
    std::function<Value()> run;
    std::function<void(const Value&)> check;
  } cases[] = {
      {"GRASETCOLOR(ps)", [&] { return GRASETCOLOR(ps); },
       [&](const Value& r) {
         // The query answers foreground and background as a two-element array, and a query leaves
         // own's foreground at its default 1.
         EXPECT_EQ(r.length(), 2u);
         EXPECT_EQ(first(own->setColor()), 1);
       }},
      {"GRASETCOLOR(ps, red)", [&] { return GRASETCOLOR(ps, kRed); },
       [&](const Value& r) {
         // Setting the foreground answers the previous one, own's default 1.
         EXPECT_EQ(r.number(), 1);
         EXPECT_EQ(first(own->setColor()), kRed);
       }},
      {"GRASETCOLOR(ps, green, red)", [&] { return GRASETCOLOR(ps, kGreen, kRed); },
       [&](const Value& r) {
         // The previous foreground is the red set by the row above; green becomes the foreground
         // and red the background.
         EXPECT_EQ(r.number(), kRed);
         EXPECT_EQ(first(own->setColor()), kGreen);
         EXPECT_EQ(own->setColor().element(2).number(), kRed);
       }},
      {"GRASETCOLOR(ps, red, NIL)", [&] { return GRASETCOLOR(ps, kRed, Value()); },
       [&](const Value& r) {
         // A NIL background changes only the foreground, so the answer is the green from the
         // previous row.
         EXPECT_EQ(r.number(), kGreen);
         EXPECT_EQ(own->setColor().element(2).number(), kRed);  // NIL keeps the background
       }},
      {"GRASETATTRLINE(ps)", [&] { return GRASETATTRLINE(ps); },
       [&](const Value& r) {
         EXPECT_EQ(r.length(), 4u);
         EXPECT_EQ(first(own->setAttrLine()), 1);
       }},
      {"GRASETATTRLINE(ps, a)", [&] { return GRASETATTRLINE(ps, Value::array({kGreen})); },
       [&](const Value& r) {
         EXPECT_EQ(first(r), 1);
         EXPECT_EQ(first(own->setAttrLine()), kGreen);
       }},
      {"GRASETATTRAREA(NIL, a)", [&] { return GRASETATTRAREA(Value(), Value::array({kRed})); },
       [&](const Value& r) {
         // A NIL space sends the attributes to the application window's space, and own's area
         // attributes keep their default first element 1.
         EXPECT_EQ(r.length(), 5u);
         EXPECT_EQ(app->ps->areaColour(), kRed);
         EXPECT_EQ(first(own->setAttrArea()), 1);
       }},
      {"GRASETATTRMARKER(ps, a)", [&] { return GRASETATTRMARKER(ps, Value::array({kRed})); },
       [&](const Value&) { EXPECT_EQ(first(own->setAttrMarker()), kRed); }},
      {"GRASETATTRSTRING(ps, a)", [&] { return GRASETATTRSTRING(ps, stringAttrs(kGreen)); },
       [&](const Value& r) {
         EXPECT_EQ(r.length(), 12u);
         EXPECT_EQ(own->stringColour(), kGreen);
       }},
      {"GRASETFONT()", [&] { return GRASETFONT(); },
       [&](const Value& r) { EXPECT_EQ(r.as<QvpFont>(), font); }},
      {"GRASETFONT(ps, font)", [&] { return GRASETFONT(ps, Value(font)); },
       [&](const Value& r) {
         // own never had a font set, so the previous font answered is NIL.
         EXPECT_TRUE(r.isNil());
         EXPECT_EQ(own->currentFont(), font);
       }},
      {"GRASEGDRAWMODE(ps, 3)", [&] { return GRASEGDRAWMODE(ps, 3); },
       [&](const Value& r) {
         EXPECT_EQ(r.number(), 2);
         EXPECT_EQ(own->drawMode().number(), 3);
       }},
      {"GRASEGDRAWMODE(ps)", [&] { return GRASEGDRAWMODE(ps); },
       [&](const Value& r) { EXPECT_EQ(r.number(), 3); }},
      {"GRASEGDRAWMODE()", [&] { return GRASEGDRAWMODE(); },
       [&](const Value& r) { EXPECT_EQ(r.number(), 1); }},
      {"GRAERROR(ps) after a failure",
       [&] {
         // Setting a text as colour leaves an error on own, which GRAERROR(ps) reports. GRAERROR()
         // then asks the application window's space, which had no failure, and answers 0.
         own->setColor(Value("not a colour"));
         return GRAERROR(ps);
       },
       [&](const Value& r) { EXPECT_NE(r.number(), 0); }},
      {"GRAERROR()", [&] { return GRAERROR(); }, [&](const Value& r) { EXPECT_EQ(r.number(), 0); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A fresh recorder per row, so each call's runtime errors are collected apart from those of
    // the other rows.
    Errors errors;
    Value got = c.run();
    c.check(got);
  }
}

TEST_F(Helpers, DefaultSpaceIsLookedUpOnEveryCall) {
  // NIL as space is resolved at each call. After SETAPPWINDOW switches windows, the next call
  // reaches the new window's space and the old space keeps its red.
  GRASETCOLOR(Value(), kRed);
  EXPECT_EQ(app->ps->setColor().element(1).number(), kRed);
  auto other = std::make_shared<AppWindow>();
  SETAPPWINDOW(other);
  GRASETCOLOR(Value(), kGreen);
  EXPECT_EQ(other->ps->setColor().element(1).number(), kGreen);
  EXPECT_EQ(app->ps->setColor().element(1).number(), kRed);
}

TEST_F(Helpers, WrongSpacesRaiseRuntimeErrors) {
  // A missing window, or a window that provides no space, gives a GUI error. A number or a text
  // given in place of a space gives a no-method error.
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::function<Value()> run;
    int genCode;
  } cases[] = {
      {"no application window", [] { SETAPPWINDOW(nullptr); }, [] { return GRASETCOLOR(); },
       gen::kGui},
      {"window without a space", [] { SETAPPWINDOW(std::make_shared<Object>()); },
       [] { return GRASETATTRAREA(Value(), Value::array({1})); }, gen::kGui},
      {"a number as space", [] {}, [] { return GRASETATTRLINE(Value(42), Value()); },
       gen::kNoMethod},
      {"a text as space", [] {}, [] { return GRAERROR(Value("ps")); }, gen::kNoMethod},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup();
    Errors errors;
    EXPECT_TRUE(c.run().isNil());
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0]->genCode, c.genCode);
    // Reinstates app after every case, because the setups replace the application window.
    SETAPPWINDOW(app);
  }
}

}  // namespace
}  // namespace qv
