// ErrorSys and StandardEH: the error callback and the default error handler.
#include <climits>
#include <cstdio>
#include <string>

#include "errors/ErrorSys.h"
#include "platform/gui/boxes.h"
#include "platform/runtime/database.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {
namespace {

DacSessionProvider& sessionProvider() {
  static DacSessionProvider provider;
  return provider;
}

// The handler's own code, ErrorMessage and ErrorLog can fail and raise a new error, which
// comes back to StandardEH. A few such rounds are allowed (the dialog, for example, keeps
// repainting other windows, which may fail in their turn); past that the errors would
// never stop, so the handler gives up and ends the program.
constexpr int kMaxHandlerDepth = 3;
const char* const kTitle = "Quorvex Error Message";
thread_local int handlerDepth = 0;
thread_local ErrorPtr outermostError;
// How many levels there were with the outermost StandardEH innermost.
thread_local int outermostLevels = 0;
thread_local bool givingUp = false;

std::string plainNumber(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

std::string plainSummary(const Error* e) {
  if (!e) return "(no error object)";
  std::string s = e->subSystem.isText() ? e->subSystem.text() : std::string("????");
  s += "/" + (e->subCode.isNumber() ? plainNumber(e->subCode.number()) : std::string("????"));
  s += " genCode " + plainNumber(e->genCode);
  if (e->description.isText()) s += ": " + e->description.text();
  if (e->operation.isText() && !e->operation.text().empty()) s += " (" + e->operation.text() + ")";
  return s;
}

// The bound is reached. The two errors go to the standard error output first, with plain
// C stdio: every platform function could be the one that keeps failing. Then, with every
// further error taking its default, the log of the first error (the one the user was
// being told about) is written and the user is told in a box (GUI) or on the standard
// error output, and the program ends with exit code 1.
[[noreturn]] void giveUp(const Error* current) {
  std::fprintf(stderr,
               "\nQuorvex error handler: errors keep occurring while an error is handled; "
               "the program ends.\n  first error: %s\n  last error:  %s\n",
               plainSummary(outermostError.get()).c_str(), plainSummary(current).c_str());
  std::fflush(stderr);
  if (givingUp) {
    // An error while giving up that even the default could not settle.
    ERRORLEVEL(1);
    _QUIT();
  }
  givingUp = true;
  // The program ends after an error, whatever arrives while the log is written or the
  // last box is up.
  finalErrorLevel(1);
  const ScopedErrorBlock takeDefaults(Value::callback([](std::vector<Value>&) -> Value {
    QV_CALLBACK("default callback of StandardEH");
    return false;
  }));
  // The outermost StandardEH lies this many levels out; the first error was raised two
  // levels further out.
  const int firstLevel = callStackDepth() - outermostLevels + 2;
  const LogOutcome log = writeErrorLog(outermostError, firstLevel);
  const std::string said = "Errors keep occurring while an error is handled; the program ends.";
  if (APPTYPE() == kAppTypeGui) {
    MSGBOX(said + ";;First error: " + plainSummary(outermostError.get()) +
               ";Last error: " + plainSummary(current) + ";;" +
               logOutcomeText(log, "The error log of the first error was written to the file "),
           kTitle);
  } else {
    OUTERR(logOutcomeText(log, "The error log of the first error was written to the file ") + "\n");
  }
  ERRORLEVEL(1);
  _QUIT();
}

class HandlerDepthGuard {
 public:
  explicit HandlerDepthGuard(const ErrorPtr& e) {
    if (handlerDepth >= kMaxHandlerDepth) giveUp(e.get());
    if (handlerDepth == 0) {
      outermostError = e;
      outermostLevels = callStackDepth();
    }
    ++handlerDepth;
  }
  ~HandlerDepthGuard() {
    if (--handlerDepth == 0) {
      outermostError.reset();
      givingUp = false;
    }
  }
  HandlerDepthGuard(const HandlerDepthGuard&) = delete;
  HandlerDepthGuard& operator=(const HandlerDepthGuard&) = delete;
};

// A division or remainder whose last operand is 0. An args that is not an array, or is
// empty, has no divisor and so is not a division by zero.
bool isDivisionByZero(const Error& e) {
  if (!e.operation.isText()) return false;
  const std::string& op = e.operation.text();
  if (op.find('/') == std::string::npos && op.find('%') == std::string::npos) return false;
  if (!e.args.isArray() || e.args.length() == 0) return false;
  const Value last = e.args.element(e.args.length());
  return last.isNumber() && last.number() == 0;
}

// DBSESSION() first; without one, the default session of the DacSession class.
std::shared_ptr<DacSession> findSession() {
  Value session = DBSESSION();
  if (session.isNil()) {
    const bool classExists = sessionProvider() || ISFUNCTION("DacSession", 67);
    if (classExists && sessionProvider()) session = sessionProvider()();
  }
  return session.as<DacSession>();
}

}  // namespace

void setDacSessionProvider(DacSessionProvider provider) { sessionProvider() = std::move(provider); }

Value ErrorSys() {
  QV_ROUTINE(ErrorSys);
  ERRORBLOCK(Value::callback([](std::vector<Value>& args) -> Value {
    QV_CALLBACK("error callback of ErrorSys");
    ErrorPtr e = args.empty() ? nullptr : args[0].as<Error>();
    // The platform hands only error objects to the callback; anything else takes the
    // operation's default.
    if (!e) return false;
    return StandardEH(e);
  }));
  return {};
}

Value StandardEH(const ErrorPtr& oError, CallSite where) {
  QV_ROUTINE(StandardEH, where);
  if (!oError) return false;
  const Error& e = *oError;

  // The operating system's code for a sharing violation.
  constexpr int kOsSharingViolation = 32;
  if (e.genCode == gen::kNumeric) return 0;
  if (e.genCode == gen::kZeroDivide && isDivisionByZero(e)) return 0;
  if (e.genCode == gen::kShared && e.osCode == kOsSharingViolation && e.canDefault) return false;
  if (e.genCode == gen::kLock && e.canDefault) return false;

  // Only from here on can the handler's own work raise further errors.
  HandlerDepthGuard depth(oError);

  if (auto session = findSession(); session && session->getLastError().number() != 0) {
    oError->cargo = Value::array({e.cargo, session->getLastError(), session->getLastMessage()});
  }

  std::string text = ErrorMessage(oError);
  if (e.osCode != 0) {
    text += ";Operating system error : " + LTRIM(STR(e.osCode)).text() + ";" +
            DOSERRORMESSAGE(e.osCode >= INT_MIN && e.osCode <= INT_MAX ? static_cast<int>(e.osCode)
                                                                       : -1);
  }
  switch (errorDialog(text, oError)) {
    case ErrorOutcome::Retry:
      return true;
    case ErrorOutcome::Default:
      return false;
    case ErrorOutcome::Break:
      _BREAK(oError);
    case ErrorOutcome::ExitWithLog:
      break;
  }
  // From here the program ends with code 1, even when a termination signal ends it while
  // the log's box is up.
  finalErrorLevel(1);
  ErrorLog(oError, 2);
  _QUIT();
}

}  // namespace qv
