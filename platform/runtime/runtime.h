// Runtime services: value and text functions, numbered settings, line output, start-up
// roles and exit procedures, application type and window. The program's call stack is in
// callstack.h; every operation here takes its call site as a trailing argument (see there).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/callstack.h"
#include "platform/runtime/error.h"
#include "platform/runtime/value.h"

namespace qv {

// GLib defines ABS, MAX and MIN as macros. No public header of the platform includes GLib;
// the few sources of the platform that use it include it first, and lose the macros here.
#undef ABS
#undef MAX
#undef MIN

// ---- value and text functions -------------------------------------------------------
// Each raises a runtime error (gen::kArgument) through the error callback when given a
// value of the wrong type, and returns the default the callback chose (NIL, "" or 0).
std::string VALTYPE(
    const Value& v,
    CallSite where = CallSite());  // one letter: "U", "N", "C", "L", "D", "A", "O", "B"
bool EMPTY(const Value& v,
           CallSite where = CallSite());  // NIL, 0, "", blanks only, false, empty array/date
Value LEN(const Value& v, CallSite where = CallSite());  // text or array length
// Number as text, right-aligned in nWidth (default 10) with nDecimals (default: 0 for a
// whole number, else as many as needed, at most 9). A number too wide gives "*" x width.
Value STR(const Value& n, const Value& nWidth = {}, const Value& nDecimals = {},
          CallSite where = CallSite());
Value LTRIM(const Value& s, CallSite where = CallSite());
Value RTRIM(const Value& s, CallSite where = CallSite());
Value TRIM(const Value& s, CallSite where = CallSite());  // same as RTRIM
Value PADL(const Value& v, const Value& nLength, const Value& cFill = " ",
           CallSite where = CallSite());
Value REPLICATE(const Value& s, const Value& nCount, CallSite where = CallSite());
Value SPACE(const Value& nCount, CallSite where = CallSite());
Value STRTRAN(const Value& s, const Value& cSearch, const Value& cReplace = "",
              CallSite where = CallSite());
Value CHR(const Value& nCode, CallSite where = CallSite());
Value LEFT(const Value& s, const Value& nCount, CallSite where = CallSite());
Value INT(const Value& n, CallSite where = CallSite());  // truncates toward zero
Value ABS(const Value& n, CallSite where = CallSite());
Value MAX(const Value& a, const Value& b, CallSite where = CallSite());
Value MIN(const Value& a, const Value& b, CallSite where = CallSite());
Value ARRAY(const Value& nLength, CallSite where = CallSite());
// Position (from 1) of the first element for which `pred` (a callback value) is true, or
// equal to `what` when it is not a callback; 0 when none. Scans nCount elements from nStart.
Value ASCAN(const Value& a, const Value& what, const Value& nStart = {}, const Value& nCount = {},
            CallSite where = CallSite());
// The text form of any value, as the error log writes it: numbers without padding ("1",
// "-2.5"), texts as they are (quoted inside arrays), ".T."/".F.", "NIL", dates in SET(4),
// arrays with their elements ("{1, \"x\", {...}}" where an array comes round again),
// "<Class object>", "{||...}".
std::string VAR2CHAR(const Value& v, CallSite where = CallSite());
// The display form used by line output (QOUT) for a non-text value: numbers as STR(n)
// gives them (right-aligned in 10), arrays as "{...}", the rest as VAR2CHAR.
std::string displayForm(const Value& v, CallSite where = CallSite());
Value DATE(CallSite where = CallSite());  // today, a Date value; its display form follows SET(4)
std::string TIME(CallSite where = CallSite());  // "hh:mm:ss"
std::string formatDate(const Date& d,
                       CallSite where = CallSite());  // in the current date format, SET(4)
// The Date of a day of the Gregorian calendar; the empty date when there is no such day.
Date dateFromCivil(int year, int month, int day);
// Word-wrapped lines of text, as the memo functions count them.
Value MLCOUNT(const Value& text, const Value& nWidth = 79, const Value& nTab = {},
              const Value& lWrap = true, CallSite where = CallSite());
Value MEMOLINE(const Value& text, const Value& nWidth = 79, const Value& nLine = 1,
               const Value& nTab = {}, const Value& lWrap = true, CallSite where = CallSite());
bool FILE(const std::string& name,
          CallSite where = CallSite());  // true when a file of that name exists
// Removes a file: 0 when it is gone, -1 when it could not be removed. Raises no error.
int FERASE(const std::string& name, CallSite where = CallSite());

// ---- arithmetic ----------------------------------------------------------------------
// Division and remainder that report through the error protocol: a divisor of 0 raises
// gen::kZeroDivide, an infinite result gen::kNumeric, a non-number gen::kArgument (all
// with operation "/" or "%", args {a, b} and canSubstitute true). The result after the
// default is 0. The remainder takes the sign of the dividend.
Value DIVIDE(const Value& a, const Value& b, CallSite where = CallSite());
Value MODULO(const Value& a, const Value& b, CallSite where = CallSite());

// ---- numbered settings -------------------------------------------------------------
namespace setting {
inline constexpr int kDateFormat = 4;
inline constexpr int kConsole = 17;
inline constexpr int kAlternate = 18;
inline constexpr int kAlternateFile = 19;
inline constexpr int kExtra = 21;
inline constexpr int kPrinter = 23;
inline constexpr int kEpoch = 40;  // true: dates show four-digit years
inline constexpr int kOptimize = 41;
}  // namespace setting
// Each returns the value the setting had before the call. "ON"/"OFF" texts and logicals
// are both accepted for the switches (17, 18, 21, 23, 40) and read back as logicals; a
// value of the wrong kind raises an argument error and leaves the setting as it was.
// SET(19, name [, lAdditive]) opens the alternate file: appending unless lAdditive is
// false, which starts it anew; "" closes it. A name that cannot be opened for writing (a
// missing directory, a read-only file, a symbolic link, anything but a regular file)
// raises gen::kCreate with osCode, fileName and canRetry, and keeps the file in use.
Value SET(int n, CallSite where = CallSite());
Value SET(int n, const Value& v, CallSite where = CallSite());
Value SET(int n, const Value& v, const Value& lAdditive,
          CallSite where = CallSite());  // 19: false starts the file anew
void resetSettings();                    // back to the start-up values (for tests)

// ---- line output -------------------------------------------------------------------
// QOUT starts a new line, then writes its values separated by one blank; QQOUT writes on
// the current line. Output goes to the console when SET(17) is on and to the alternate
// file when SET(18) is on and SET(19) names one.
void QOUT(const std::vector<Value>& values = {}, CallSite where = CallSite());
void QQOUT(const std::vector<Value>& values, CallSite where = CallSite());
void OUTERR(const std::string& text, CallSite where = CallSite());  // standard error
void TONE(double frequency, double duration,
          CallSite where = CallSite());  // a beep; silent where there is no sound

// ---- start-up, exit procedures, version ---------------------------------------------
struct Version {
  int major = 0, minor = 0, revision = 0;
};
Version platformVersion();
void setPlatformVersionForTesting(std::optional<Version> v);  // nullopt: the real one
std::string VERSION(CallSite where = CallSite());             // "2.0"-style version text
std::string VERSION(int part, CallSite where = CallSite());   // part 3: the revision as text
std::string OS(CallSite where = CallSite());
std::string APPNAME(bool full, CallSite where = CallSite());

using Routine = std::function<Value()>;
struct Roles {
  Routine errorSys, dbeSys, appSys, main;
  std::function<void()> registerExit;  // the program's exit-list registration
};
// Runs the program: the roles' routines (error system, database, application window, the
// exit-list registration, then main), then the exit procedures. Catches _QUIT and every
// stray break or exception, and returns the exit code (ERRORLEVEL, set to 0 at the start).
// The exit procedures run after a quit too. A break no protected block received ends the
// program with ERRORLEVEL 1 unless a non-zero level was set; an exception does so with 1.
// It ignores SIGPIPE and SIGXFSZ (ignoreOutputSignals) for the rest of the process.
int startProgram(const Roles& roles, CallSite where = CallSite());
// Writes to a closed pipe or past the file-size limit fail with an error code (EPIPE,
// EFBIG) instead of ending the process: SIGPIPE and SIGXFSZ are ignored from now on.
void ignoreOutputSignals();
void addExitProcedure(std::function<void()> procedure, CallSite where = CallSite());
// Runs each registered procedure once, in order of registration; a later call runs only
// procedures registered since. A quit, break or exception ends that procedure only.
void runExitProcedures(CallSite where = CallSite());

// ---- an end asked for from outside ----------------------------------------------------
// While startProgram runs, SIGTERM, SIGINT and SIGHUP (unless they were ignored when it
// started) ask the program to end; so does a window system that lost its display. The
// event loops honour the request: they quit, so that every loop ends and the exit
// procedures run.
enum class EndRequest { NotAsked, Signal, DisplayLost };
// Records the request (the first one stands) and wakes endRequestFd. Safe in a signal
// handler.
void requestEnd(EndRequest why) noexcept;
EndRequest endRequested() noexcept;
// Readable once an end has been requested: event waits add it to what they wait for.
int endRequestFd() noexcept;
// Returns when no end was requested; otherwise quits (_QUIT). A signal leaves the exit
// code as the program set it (0 unless it chose another: the user asked, nothing failed);
// a lost display ends with 1 unless a non-zero code was set.
void honourEndRequest();
// Forgets a request (startProgram does this when it returns; tests too).
void clearEndRequest() noexcept;

// ---- application type and window ----------------------------------------------------
inline constexpr int kAppTypeGui = 3;
inline constexpr int kAppTypeText = 1;
int APPTYPE(CallSite where = CallSite());
void setAppType(int type);
ObjectPtr SETAPPWINDOW(CallSite where = CallSite());  // the application window or null
ObjectPtr SETAPPWINDOW(const ObjectPtr& win,
                       CallSite where = CallSite());  // set it; returns the previous one
ObjectPtr ROOTCRT(CallSite where = CallSite());       // the root text console object

// The class of the root text console. A text-mode program that works in the console
// makes it its application window with SETAPPWINDOW(ROOTCRT()); the application window
// starts out null.
class RootCrt : public Object {
  QV_CLASS(RootCrt, Object)
};

std::string DOSERRORMESSAGE(int code, CallSite where = CallSite());

// Text-cursor position for the text-mode boxes.
int ROW(CallSite where = CallSite());
int COL(CallSite where = CallSite());
void SETPOS(int row, int col, CallSite where = CallSite());

}  // namespace qv
