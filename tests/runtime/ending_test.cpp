// An end asked for from outside: the termination signals while the program runs, a lost
// display, the descriptor an event wait sleeps on, and the exit codes.
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "support.h"

namespace qv {
namespace {

using EndRequests = test::RuntimeTest;

// Polls the end-request descriptor with a zero timeout, so it reports at once, without blocking,
// whether the descriptor an event wait would sleep on is readable; `poll` returns 1 only when that
// single descriptor is ready.
bool wakeReadable() {
  pollfd p{endRequestFd(), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// Each signal is raised inside the running program, and the expected order is: the descriptor
// wakes, `honourEndRequest` ends the program through its exit procedures with code 0, and the line
// after it never runs; once ended, the request and the descriptor must both be clear so the next
// signal starts fresh.
TEST_F(EndRequests, EachTerminationSignalEndsTheProgramThroughItsExitProceduresWithZero) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    bool exitRan = false, afterHonour = false, woken = false;
    const int code = startProgram(test::programOf(
        [&] {
          std::raise(sig);
          woken = wakeReadable();
          honourEndRequest();
          afterHonour = true;
          return Value();
        },
        [&] { addExitProcedure([&] { exitRan = true; }); }));
    EXPECT_EQ(code, 0) << "signal " << sig;
    EXPECT_TRUE(woken) << "signal " << sig << ": the wait's descriptor stayed quiet";
    EXPECT_TRUE(exitRan) << "signal " << sig;
    EXPECT_FALSE(afterHonour) << "signal " << sig << ": the loop went on";
    EXPECT_EQ(endRequested(), EndRequest::NotAsked)
        << "the request is forgotten when the program has ended";
    EXPECT_FALSE(wakeReadable());
  }
}

// An error level the program set is kept whatever the reason for ending; with level 0, a signal
// ends with 0 and a lost display with 1.
TEST_F(EndRequests, TheProgramKeepsAnExitCodeItChoseAndALostDisplayFailsWithOne) {
  struct Case {
    EndRequest why;
    int errorLevel;
    int code;
  } cases[] = {
      {EndRequest::Signal, 0, 0},
      {EndRequest::Signal, 3, 3},
      {EndRequest::DisplayLost, 0, 1},
      {EndRequest::DisplayLost, 3, 3},
  };
  for (const auto& c : cases) {
    const int code = startProgram(test::programOf([&] {
      ERRORLEVEL(c.errorLevel);
      requestEnd(c.why);
      requestEnd(EndRequest::Signal);  // the first request stands
      honourEndRequest();
      return Value();
    }));
    EXPECT_EQ(code, c.code) << static_cast<int>(c.why) << " with level " << c.errorLevel;
  }
}

TEST_F(EndRequests, NoRequestNoEndAndTheHandlersGoWithTheProgram) {
  bool after = false;
  EXPECT_EQ(startProgram(test::programOf([&] {
              honourEndRequest();
              after = true;
              return Value();
            })),
            0);
  EXPECT_TRUE(after);
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  // After the program ends, SIGTERM must be back at its default disposition, so no handler
  // outlives the program.
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the program's handler stays behind";
}

// SIGHUP is set to ignored before the program starts; the program must leave it ignored, so
// raising it sets no request; the old disposition is put back afterwards for later tests.
TEST_F(EndRequests, ASignalIgnoredWhenTheProgramStartsStaysIgnored) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, &previous);
  // Starts as Signal, not NotAsked, so the check fails if the lambda never stores what it saw.
  EndRequest seen = EndRequest::Signal;
  startProgram(test::programOf([&] {
    std::raise(SIGHUP);
    seen = endRequested();
    return Value();
  }));
  ::sigaction(SIGHUP, &previous, nullptr);
  EXPECT_EQ(seen, EndRequest::NotAsked) << "as under nohup";
}

}  // namespace
}  // namespace qv
