// The program's call stack and the operating system's error texts.
//
// Levels are kept in a thread-local list of {name, line}: the routines open them, and the
// call sites that every operation and routine receives keep the lines current. This was
// chosen over unwinding the machine stack: the dialog and the log must show the
// program's own routine names and lines, and the list needs no debug information, is not
// confused by inlining, leaves out the platform's own frames by construction and works
// the same in every build. It costs a push and a pop per routine and a store per call.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

struct Frame {
  const char* name;
  int line;
  bool driver;  // a DriverScope: takes the calls made in it, is no level
};

std::vector<Frame>& frames() {
  thread_local std::vector<Frame> stack;
  return stack;
}

// The level `level` steps out from the innermost, or null.
const Frame* frameAt(int level) {
  if (level < 0) return nullptr;
  auto& s = frames();
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (it->driver) continue;
    if (level-- == 0) return &*it;
  }
  return nullptr;
}

// A file's name without the "./" and "../" it starts with. A compiler cache that rewrites
// absolute paths relative to each object's build folder names one source tree at several
// depths ("../../platform/gui/x.cpp", "../../../platform/runtime/y.cpp"); what follows the
// climbing is the same for every file.
std::string_view withoutClimbing(std::string_view file) {
  for (;;) {
    if (file.substr(0, 2) == "./") {
      file.remove_prefix(2);
    } else if (file.substr(0, 3) == "../") {
      file.remove_prefix(3);
    } else {
      return file;
    }
  }
}

// The platform's sources: this file's folder's parent, named as the compiler names every
// file of this build (so the test holds for absolute and relative paths alike).
std::string_view platformFolder() {
  static const std::string_view folder = [] {
    std::string_view self = withoutClimbing(__FILE__);
    const std::string_view tail = "runtime/callstack.cpp";
    return self.size() >= tail.size() ? self.substr(0, self.size() - tail.size())
                                      : std::string_view();
  }();
  return folder;
}

struct FaultState {
  bool armed = false;
  FaultPlan plan;
};

FaultState& fault() {
  thread_local FaultState f;
  return f;
}

bool onStack(const std::string& name) {
  for (const Frame& f : frames())
    if (name == f.name) return true;
  return false;
}

// The armed fault, when this call is the one it waits for.
bool faultStrikes(const char* operation) {
  FaultState& f = fault();
  if (!f.armed || frames().empty() || f.plan.routine != frames().back().name) return false;
  if (!f.plan.operation.empty() && f.plan.operation != operation) return false;
  return f.plan.within.empty() || onStack(f.plan.within);
}

[[maybe_unused]] std::string fromStrerror(int result, const char* buf) {
  return result == 0 ? buf : "";
}
[[maybe_unused]] std::string fromStrerror(const char* result, const char*) {
  return result ? result : "";
}

}  // namespace

bool isProgramSite(const CallSite& where) {
  const char* file = where.file();
  if (!file) return false;
  // A file's name is one string for all its calls: remember the answer for the last few
  // names, since a control's Paint makes dozens of platform calls from one file.
  struct Seen {
    const char* file = nullptr;
    bool program = false;
  };
  static Seen seen[8];
  Seen& slot = seen[(reinterpret_cast<std::uintptr_t>(file) >> 4) & 7];
  if (slot.file == file) return slot.program;
  const std::string_view folder = platformFolder();
  slot = {file, folder.empty() || withoutClimbing(file).substr(0, folder.size()) != folder};
  return slot.program;
}

void calledFrom(const CallSite& where, const char* operation) {
  if (frames().empty() || !isProgramSite(where)) return;
  frames().back().line = where.line();
  if (!faultStrikes(operation)) return;
  fault().armed = false;
  ErrorSpec injected;
  injected.genCode = 0;
  injected.subSystem = "TEST";
  injected.subCode = 1;
  injected.description = "Fault injected for a test";
  injected.operation = operation;
  injected.canRetry = true;
  injected.canDefault = false;
  raiseError(makeError(injected));
}

ProcFrame::ProcFrame(const char* name, int line) {
  frames().push_back({name ? name : "", line, false});
}

ProcFrame::ProcFrame(const char* name, int line, const CallSite& caller) {
  if (!frames().empty() && isProgramSite(caller)) frames().back().line = caller.line();
  frames().push_back({name ? name : "", line, false});
}

ProcFrame::~ProcFrame() {
  if (!frames().empty()) frames().pop_back();
}

DriverScope::DriverScope() { frames().push_back({"", 0, true}); }

DriverScope::~DriverScope() {
  if (!frames().empty()) frames().pop_back();
}

std::string PROCNAME(int level, CallSite where) {
  calledFrom(where, __func__);
  const Frame* f = frameAt(level);
  return f ? f->name : "";
}

int PROCLINE(int level, CallSite where) {
  calledFrom(where, __func__);
  const Frame* f = frameAt(level);
  return f ? f->line : 0;
}

int callStackDepth(CallSite where) {
  calledFrom(where, __func__);
  int levels = 0;
  for (const Frame& f : frames()) levels += f.driver ? 0 : 1;
  return levels;
}

bool parseFaultPlan(std::string_view text, FaultPlan& plan) {
  const std::size_t slash = text.find('/');
  plan = FaultPlan{};
  plan.routine = std::string(text.substr(0, slash));
  if (slash != std::string_view::npos) plan.operation = std::string(text.substr(slash + 1));
  return !plan.routine.empty() && (slash == std::string_view::npos || !plan.operation.empty());
}

void injectFaultForTesting(const FaultPlan& plan) {
  fault().plan = plan;
  fault().armed = !plan.routine.empty();
}

void clearFaultForTesting() { fault().armed = false; }

bool faultPendingForTesting() { return fault().armed; }

std::string DOSERRORMESSAGE(int code, CallSite where) {
  calledFrom(where, __func__);
  char buf[256] = {0};
  std::string text = fromStrerror(strerror_r(code, buf, sizeof buf), buf);
  return text.empty() ? "Unknown error " + std::to_string(code) : text;
}

}  // namespace qv
