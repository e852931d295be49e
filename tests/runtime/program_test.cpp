/*
 * Exercises the runtime's program services: the call stack of named levels and the line of each
 * level's last call, planned faults that strike once at a routine's operation, start-up and
 * shutdown through roles and exit procedures, version and environment queries, and database
 * engines with work areas. QV_ROUTINE and QV_CALLBACK open a level that leaves when its scope
 * ends, whether by return or by a BREAK unwinding through it. Tests that install an error callback
 * remove it with ERRORBLOCK(Value()) before checking, and fixture tests get a fresh runtime from
 * RuntimeTest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support.h"

namespace qv {
namespace {

using test::ErrorRecorder;
using test::RuntimeTest;

// ---- the call stack ---------------------------------------------------------------------

using Level = std::pair<std::string, int>;

// Returns one (name, line) pair per level, innermost first; the loop stops at the first empty
// PROCNAME, which is the level past the outermost, so with no level open the list is empty.
std::vector<Level> levelsFromHere(CallSite where = CallSite()) {
  std::vector<Level> seen;
  // This helper is no level: it reads the levels of its caller and outward. Its own
  // calls of PROCNAME and PROCLINE move the caller's line to lines of this file, so the
  // caller's line is the one it had when it called here.
  const int callerLine = where.line();
  for (int level = 0; !PROCNAME(level).empty(); ++level)
    seen.emplace_back(PROCNAME(level), PROCLINE(level));
  // Only the innermost entry needs this; outer levels last moved their lines with their own calls
  // inward, which these reads do not touch.
  if (!seen.empty()) seen[0].second = callerLine;
  return seen;
}

int outerLine = 0, innerLine = 0;

std::vector<Level> innerRoutine(CallSite where = CallSite()) {
  // Passing the call site on lets the caller's level take the line that called innerRoutine, as a
  // platform call would; the test expects outerRoutine at outerLine.
  QV_ROUTINE(innerRoutine, where);
  SPACE(1);
  innerLine = __LINE__ + 1;
  return levelsFromHere();
}

std::vector<Level> outerRoutine() {
  QV_ROUTINE(outerRoutine);
  SPACE(1);  // an earlier call: the line moves on from here
  outerLine = __LINE__ + 1;
  return innerRoutine();
}

TEST(CallStack, LevelsCountOutwardWithTheLinesOfTheirLastCalls) {
  const std::vector<Level> seen = outerRoutine();
  const std::vector<Level> expected = {{"innerRoutine", innerLine}, {"outerRoutine", outerLine}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(PROCNAME(0), "");  // all levels are gone again
  EXPECT_EQ(PROCNAME(-1), "");
  EXPECT_EQ(PROCLINE(5), 0);
  EXPECT_EQ(callStackDepth(), 0);
}

// BREAK leaves both lambdas without returning and protectedBlock catches it; a depth of 0
// afterwards shows the unwinding popped both callback levels.
TEST(CallStack, LevelsAreLeftWhenABreakUnwindsThem) {
  protectedBlock([] {
    QV_CALLBACK("body");
    [] {
      QV_CALLBACK("deep");
      EXPECT_EQ(callStackDepth(), 2);
      BREAK();
    }();
  });
  EXPECT_EQ(callStackDepth(), 0);
}

int failingLine = 0;
int inlineLine = 0;

void failingRoutine() {
  QV_ROUTINE(failingRoutine);
  failingLine = __LINE__ + 1;
  LTRIM(5);  // not a text: the platform raises from inside, through its own calls
  // The callback answers false to the LTRIM error, so LTRIM returns and control reaches this
  // block.
  protectedBlock([] {
    // Code the platform runs inline for the routine is part of its level.
    inlineLine = __LINE__ + 1;
    // A text divisor makes DIVIDE raise; the lambda opens no level, so the error is seen at
    // failingRoutine with inlineLine.
    DIVIDE(1, Value("x"));
  });
}

TEST(CallStack, TheErrorCallbackSeesTheRaisingRoutineAtTheLineOfTheFailingCall) {
  std::vector<std::vector<Level>> seen;
  // The callback opens its own level, so it reads itself at level 0 and the raising routine at
  // level 1; answering false lets the failing operation return.
  ERRORBLOCK(Value::callback([&](std::vector<Value>&) {
    QV_CALLBACK("test error callback");
    seen.push_back(levelsFromHere());
    return Value(false);
  }));
  failingRoutine();
  ERRORBLOCK(Value());
  const std::vector<std::vector<Level>> expected = {
      {{"test error callback", 0}, {"failingRoutine", failingLine}},
      {{"test error callback", 0}, {"failingRoutine", inlineLine}},
  };
  ASSERT_EQ(seen.size(), 2u);
  // The callback's own line lies inside this lambda; zeroing it keeps the expectation free of this
  // file's layout.
  for (auto& levels : seen) levels[0].second = 0;  // the callback's own line is of no interest
  EXPECT_EQ(seen, expected);
}

// ---- faults for tests ----------------------------------------------------------------

TEST(FaultPlans, AreReadFromRoutineAndOperation) {
  struct Case {
    const char* text;
    bool ok;
    const char* routine;
    const char* operation;
  };
  // The slash splits routine from operation, a colon stays in the routine, and without a slash no
  // operation is named. A slash with an empty side fails, yet the side that was read is still
  // stored, as the last two cases show.
  const Case cases[] = {
      {"ShadowButton:Paint/GRABOX", true, "ShadowButton:Paint", "GRABOX"},
      {"ActiveText:lbUp", true, "ActiveText:lbUp", ""},
      {"", false, "", ""},
      {"/GRABOX", false, "", "GRABOX"},
      {"Main/", false, "Main", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FaultPlan plan;
    EXPECT_EQ(parseFaultPlan(c.text, plan), c.ok);
    EXPECT_EQ(plan.routine, c.routine);
    EXPECT_EQ(plan.operation, c.operation);
  }
}

int faultLine = 0;

// Calls SPACE once from a routine of its own, twice in all, and reports what it returned.
std::vector<std::string> spaceTwice(CallSite where = CallSite()) {
  QV_ROUTINE(spaceTwice, where);
  std::vector<std::string> got;
  got.push_back(SPACE(1).text());
  faultLine = __LINE__ + 1;
  got.push_back(SPACE(2).text());
  return got;
}

void callsSpaceTwice() {
  QV_ROUTINE(callsSpaceTwice);
  spaceTwice();
}

TEST(FaultPlans, AFaultStrikesOnceAtTheNamedRoutinesCallOfTheOperation) {
  struct Case {
    const char* name;
    FaultPlan plan;
    int errors;
  };
  // The third field limits the fault to calls made while that level is on the stack. Each case
  // calls spaceTwice twice, through callsSpaceTwice and directly, yet at most one error is
  // expected, so a plan is spent on its first strike.
  const Case cases[] = {
      {"any operation of the routine: the first", {"spaceTwice", "", ""}, 1},
      {"the named operation", {"spaceTwice", "SPACE", ""}, 1},
      {"within a level that is on the stack", {"spaceTwice", "SPACE", "callsSpaceTwice"}, 1},
      {"within a level that is not", {"spaceTwice", "SPACE", "Main"}, 0},
      {"an operation the routine does not call", {"spaceTwice", "GRABOX", ""}, 0},
      {"another routine", {"Main", "", ""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ErrorPtr> errors;
    int raisingLine = 0;
    ERRORBLOCK(Value::callback([&](std::vector<Value>& a) {
      QV_CALLBACK("test error callback");
      errors.push_back(a[0].as<Error>());
      // Level 0 is this callback; level 1 is spaceTwice at the line of the call that took the
      // fault.
      raisingLine = PROCLINE(1);
      return Value(true);  // retry: the operation then runs as usual
    }));
    injectFaultForTesting(c.plan);
    callsSpaceTwice();
    spaceTwice();
    ERRORBLOCK(Value());
    ASSERT_EQ(static_cast<int>(errors.size()), c.errors);
    // A plan that never struck is still pending; clearing it keeps it from striking in the next
    // case.
    EXPECT_EQ(faultPendingForTesting(), c.errors == 0);
    clearFaultForTesting();
    if (c.errors == 0) continue;
    EXPECT_EQ(errors[0]->subSystem.text(), "TEST");
    EXPECT_EQ(errors[0]->description.text(), "Fault injected for a test");
    EXPECT_EQ(errors[0]->operation.text(), "SPACE");
    EXPECT_TRUE(errors[0]->canRetry);
    EXPECT_FALSE(errors[0]->canDefault);
    if (c.plan.operation.empty()) {
      EXPECT_EQ(raisingLine, faultLine - 2);  // the first call
    }
  }
}

// With either answer the faulted SPACE still returns its blanks; a callback that breaks instead
// leaves spaceTwice at the fault, before finished is set.
TEST(FaultPlans, AnAnswerLetsTheOperationRunABreakLeavesIt) {
  for (Value answer : {Value(true), Value(false)}) {
    ERRORBLOCK(Value::callback([&](std::vector<Value>&) { return answer; }));
    injectFaultForTesting({"spaceTwice", "SPACE", ""});
    EXPECT_EQ(spaceTwice(), (std::vector<std::string>{" ", "  "}));
  }
  ERRORBLOCK(Value::callback([](std::vector<Value>& a) -> Value { BREAK(a[0]); }));
  injectFaultForTesting({"spaceTwice", "SPACE", ""});
  bool finished = false;
  protectedBlock([&] {
    spaceTwice();
    finished = true;
  });
  ERRORBLOCK(Value());
  EXPECT_FALSE(finished);
}

// strerror's text for ENOENT, and some non-empty text for other codes, a negative one included.
TEST(CallStack, DosErrorMessageIsTheSystemText) {
  EXPECT_EQ(DOSERRORMESSAGE(ENOENT), std::string(std::strerror(ENOENT)));
  EXPECT_FALSE(DOSERRORMESSAGE(5).empty());
  EXPECT_FALSE(DOSERRORMESSAGE(-12345).empty());
}

// ---- start-up -------------------------------------------------------------------------

using StartProgram = RuntimeTest;

// startProgram runs the three system roles in order, then registerExit, main and the exit
// procedures registered so far, and returns 0 when nothing set the error level.
TEST_F(StartProgram, RunsTheRolesErrorSystemFirstMainLastThenTheExitProcedures) {
  std::vector<std::string> order;
  auto role = [&](const char* name) {
    // name is captured by value because role has returned by the time the routine runs; order is
    // shared by reference so every routine appends to one list.
    return [&order, name] {
      order.push_back(name);
      return Value();
    };
  };
  Roles roles{role("errorSys"), role("dbeSys"), role("appSys"), role("main"), [&] {
                order.push_back("register");
                addExitProcedure([&] { order.push_back("exit"); });
              }};
  EXPECT_EQ(startProgram(roles), 0);
  EXPECT_EQ(order,
            (std::vector<std::string>{"errorSys", "dbeSys", "appSys", "register", "main", "exit"}));
  runExitProcedures();  // once only
  EXPECT_EQ(order.size(), 6u);
}

// _QUIT ends main even inside a protectedBlock; the exit procedures still run, and the error level
// set before the quit, 1, is returned.
TEST_F(StartProgram, QuitEndsMainWithTheErrorLevelAndStillRunsTheExitProcedures) {
  bool exitRan = false, afterQuit = false;
  int code = startProgram(test::programOf([&] {
    addExitProcedure([&] { exitRan = true; });
    ERRORLEVEL(1);
    protectedBlock([] { _QUIT(); });  // a protected block does not stop a quit
    afterQuit = true;
    return Value();
  }));
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(exitRan);
  EXPECT_FALSE(afterQuit);
}

// An uncaught failure in main is reported on stderr, the exit procedures still run, and the result
// is 1, except that a break keeps an error level already set, such as 4.
TEST_F(StartProgram, StrayBreaksAndExceptionsEndTheProgramWithOne) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    int presetLevel, code;
  } cases[] = {
      {"break", [] { BREAK(Value("x")); }, 0, 1},
      {"break keeps a chosen code", [] { BREAK(); }, 4, 4},
      {"exception", [] { throw std::runtime_error("boom"); }, 0, 1},
      {"anything", [] { throw 42; }, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool exitRan = false;
    testing::internal::CaptureStderr();
    int code = startProgram(test::programOf(
        [&] {
          ERRORLEVEL(c.presetLevel);
          c.fail();
          return Value();
        },
        [&] { addExitProcedure([&] { exitRan = true; }); }));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(exitRan);
    EXPECT_FALSE(err.empty());
  }
}

// A BREAK or _QUIT in one exit procedure ends only that procedure, so all three run in the order
// added; the result is 1 though no error level was set.
TEST_F(StartProgram, AFailingExitProcedureDoesNotStopTheOthers) {
  std::vector<int> ran;
  testing::internal::CaptureStderr();
  int code = startProgram(test::programOf({}, [&] {
    addExitProcedure([&] {
      ran.push_back(1);
      BREAK();  // no protected block: the procedure ends here
    });
    addExitProcedure([&] {
      ran.push_back(2);
      _QUIT();
    });
    addExitProcedure([&] { ran.push_back(3); });
  }));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(code, 1);
}

// programOf's third argument is errorSys, which runs before main and installs the callback; the
// zero division reaches it, main goes on after its answer of 0, and the program returns 0.
TEST_F(StartProgram, ErrorInMainReachesTheCallbackInstalledByTheErrorSystem) {
  std::vector<double> codes;
  int code = startProgram(test::programOf(
      [] {
        DIVIDE(Value(1), Value(0));
        return Value();
      },
      {},
      [&] {
        ERRORBLOCK(Value::callback([&](std::vector<Value>& a) {
          codes.push_back(a[0].as<Error>()->genCode);
          return Value(0);
        }));
        return Value();
      }));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(codes, std::vector<double>{gen::kZeroDivide});
}

// Versions compare as major*10000 + minor*100 + revision, so 18200 requires at least 1.82.0. The
// testing override replaces the reported version until it is set back with nullopt.
TEST_F(StartProgram, VersionAndEnvironment) {
  Version v = platformVersion();
  EXPECT_GE(v.major * 10000 + v.minor * 100 + v.revision, 18200);
  EXPECT_EQ(VERSION(), std::to_string(v.major) + "." + std::to_string(v.minor));
  EXPECT_EQ(VERSION(3), std::to_string(v.revision));
  setPlatformVersionForTesting(Version{1, 81, 9});
  EXPECT_EQ(platformVersion().minor, 81);
  EXPECT_EQ(VERSION() + "." + VERSION(3), "1.81.9");
  setPlatformVersionForTesting(std::nullopt);
  EXPECT_EQ(platformVersion().major, v.major);
  EXPECT_EQ(OS().rfind("Linux ", 0), 0u) << OS();
  EXPECT_EQ(APPNAME(true), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(APPNAME(false), "runtime_tests");
}

// SETAPPWINDOW with no argument reads the window; with one it installs it and returns the window
// it replaced. ROOTCRT returns the same RootCrt object on both calls.
TEST_F(StartProgram, AppTypeWindowAndRootConsole) {
  EXPECT_EQ(APPTYPE(), kAppTypeGui);
  setAppType(kAppTypeText);
  EXPECT_EQ(APPTYPE(), kAppTypeText);
  EXPECT_EQ(SETAPPWINDOW(), nullptr);
  ObjectPtr root = ROOTCRT();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, ROOTCRT());
  EXPECT_EQ(root->className(), "RootCrt");
  auto window = std::make_shared<Object>();
  EXPECT_EQ(SETAPPWINDOW(window), nullptr);
  EXPECT_EQ(SETAPPWINDOW(root), window);
  // A window of another class is not a text console; the console itself is.
  EXPECT_FALSE(window->IsDerivedFrom(root->className()));
  EXPECT_TRUE(SETAPPWINDOW()->IsDerivedFrom(root->className()));
}

// ---- database engines and work areas --------------------------------------------------------

using Database = RuntimeTest;

// Names match without regard to case, and an unknown or empty name does not load. DBEBUILD needs
// both parts loaded and fails when the new name is empty or already taken, whether by a built
// engine or a loaded one.
TEST_F(Database, EnginesLoadByKnownNameAndBuildFromTwoLoadedOnes) {
  EXPECT_FALSE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE"));  // nothing loaded yet
  for (const char* name : {"DBFDBE", "NTXDBE", "DELDBE", "sdfdbe"})
    EXPECT_TRUE(DBELOAD(name, true)) << name;
  EXPECT_FALSE(DBELOAD("FOXDBE", true));
  EXPECT_FALSE(DBELOAD("", false));
  EXPECT_TRUE(dbeIsLoaded("SDFDBE"));
  EXPECT_TRUE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE"));
  EXPECT_TRUE(dbeIsLoaded("dbfntx"));
  EXPECT_FALSE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE"));  // the name is taken
  EXPECT_FALSE(DBEBUILD("DBFDBE", "DELDBE", "NTXDBE"));
  EXPECT_FALSE(DBEBUILD("", "DELDBE", "NTXDBE"));
  EXPECT_FALSE(DBEBUILD("X", "DBFDBE", "FOXDBE"));
}

// While the forced failure is on, DBFDBE does not load, and the build that needs it fails even
// though NTXDBE is loaded.
TEST_F(Database, AnEngineMadeToFailBreaksTheBuildThatNeedsIt) {
  failEngineLoadForTesting("DBFDBE", true);
  EXPECT_FALSE(DBELOAD("DBFDBE", true));
  EXPECT_TRUE(DBELOAD("NTXDBE", true));
  EXPECT_FALSE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE"));
  failEngineLoadForTesting("DBFDBE", false);
  EXPECT_TRUE(DBELOAD("DBFDBE", true));
  EXPECT_TRUE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE"));
}

// A work area whose commit and close return scripted results and whose rollback succeeds; each
// call appends "name action" to a log the test owns, so tests can check the order of calls across
// areas.
class ScriptedArea : public WorkArea {
  QV_CLASS(ScriptedArea, WorkArea)
 public:
  explicit ScriptedArea(std::string n, std::vector<std::string>* log)
      : name(std::move(n)), log_(log) {}
  bool commit() override { return record("commit", commitOk); }
  bool close() override { return record("close", closeOk); }
  bool rollback() override { return record("rollback", true); }
  std::string name;
  bool commitOk = true, closeOk = true;

 private:
  bool record(const char* what, bool ok) {
    log_->push_back(name + " " + what);
    return ok;
  }
  std::vector<std::string>* log_;
};

// Opening an area selects it. inWorkArea selects an area given as itself or as its 1-based
// position in WORKSPACELIST, runs the block and restores the previous selection; position 2 is b,
// whose commit fails and raises.
TEST_F(Database, OperationsActOnTheSelectedAreaAndFailuresRaiseErrors) {
  std::vector<std::string> log;
  auto a = std::make_shared<ScriptedArea>("a", &log);
  auto b = std::make_shared<ScriptedArea>("b", &log);
  b->commitOk = false;
  openWorkArea(a);
  openWorkArea(b);
  EXPECT_EQ(WORKSPACELIST().length(), 2u);
  EXPECT_EQ(DBSELECTED().object(), b);  // the last one opened
  ErrorRecorder rec;
  inWorkArea(Value(a), [] { DBCOMMIT(); });
  EXPECT_TRUE(rec.errors.empty());
  EXPECT_EQ(DBSELECTED().object(), b);  // selection restored
  inWorkArea(WORKSPACELIST().element(2), [] { DBCOMMIT(); });
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0]->subSystem.text(), "DBFNTX");
  EXPECT_EQ(rec.errors[0]->genCode, 40);
  EXPECT_EQ(rec.errors[0]->operation.text(), "DBCOMMIT");
  EXPECT_EQ(log, (std::vector<std::string>{"a commit", "b commit"}));
}

// With nothing selected each operation raises its own error; inWorkArea given a value that is no
// area raises too and skips the block.
TEST_F(Database, NoSelectedAreaIsAnError) {
  ErrorRecorder rec;
  DBCOMMIT();
  DBCLOSEAREA();
  DBRROLLBACK();
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.errors[0]->description.text(), "Work area not in use");
  inWorkArea(Value(5), [] { ADD_FAILURE() << "must not run"; });
  EXPECT_EQ(rec.errors.size(), 4u);
}

// A close that returns false still removes the area; the selection stays on b, and closing the
// last area leaves none.
TEST_F(Database, ClosedAreasLeaveTheListEvenWhenTheCloseFails) {
  std::vector<std::string> log;
  auto a = std::make_shared<ScriptedArea>("a", &log);
  auto b = std::make_shared<ScriptedArea>("b", &log);
  a->closeOk = false;
  openWorkArea(a);
  openWorkArea(b);
  ErrorRecorder rec;
  inWorkArea(Value(a), [] { DBCLOSEAREA(); });
  EXPECT_EQ(rec.errors.size(), 1u);
  ASSERT_EQ(WORKSPACELIST().length(), 1u);
  EXPECT_EQ(WORKSPACELIST().element(1).object(), b);
  EXPECT_EQ(DBSELECTED().object(), b);
  DBCLOSEAREA();
  EXPECT_EQ(WORKSPACELIST().length(), 0u);
  EXPECT_TRUE(DBSELECTED().isNil());
}

TEST_F(Database, ACloseThatBreaksOutLeavesNoClosedAreaBehind) {
  std::vector<std::string> log;
  auto a = std::make_shared<ScriptedArea>("a", &log);
  a->closeOk = false;
  openWorkArea(a);
  ERRORBLOCK(Value::callback([](std::vector<Value>& e) -> Value { BREAK(e[0]); }));
  // Even when the callback breaks out of the failed close, the area is off the list and
  // unselected; protectedBlock returns false because of the break.
  EXPECT_FALSE(protectedBlock([] { DBCLOSEAREA(); }));
  EXPECT_EQ(WORKSPACELIST().length(), 0u);
  EXPECT_TRUE(DBSELECTED().isNil());
}

TEST_F(Database, TheExitRoutinesPatternCommitsOrRollsBackEachArea) {
  // Commit-and-close in a protected block, rollback-and-close when it breaks.
  std::vector<std::string> log;
  auto a = std::make_shared<ScriptedArea>("a", &log);
  auto b = std::make_shared<ScriptedArea>("b", &log);
  a->commitOk = false;
  openWorkArea(a);
  openWorkArea(b);
  Value saved = ERRORBLOCK(Value::callback([](std::vector<Value>& e) -> Value { BREAK(e[0]); }));
  Value list = WORKSPACELIST();
  // Positions are 1-based; both areas are expected to be visited, so list keeps its length while
  // the areas close.
  for (std::size_t i = 1; i <= list.length(); ++i) {
    Value area = list.element(i);
    protectedBlock(
        [&] {
          inWorkArea(area, [] { DBCOMMIT(); });
          inWorkArea(area, [] { DBCLOSEAREA(); });
        },
        [&](const Value&) {
          inWorkArea(area, [] { DBRROLLBACK(); });
          inWorkArea(area, [] { DBCLOSEAREA(); });
        });
  }
  ERRORBLOCK(saved);
  EXPECT_EQ(log,
            (std::vector<std::string>{"a commit", "a rollback", "a close", "b commit", "b close"}));
  EXPECT_EQ(WORKSPACELIST().length(), 0u);
}

// ISFUNCTION finds dbcommit in lower case but not DacSession.
TEST_F(Database, NoSessionsAndNoSessionClass) {
  EXPECT_TRUE(DBSESSION().isNil());
  EXPECT_FALSE(ISFUNCTION("DacSession", 67));
  EXPECT_FALSE(ISFUNCTION("NoSuchFunction", 0));
  EXPECT_TRUE(ISFUNCTION("dbcommit", 0));
}

}  // namespace
}  // namespace qv
