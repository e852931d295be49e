// Start-up and shutdown: the version check, the database set-up and the exit routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery_run.h"
#include "platform/backend/headless.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/runtime/database.h"
#include "platform/runtime/runtime.h"
#include "shell/program.h"

namespace qv {
namespace {

// Fixture: each test starts on the headless backend with no boxes recorded, no box responder,
// reset settings, no loaded database engines, no open work areas and a nil error block. TearDown
// undoes the per-test overrides, so a forced engine failure or a fake platform version cannot
// reach the next test.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    installHeadlessBackend();
    clearShownBoxes();
    setBoxResponder({});
    resetSettings();
    resetDatabaseEngines();
    resetWorkAreas();
    // A nil error block here lets the older-platform test see that ErrorSys never ran.
    ERRORBLOCK(Value());
  }
  void TearDown() override {
    // Switches off the engine-load failure of all four engines, whatever a test left on.
    setPlatformVersionForTesting(std::nullopt);
    for (const char* e : {"DBFDBE", "NTXDBE", "DELDBE", "SDFDBE"})
      failEngineLoadForTesting(e, false);
    ERRORBLOCK(Value());
  }
  // Only the texts, in the order shown, so that a case compares them with a plain list of strings.
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> out;
    for (const auto& b : shownBoxes()) out.push_back(b.text);
    return out;
  }
};

// Version 1.81.99 is just below 1.82. The date format is read before the call because DbeSys would
// rewrite it, so an unchanged value shows that DbeSys never ran.
TEST_F(Startup, APlatformOlderThan1_82RunsNothingAndAnswers999) {
  bool dialogSeen = false;
  setMainShownHook([&](const MainState&) { dialogSeen = true; });
  const std::string dateFormat = SET(setting::kDateFormat).text();
  setPlatformVersionForTesting(Version{1, 81, 99});

  EXPECT_EQ(EntryPoint(), 999);
  EXPECT_FALSE(dialogSeen);                                 // Main did not run
  EXPECT_TRUE(ERRORBLOCK().isNil());                        // nor ErrorSys
  EXPECT_EQ(SET(setting::kDateFormat).text(), dateFormat);  // nor DbeSys
  EXPECT_FALSE(dbeIsLoaded("DBFDBE"));
  EXPECT_TRUE(shownBoxes().empty());
  setMainShownHook({});
}

// At exactly 1.82.0 the check passes. Main shows the dialog, ErrorSys sets a block and DbeSys
// creates DBFNTX, and the exit code comes from the idle window being closed.
TEST_F(Startup, Version1_82_0RunsEveryRoutineAndEndsWithExitCode0) {
  bool dialogSeen = false;
  setMainShownHook([&](const MainState&) { dialogSeen = true; });
  setPlatformVersionForTesting(Version{1, 82, 0});

  EXPECT_EQ(EntryPoint(), 0);  // the headless backend closes the idle window
  EXPECT_TRUE(dialogSeen);
  EXPECT_FALSE(ERRORBLOCK().isNil());
  EXPECT_TRUE(dbeIsLoaded("DBFNTX"));
  setMainShownHook({});
}

// With kEpoch true the format gets a four-digit year ("mm/dd/yyyy"); with it false, a two-digit
// one ("mm/dd/yy"). DbeSys also sets kOptimize to 2.
TEST_F(Startup, DbeSysSetsTheDateFormatFromTheFourDigitYearSetting) {
  SET(setting::kEpoch, true);
  DbeSys();
  EXPECT_EQ(SET(setting::kDateFormat).text(), "mm/dd/yyyy");
  EXPECT_EQ(SET(setting::kOptimize).number(), 2);
  // Engines are reset before the second call, so DbeSys loads them from nothing again.
  resetDatabaseEngines();
  SET(setting::kEpoch, false);
  DbeSys();
  EXPECT_EQ(SET(setting::kDateFormat).text(), "mm/dd/yy");
}

TEST_F(Startup, DbeSysShowsOneBoxPerFailureInOrder) {
  struct Case {
    std::vector<std::string> failing;
    std::vector<std::string> boxes;
  };
  // A failing SDFDBE costs one box and DBFNTX is still created. A failing DBFDBE gives its own box
  // and then the DBFNTX creation box, so DBFNTX needs DBFDBE but not SDFDBE.
  const Case cases[] = {
      {{}, {}},
      {{"SDFDBE"}, {"SDFDBE database engine not loaded"}},
      {{"DBFDBE"},
       {"DBFDBE database engine not loaded", "DBFNTX database engine could not be created"}},
  };
  for (const auto& c : cases) {
    resetDatabaseEngines();
    clearShownBoxes();
    for (const auto& e : c.failing) failEngineLoadForTesting(e, true);
    DbeSys();
    EXPECT_EQ(boxTexts(), c.boxes);
    for (const auto& b : shownBoxes()) EXPECT_EQ(b.buttons, std::vector<std::string>{"OK"});
    // The forced failures are cleared before the check, so the next case starts with none.
    for (const auto& e : c.failing) failEngineLoadForTesting(e, false);
    EXPECT_EQ(dbeIsLoaded("DBFNTX"), c.failing.empty() || c.failing[0] == "SDFDBE");
  }
}

// A work area that records what happened to it and fails where told to.
class TestArea : public WorkArea {
 public:
  // Each call is appended to the shared log as "<name> <operation>". The log is held by reference
  // and must outlive the area. Commit and rollback fail when told to; close fails on its first
  // failCloses calls.
  TestArea(std::string name, std::vector<std::string>& log, bool failCommit = false,
           bool failRollback = false, int failCloses = 0)
      : name_(std::move(name)),
        log_(log),
        failCommit_(failCommit),
        failRollback_(failRollback),
        failCloses_(failCloses) {}
  bool commit() override {
    log_.push_back(name_ + " commit");
    return !failCommit_;
  }
  bool close() override {
    log_.push_back(name_ + " close");
    // Post-decrement: with failCloses 1, the first close sees 1 and fails and the second sees 0
    // and succeeds. With 2, the first two closes fail.
    return failCloses_-- <= 0;
  }
  bool rollback() override {
    log_.push_back(name_ + " rollback");
    return !failRollback_;
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool failCommit_, failRollback_;
  int failCloses_;
};

// The cases trace AppExit's order for each area. A good commit is followed by a close. A failed
// commit brings a rollback and then a close, or no close if the rollback fails too. A close that
// fails after a commit brings a rollback and one more close, never a third.
TEST_F(Startup, AppExitCommitsOrRollsBackEveryWorkAreaAndRestoresTheErrorCallback) {
  struct Area {
    bool failCommit = false, failRollback = false;
    int failCloses = 0;
  };
  struct Case {
    std::vector<Area> areas;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{}, {}},
      {{{}}, {"A commit", "A close"}},
      {{{true, false}, {}}, {"A commit", "A rollback", "A close", "B commit", "B close"}},
      // A failing rollback does not cost the next work area its own attempt.
      {{{true, true}, {}}, {"A commit", "A rollback", "B commit", "B close"}},
      // The close fails after a good commit: rolled back and closed again.
      {{{false, false, 1}, {}},
       {"A commit", "A close", "A rollback", "A close", "B commit", "B close"}},
      // ... and the second close fails too: the next area still gets its turn.
      {{{false, false, 2}, {}},
       {"A commit", "A close", "A rollback", "A close", "B commit", "B close"}},
  };
  for (const auto& c : cases) {
    resetWorkAreas();
    std::vector<std::string> log;
    // Areas are named A, B and so on in opening order, matching the log entries.
    char name = 'A';
    for (const Area& a : c.areas)
      openWorkArea(std::make_shared<TestArea>(std::string(1, name++), log, a.failCommit,
                                              a.failRollback, a.failCloses));
    int handlerCalls = 0;
    // The handler only counts its calls. AppExit must keep work-area failures away from it and
    // leave it as the error block afterwards.
    const Value handler = Value::callback([&](std::vector<Value>&) {
      ++handlerCalls;
      return Value(false);
    });
    ERRORBLOCK(handler);

    EXPECT_TRUE(AppExit().isNil());
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(handlerCalls, 0);  // nothing reached the program's handler
    EXPECT_TRUE(ERRORBLOCK().exactlyEquals(handler));
  }
}

// The whole program: a close request for the demo window ends Main, and only then does
// AppExit commit and close the open work area.
TEST_F(Startup, ACloseRequestEndsMainAndThenAppExitClosesTheWorkAreas) {
  // Logs whether the dialog was already destroyed when commit ran, which shows that AppExit comes
  // only after Main has ended.
  class WatchedArea : public WorkArea {
   public:
    WatchedArea(std::vector<std::string>& log, std::shared_ptr<QvpDialog>& dialog)
        : log_(log), dialog_(dialog) {}
    bool commit() override {
      log_.push_back(dialog_ && dialog_->isDestroyed() ? "commit, the dialog gone"
                                                       : "commit, the dialog still there");
      return true;
    }
    bool close() override {
      log_.push_back("close");
      return true;
    }

   private:
    std::vector<std::string>& log_;
    // A reference to the test's local pointer. It is null when the area is opened and is filled in
    // once the gallery's dialog exists.
    std::shared_ptr<QvpDialog>& dialog_;
  };
  std::vector<std::string> log;
  std::shared_ptr<QvpDialog> dialog;
  openWorkArea(std::make_shared<WatchedArea>(log, dialog));
  GalleryRun run;
  run.then([&](GalleryRun& r) {
    dialog = r.dialog();
    dialog->close = Value::callback([&](std::vector<Value>&) {
      log.push_back("close request");
      return Value();
    });
    r.backend().close(*dialog);
    return true;
  });
  EXPECT_EQ(EntryPoint(), 0);
  // Expected order: the close request, then the commit with the dialog gone, then the close. The
  // work-area list must end empty and no box may be shown.
  EXPECT_EQ(log, (std::vector<std::string>{"close request", "commit, the dialog gone", "close"}));
  EXPECT_EQ(WORKSPACELIST().length(), 0u);
  EXPECT_TRUE(shownBoxes().empty());
}

}  // namespace
}  // namespace qv
