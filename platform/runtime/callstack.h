// The program's call stack: the levels that PROCNAME and PROCLINE answer, and the error
// dialog and the error log list.
//
// Every routine of the program is a level. It opens its level at its first line:
//   QV_ROUTINE(btnHandle)                 a free routine, named "btnHandle"
//   QV_METHOD(ShadowButton, Paint)        a method, named "ShadowButton:Paint"
//   QV_CALLBACK("colour step callback of buildGallery")   a callback the program made
// The first two are checked at compile time against the function they stand in, so a
// name cannot drift from its routine. Code that the platform runs inline for a routine
// (the body and recovery of a protected block, a step in a work area) is part of that
// routine's level.
//
// Lines. Every operation of the platform, and every routine of the program that another
// routine calls, takes the place it is called from as a trailing defaulted argument
// (`CallSite where = CallSite()`). A call from the program's own code moves the innermost
// level's line to the line of that call, before the operation runs; calls the platform
// makes to itself move nothing. So the level that raises an error shows the line of the
// failing call, and no level's line is older than its last call into the platform or
// into another routine that takes the call site. (The event methods Paint, Motion,
// lbDown and lbUp take none: a routine that calls one of them directly keeps the line of
// its call before.) Whether a call comes from the program is told by the file it is in:
// the platform's sources lie in this folder's parent, "platform/".
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Where a call was made: the file and line of the call whose default argument it is.
class CallSite {
 public:
  explicit constexpr CallSite(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : file_(file), line_(line) {}
  constexpr const char* file() const { return file_; }
  constexpr int line() const { return line_; }

 private:
  const char* file_;
  int line_;
};

// True when `where` lies in the program's code, not in the platform's.
bool isProgramSite(const CallSite& where);

// Called first by each operation of the platform that the program calls: `operation` is
// its name (__func__). Moves the innermost level's line to the call's line when the call
// comes from the program; also where a fault armed for a test strikes (below).
void calledFrom(const CallSite& where, const char* operation);

// One level, from the routine's first line to its end. Names are static texts.
class ProcFrame {
 public:
  // A routine the platform calls (a role, an event method, a callback).
  ProcFrame(const char* name, int line);
  // A routine called with its call site: the caller's level first takes the call's line.
  ProcFrame(const char* name, int line, const CallSite& caller);
  ~ProcFrame();
  ProcFrame(const ProcFrame&) = delete;
  ProcFrame& operator=(const ProcFrame&) = delete;
};

// Code that drives the program from outside it (a test or a script fed to the headless
// backend, a responder answering boxes) runs in a DriverScope: its calls move no level's
// line, and routines it calls count their levels as if it were not there.
class DriverScope {
 public:
  DriverScope();
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;
};

// PROCNAME(0) is the routine that asks, PROCNAME(1) its caller, and so on; "" past the
// outermost. PROCLINE gives the level's current line (0 past the outermost).
std::string PROCNAME(int level = 0, CallSite where = CallSite());
int PROCLINE(int level = 0, CallSite where = CallSite());
// How many levels there are now.
int callStackDepth(CallSite where = CallSite());

// ---- faults for tests --------------------------------------------------------------
// A test can make one call of the real program fail: the first call of the platform's
// operation `operation` (of any operation when empty) that the code of the routine
// `routine` makes (its level's name, e.g. "ShadowButton:Paint"), while a level named
// `within` is on the stack (when given), raises a runtime error (subsystem "TEST",
// description "Fault injected for a test", Retry allowed, no default) before the
// operation runs. The fault strikes once. After a retry (or whatever else the callback
// answers) the operation runs as usual; a break leaves it.
struct FaultPlan {
  std::string routine;
  std::string operation;
  std::string within;
};
// Reads "ROUTINE" or "ROUTINE/OPERATION"; false for an empty routine or operation.
bool parseFaultPlan(std::string_view text, FaultPlan& plan);
void injectFaultForTesting(const FaultPlan& plan);
void clearFaultForTesting();
bool faultPendingForTesting();

namespace detail {
// True when `prettyFunction` (__PRETTY_FUNCTION__) names the function `qualified`.
constexpr bool functionIs(std::string_view prettyFunction, std::string_view qualified) {
  for (std::size_t i = prettyFunction.find(qualified); i != std::string_view::npos;
       i = prettyFunction.find(qualified, i + 1)) {
    const bool starts = i == 0 || prettyFunction[i - 1] == ' ' || prettyFunction[i - 1] == ':' ||
                        prettyFunction[i - 1] == '*' || prettyFunction[i - 1] == '&';
    const std::size_t end = i + qualified.size();
    if (starts && end < prettyFunction.size() && prettyFunction[end] == '(') return true;
  }
  return false;
}
}  // namespace detail

}  // namespace qv

// The optional last argument is the routine's CallSite parameter.
#define QV_ROUTINE(routine, ...)                                         \
  static_assert(::qv::detail::functionIs(__PRETTY_FUNCTION__, #routine), \
                "QV_ROUTINE(" #routine ") stands in another function");  \
  ::qv::ProcFrame qv_proc_frame_(#routine, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define QV_METHOD(cls, method, ...)                                               \
  static_assert(::qv::detail::functionIs(__PRETTY_FUNCTION__, #cls "::" #method), \
                "QV_METHOD(" #cls ", " #method ") stands in another function");   \
  ::qv::ProcFrame qv_proc_frame_(#cls ":" #method, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define QV_CALLBACK(name) ::qv::ProcFrame qv_proc_frame_(name, __LINE__)
