// Start-up roles, exit procedures, version and application facts.
#include <sys/utsname.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/runtime/internal.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

constexpr Version kPlatformVersion{2, 0, 3};

struct ProgramState {
  std::optional<Version> versionOverride;
  std::vector<std::function<void()>> exitProcedures;
  int appType = kAppTypeGui;
  ObjectPtr appWindow;
};

ProgramState& program() {
  static ProgramState s;
  return s;
}

void reportStray(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::fflush(stderr);
}

// Runs one routine of the program or of the exit list and turns everything it can throw
// into the exit code; false when the routine ended the program.
bool runGuarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const QuitSignal&) {
    // _QUIT: the exit code is ERRORLEVEL as it stands.
  } catch (const BreakSignal&) {
    // A break that no protected block received ends the program; it counts as a failure
    // unless the program already chose an exit code.
    reportStray("Break outside any protected block: the program ends");
    if (ERRORLEVEL() == 0) ERRORLEVEL(1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    std::fflush(stderr);
    ERRORLEVEL(1);
  } catch (...) {
    reportStray("Unhandled exception");
    ERRORLEVEL(1);
  }
  return false;
}

extern "C" void onEndSignal(int) { requestEnd(EndRequest::Signal); }

// While the program runs, the signals that ask a process to end (kill's default, Ctrl+C,
// a closed terminal or session) go through the event loops, so that the exit procedures
// still run. A signal the program was started with ignored (nohup) stays ignored.
class EndSignals {
 public:
  EndSignals() {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the handler only records the request, and the
    // event wait watches the request's descriptor.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCount; ++i) {
      installed_[i] = ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0 &&
                      previous_[i].sa_handler != SIG_IGN &&
                      ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
  }
  ~EndSignals() {
    for (std::size_t i = 0; i < kCount; ++i)
      if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  static constexpr std::size_t kCount = sizeof kSignals / sizeof kSignals[0];
  struct sigaction previous_[kCount] {};
  bool installed_[kCount] = {};
};

}  // namespace

void ignoreOutputSignals() {
  // A write to a closed pipe then fails with EPIPE, and one past the file-size limit with
  // EFBIG, where the writer can report it, instead of ending the process on the spot
  // (a file-size signal would leave a file cut short at an arbitrary byte).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

Version platformVersion() { return program().versionOverride.value_or(kPlatformVersion); }

void setPlatformVersionForTesting(std::optional<Version> v) { program().versionOverride = v; }

std::string VERSION(CallSite where) {
  calledFrom(where, __func__);
  Version v = platformVersion();
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

std::string VERSION(int part, CallSite where) {
  calledFrom(where, __func__);
  Version v = platformVersion();
  switch (part) {
    case 1:
      return std::to_string(v.major);
    case 2:
      return std::to_string(v.minor);
    case 3:
      return std::to_string(v.revision);
    default:
      return VERSION();
  }
}

std::string OS(CallSite where) {
  calledFrom(where, __func__);
  struct utsname u {};
  if (::uname(&u) != 0) return "Unknown";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string APPNAME(bool full, CallSite where) {
  calledFrom(where, __func__);
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "";
  path.resize(static_cast<std::size_t>(n));
  if (full) return path;
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int startProgram(const Roles& roles, CallSite where) {
  calledFrom(where, __func__);
  resetErrorLevel();
  ignoreOutputSignals();
  ++detail::programDepth();
  std::optional<EndSignals> signals;
  if (detail::programDepth() == 1) signals.emplace();
  // The error system comes first so that every later routine's errors reach it; the main
  // routine comes last. A quit or stray break in any of them skips the rest, but the exit
  // procedures still run: they are the program's last chance to save its data.
  runGuarded([&] {
    if (roles.errorSys) roles.errorSys();
    if (roles.dbeSys) roles.dbeSys();
    if (roles.appSys) roles.appSys();
    if (roles.registerExit) roles.registerExit();
    if (roles.main) roles.main();
  });
  runExitProcedures();
  detail::closeAlternateFile();
  std::fflush(stdout);
  signals.reset();
  if (detail::programDepth() == 1) clearEndRequest();
  --detail::programDepth();
  return ERRORLEVEL();
}

void addExitProcedure(std::function<void()> procedure, CallSite where) {
  calledFrom(where, __func__);
  if (procedure) program().exitProcedures.push_back(std::move(procedure));
}

// Each procedure runs once: the list is emptied as it runs, so a second call finds nothing
// left to do (unless procedures were registered since).
void runExitProcedures(CallSite where) {
  calledFrom(where, __func__);
  ProgramState& s = program();
  std::vector<std::function<void()>> procedures;
  procedures.swap(s.exitProcedures);
  // Each procedure runs even when an earlier one quit or broke off.
  ++detail::programDepth();
  for (auto& p : procedures) runGuarded(p);
  --detail::programDepth();
}

int APPTYPE(CallSite where) {
  calledFrom(where, __func__);
  return program().appType;
}
void setAppType(int type) { program().appType = type; }

ObjectPtr SETAPPWINDOW(CallSite where) {
  calledFrom(where, __func__);
  return program().appWindow;
}

ObjectPtr SETAPPWINDOW(const ObjectPtr& win, CallSite where) {
  calledFrom(where, __func__);
  ObjectPtr previous = program().appWindow;
  program().appWindow = win;
  return previous;
}

ObjectPtr ROOTCRT(CallSite where) {
  calledFrom(where, __func__);
  static const ObjectPtr root = std::make_shared<RootCrt>();
  return root;
}

namespace detail {

void terminateProgram(int code) {
  runExitProcedures();
  closeAlternateFile();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace detail

}  // namespace qv
