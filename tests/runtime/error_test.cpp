/*
 * Tests the runtime's error protocol: `makeError` builds an error from an `ErrorSpec`, raising it
 * reaches an `ErrorRecorder` or an ERRORBLOCK callback, and the answer becomes a retry, a default
 * or a substitute only where the error allows it. Further tests cover the errors DIVIDE and MODULO
 * raise, BREAK unwinding to the innermost `protectedBlock` while `protectedDepth` stays right, and
 * ending with no callback: description on stderr and exit code 1. ERRORLEVEL and `_QUIT` decide
 * the exit code outside a program.
 */
#include <gtest/gtest.h>

#include "support.h"

namespace qv {
namespace {

using test::ErrorRecorder;
using test::RuntimeTest;

using ErrorProtocol = RuntimeTest;

// Every field gets a distinct value that is not a default, so a field that `makeError` failed to
// copy would show; retry and substitute are both allowed.
ErrorSpec retryableFailure() {
  ErrorSpec fault;
  fault.genCode = gen::kOpen;
  fault.subSystem = "TEST";
  fault.subCode = 5;
  fault.description = "Cannot open";
  fault.operation = "OPEN";
  fault.canRetry = true;
  fault.canSubstitute = true;
  fault.fileName = "x.dat";
  fault.osCode = 2;
  return fault;
}

// `canDefault`, `severity` and `tries` are not set by the spec, so their expected values (true, 2,
// 0) are the ones `makeError` gives on its own.
TEST_F(ErrorProtocol, MakeErrorCopiesEveryField) {
  ErrorPtr e = makeError(retryableFailure());
  EXPECT_EQ(e->className(), "Error");
  EXPECT_EQ(e->genCode, gen::kOpen);
  EXPECT_EQ(e->subSystem.text(), "TEST");
  EXPECT_EQ(e->subCode.number(), 5);
  EXPECT_EQ(e->description.text(), "Cannot open");
  EXPECT_EQ(e->operation.text(), "OPEN");
  EXPECT_TRUE(e->canRetry);
  EXPECT_TRUE(e->canDefault);
  EXPECT_TRUE(e->canSubstitute);
  EXPECT_EQ(e->fileName.text(), "x.dat");
  EXPECT_EQ(e->osCode, 2);
  EXPECT_EQ(e->severity, 2);
  EXPECT_EQ(e->tries, 0);
}

TEST_F(ErrorProtocol, RetryRunsTheOperationAgainAndCountsTries) {
  ErrorRecorder rec;
  // Trace: the operation fails every time, so an error is raised after each attempt; at tries 1
  // and 2 the answer is true (retry), at tries 3 it is false, so the result is the default, after
  // 3 attempts and 3 raises.
  rec.decide = [](Error& e) { return Value(e.tries < 3); };  // retry twice, then default
  int attempts = 0;
  ErrorAnswer last;
  // The operation reports success by returning true; the third argument receives the final answer.
  Value r = guardedOperation([&] { return ++attempts > 10; }, retryableFailure(), &last);
  EXPECT_EQ(attempts, 3);
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.errors[0], rec.errors[2]);  // one error object for all tries
  EXPECT_EQ(rec.errors[0]->tries, 3);
  EXPECT_EQ(last.kind, ErrorAnswer::Kind::Default);
  EXPECT_TRUE(r.isNil());
}

TEST_F(ErrorProtocol, RetrySucceedsWhenTheOperationRecovers) {
  // Answering true always asks for a retry; the operation succeeds on its second attempt, so only
  // one error is raised.
  ErrorRecorder rec(Value(true));
  int attempts = 0;
  guardedOperation([&] { return ++attempts == 2; }, retryableFailure());
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(rec.errors.size(), 1u);
}

// True retries only when `canRetry` is set; false and NIL always give the default; a number
// substitutes only when `canSubstitute` is set; a string never substitutes, even where
// substitution is allowed.
TEST_F(ErrorProtocol, AnswersAreHonouredOnlyWhereTheErrorAllowsThem) {
  struct Case {
    Value answer;
    bool canRetry, canSubstitute;
    ErrorAnswer::Kind kind;
  } cases[] = {
      {Value(true), true, false, ErrorAnswer::Kind::Retry},
      {Value(true), false, false, ErrorAnswer::Kind::Default},
      {Value(false), true, true, ErrorAnswer::Kind::Default},
      {Value(), true, true, ErrorAnswer::Kind::Default},
      {Value(42), false, true, ErrorAnswer::Kind::Substitute},
      {Value(42), false, false, ErrorAnswer::Kind::Default},
      {Value("42"), false, true, ErrorAnswer::Kind::Default},
  };
  for (const auto& c : cases) {
    ErrorRecorder rec(c.answer);
    ErrorSpec fault;
    fault.canRetry = c.canRetry;
    fault.canSubstitute = c.canSubstitute;
    ErrorAnswer a = raiseError(makeError(fault));
    EXPECT_EQ(a.kind, c.kind) << displayForm(c.answer);
    if (c.kind == ErrorAnswer::Kind::Substitute) {
      EXPECT_EQ(a.value.number(), 42);
    }
  }
}

// The answer false takes the default, which is 0 for both operators; `args` holds the two operands
// in order, indexed from 1.
TEST_F(ErrorProtocol, DivideAndModuloByZeroReportTheOperatorAndOperands) {
  ErrorRecorder rec(Value(false));
  EXPECT_EQ(DIVIDE(Value(1), Value(0)).number(), 0);
  EXPECT_EQ(MODULO(Value(7), Value(0)).number(), 0);
  ASSERT_EQ(rec.errors.size(), 2u);
  const Error& d = *rec.errors[0];
  EXPECT_EQ(d.genCode, gen::kZeroDivide);
  EXPECT_EQ(d.operation.text(), "/");
  EXPECT_TRUE(d.canSubstitute);
  EXPECT_EQ(d.args.length(), 2u);
  EXPECT_EQ(d.args.element(1).number(), 1);
  EXPECT_EQ(d.args.element(2).number(), 0);
  EXPECT_EQ(rec.errors[1]->operation.text(), "%");
  EXPECT_EQ(rec.errors[1]->genCode, gen::kZeroDivide);
}

// The answer -1 is used as the substitute. MODULO keeps the dividend's sign (-7 % 3 is -1). Only
// the last three calls raise: zero divide, then 1e308/1e-308 (1e616, past a double's range) as
// kNumeric, then a string operand as kArgument.
TEST_F(ErrorProtocol, ArithmeticResults) {
  ErrorRecorder rec(Value(-1));  // a substitute
  EXPECT_EQ(DIVIDE(Value(1), Value(4)).number(), 0.25);
  EXPECT_EQ(MODULO(Value(-7), Value(3)).number(), -1);
  EXPECT_EQ(DIVIDE(Value(5), Value(0)).number(), -1);
  EXPECT_EQ(DIVIDE(Value(1e308), Value(1e-308)).number(), -1);  // overflow
  EXPECT_EQ(DIVIDE(Value("a"), Value(1)).number(), -1);
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.errors[1]->genCode, gen::kNumeric);
  EXPECT_EQ(rec.errors[2]->genCode, gen::kArgument);
  EXPECT_EQ(rec.errors[2]->operation.text(), "/");
}

// ERRORBLOCK with an argument installs it and returns the previous callback; with none it only
// reads. A non-callback argument is an argument error, handled once by the callback in force,
// which stays installed.
TEST_F(ErrorProtocol, ErrorblockReturnsThePreviousCallback) {
  Value a = Value::callback([](std::vector<Value>&) { return Value(); });
  Value b = Value::callback([](std::vector<Value>&) { return Value(); });
  ERRORBLOCK(Value());
  EXPECT_TRUE(ERRORBLOCK(a).isNil());
  EXPECT_TRUE(ERRORBLOCK(b).exactlyEquals(a));
  EXPECT_TRUE(ERRORBLOCK().exactlyEquals(b));
  // Not a callback: an argument error (to the callback in force), nothing changes.
  int calls = 0;
  Value counting = Value::callback([&](std::vector<Value>&) {
    ++calls;
    return Value(false);
  });
  ERRORBLOCK(counting);
  EXPECT_TRUE(ERRORBLOCK(Value(5)).exactlyEquals(counting));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ERRORBLOCK().exactlyEquals(counting));
}

// The callback BREAKs with the error itself, so the zero divide in the inner block unwinds to that
// block's recovery part; the inner block returns false, and the outer block goes on and returns
// true.
TEST_F(ErrorProtocol, BreakFromTheCallbackLandsInTheInnermostProtectedBlock) {
  ERRORBLOCK(Value::callback([](std::vector<Value>& args) -> Value { BREAK(args[0]); }));
  std::vector<std::string> trace;
  bool outerOk = protectedBlock([&] {
    EXPECT_EQ(protectedDepth(), 1);
    bool innerOk = protectedBlock(
        [&] {
          EXPECT_EQ(protectedDepth(), 2);
          DIVIDE(Value(1), Value(0));
          trace.push_back("not reached");
        },
        [&](const Value& v) {
          EXPECT_EQ(protectedDepth(), 1);  // the recovery runs outside its block
          auto e = v.as<Error>();
          ASSERT_NE(e, nullptr);
          trace.push_back("recovered " + e->operation.text());
        });
    EXPECT_FALSE(innerOk);
    trace.push_back("after inner");
  });
  EXPECT_TRUE(outerOk);
  EXPECT_EQ(protectedDepth(), 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"recovered /", "after inner"}));
}

// BREAK(1) reaches the inner recovery part, whose `_BREAK(2)` is caught by the outer block's
// recovery part, so `got` is 2 and the depth is back to 0.
TEST_F(ErrorProtocol, BreakInARecoveryPartGoesToTheEnclosingBlock) {
  Value got;
  protectedBlock(
      [] { protectedBlock([] { BREAK(Value(1)); }, [](const Value&) { _BREAK(Value(2)); }); },
      [&](const Value& v) { got = v; });
  EXPECT_EQ(got.number(), 2);
  EXPECT_EQ(protectedDepth(), 0);
}

// Any exception other than a break leaves the block unchanged, but the depth must still be
// decremented on the way out.
TEST_F(ErrorProtocol, OtherExceptionsPassThroughProtectedBlocksAndKeepTheDepthRight) {
  EXPECT_THROW(protectedBlock([] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(protectedDepth(), 0);
}

// The callback divides by zero itself, so each call raises again; the test expects this cut off
// after more than 10 and fewer than 1000 calls, ending with "Zero divide" on stderr and exit code
// 1.
TEST_F(ErrorProtocol, ACallbackThatKeepsFailingDoesNotOverflowTheStack) {
  int calls = 0;
  ERRORBLOCK(Value::callback([&](std::vector<Value>&) {
    ++calls;
    DIVIDE(Value(1), Value(0));  // the handler fails again, and again...
    return Value(false);
  }));
  testing::internal::CaptureStderr();
  int code = startProgram(test::programOf([] {
    DIVIDE(Value(1), Value(0));
    return Value();
  }));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Zero divide"), std::string::npos);
  EXPECT_EQ(code, 1);
  EXPECT_GT(calls, 10);
  EXPECT_LT(calls, 1000);
}

// LTRIM of a number raises an argument error; with no callback, the description and the
// operation's name go to stderr and the program stops before `after` is set.
TEST_F(ErrorProtocol, WithoutACallbackTheDescriptionGoesToStderrAndTheProgramQuitsWithOne) {
  ERRORBLOCK(Value());
  testing::internal::CaptureStderr();
  bool after = false;
  int code = startProgram(test::programOf([&] {
    LTRIM(Value(5));
    after = true;
    return Value();
  }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(after);
  EXPECT_NE(err.find("Argument is not a character value"), std::string::npos) << err;
  EXPECT_NE(err.find("LTRIM"), std::string::npos) << err;
}

// EXPECT_EXIT runs the body in a child process; outside `startProgram`, an unhandled error ends
// that whole process with 1.
TEST(ErrorProtocolDeath, WithoutACallbackOutsideAProgramTheProcessExitsWithOne) {
  EXPECT_EXIT(
      {
        ERRORBLOCK(Value());
        DIVIDE(Value(1), Value(0));
      },
      testing::ExitedWithCode(1), "Zero divide");
}

// `_QUIT` runs the registered exit procedures first (their output is matched on stderr), then
// exits with the error level, 7.
TEST(ErrorProtocolDeath, QuitOutsideAProgramExitsWithTheErrorLevelAfterTheExitProcedures) {
  EXPECT_EXIT(
      {
        addExitProcedure([] { OUTERR("exit procedure ran\n"); });
        ERRORLEVEL(7);
        _QUIT();
      },
      testing::ExitedWithCode(7), "exit procedure ran");
}

TEST(ErrorProtocolDeath, StrayBreakOutsideAProgramEndsWithOne) {
  EXPECT_EXIT(BREAK(Value()), testing::ExitedWithCode(1), "Break outside");
}

// Each test starts at level 0; a call with an argument sets the new level and returns the old one.
TEST_F(ErrorProtocol, ErrorlevelReturnsThePreviousCode) {
  EXPECT_EQ(ERRORLEVEL(), 0);
  EXPECT_EQ(ERRORLEVEL(3), 0);
  EXPECT_EQ(ERRORLEVEL(1), 3);
  EXPECT_EQ(ERRORLEVEL(), 1);
}

}  // namespace
}  // namespace qv
