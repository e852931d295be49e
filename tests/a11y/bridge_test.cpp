// When the bridge stays off: no session bus, an empty address, or NO_AT_BRIDGE=1. Then
// nothing is made and nothing waits (the program runs as without accessibility).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/a11y/bridge.h"
#include "platform/gui/app.h"
#include "platform/gui/context.h"

namespace qv {
namespace {

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Bridge, StaysOffWithoutASessionBusOrWhenSwitchedOff) {
  GuiContext gui;
  struct Case {
    std::optional<std::string> bus, off;
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"", std::nullopt},
                        Case{"unix:path=/nonexistent", "1"}}) {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.bus);
    ScopedEnv off("NO_AT_BRIDGE", c.off);
    EXPECT_EQ(a11y::startBridge("gallery"), nullptr);
    EXPECT_EQ(loopWakeFd(), -1) << "no work handed to the loop";
  }
}

TEST(Bridge, WithABusItHandsItsWorkToTheLoopAndTakesItBackWhenItEnds) {
  GuiContext gui;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  ScopedEnv off("NO_AT_BRIDGE", std::nullopt);
  auto bridge = a11y::startBridge("gallery");
  ASSERT_NE(bridge, nullptr);
  EXPECT_GE(loopWakeFd(), 0);
  bridge.reset();  // before it ever connected: its thread ends at once
  EXPECT_EQ(loopWakeFd(), -1);
}

}  // namespace
}  // namespace qv
