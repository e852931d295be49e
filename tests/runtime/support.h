// Shared helpers of the runtime tests: a clean runtime per test (the error recorder is the
// test support's).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/database.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"
#include "tests/support/error_recorder.h"

namespace qv::test {

// Roles with only the routines a test needs.
inline Roles programOf(Routine main, std::function<void()> registerExit = {},
                       Routine errorSys = {}) {
  Roles r;
  r.main = std::move(main);
  r.registerExit = std::move(registerExit);
  r.errorSys = std::move(errorSys);
  return r;
}

class RuntimeTest : public ::testing::Test {
 protected:
  // An error nobody expected fails the test instead of ending the test program.
  void SetUp() override {
    reset();
    ERRORBLOCK(Value::callback([](std::vector<Value>& args) {
      auto e = args.empty() ? nullptr : args[0].as<Error>();
      ADD_FAILURE() << "unexpected runtime error: "
                    << (e ? VAR2CHAR(e->description) + " in " + VAR2CHAR(e->operation) : "?");
      return Value(false);
    }));
  }
  void TearDown() override { reset(); }
  static void reset() {
    ERRORBLOCK(Value());
    resetSettings();
    resetDatabaseEngines();
    resetWorkAreas();
    resetErrorLevel();
    setAppType(kAppTypeGui);
    SETAPPWINDOW(nullptr);
    setPlatformVersionForTesting(std::nullopt);
  }
};

}  // namespace qv::test
