// A small program for the error-handling tests. It runs as a text-mode application under
// the start operation with ErrorSys installed and hits a runtime error:
//   errors_child unrecoverable   a malformed font name, with no application window
//   errors_child dialog R D      an operation that fails once (canRetry R, canDefault D,
//                                each 0 or 1) with the root console as application window;
//                                the text-mode alert reads the choice from standard input
//   errors_child gui             a GUI application on the display's backend (SDL when there
//                                is a display) whose text function gets a number
//   errors_child fsize N         as "unrecoverable", with files limited to N bytes: the
//                                log cannot be written whole (N 0: not at all)
// It prints what became of the failed operation; after "Exit with LOG file" it ends with
// the handler's exit code and the log in the current directory.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/ErrorSys.h"
#include "platform/backend/select.h"
#include "platform/draw/font.h"
#include "platform/gui/app.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace {

enum class Mode { Unrecoverable, Dialog, Gui };
Mode mode = Mode::Unrecoverable;
bool canRetry = false, canDefault = false;

void unrecoverable() {
  auto font = qv::QvpFont::New();
  font->Create("Arial");  // no size: a malformed compound name
  std::puts("continued after the error");
}

void failOnce() {
  qv::SETAPPWINDOW(qv::ROOTCRT());
  int attempts = 0;
  qv::ErrorSpec fault;
  fault.genCode = qv::gen::kOpen;
  fault.subSystem = "CHILD";
  fault.subCode = 7;
  fault.description = "Cannot open the file";
  fault.operation = "OPEN";
  fault.fileName = "data.dbf";
  fault.canRetry = canRetry;
  fault.canDefault = canDefault;
  std::string outcome;
  qv::protectedBlock(
      [&] {
        qv::ErrorAnswer answer;
        qv::guardedOperation([&] { return ++attempts > 1; }, fault, &answer);
        outcome = attempts > 1 ? "retry" : "default";
      },
      [&](const qv::Value&) { outcome = "break"; });
  std::printf("\noutcome: %s\n", outcome.c_str());
}

void guiError() {
  std::printf("backend: %s\n", qv::backend().name().c_str());
  std::fflush(stdout);
  std::string outcome = "default";
  qv::protectedBlock([] { qv::LTRIM(qv::Value(5)); }, [&](const qv::Value&) { outcome = "break"; });
  std::printf("outcome: %s\n", outcome.c_str());
}

// The program's main routine: one level, whatever the mode.
qv::Value ChildMain() {
  QV_ROUTINE(ChildMain);
  switch (mode) {
    case Mode::Unrecoverable:
      unrecoverable();
      break;
    case Mode::Dialog:
      failOnce();
      break;
    case Mode::Gui:
      guiError();
      break;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  qv::setAppType(qv::kAppTypeText);
  qv::Roles roles;
  roles.errorSys = qv::ErrorSys;
  roles.main = ChildMain;
  if (std::strcmp(argv[1], "unrecoverable") == 0) {
    mode = Mode::Unrecoverable;
  } else if (std::strcmp(argv[1], "fsize") == 0 && argc == 3) {
    const rlim_t limit = std::strtoul(argv[2], nullptr, 10);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) return 3;
    mode = Mode::Unrecoverable;
  } else if (std::strcmp(argv[1], "gui") == 0) {
    qv::setAppType(qv::kAppTypeGui);
    std::string why;
    auto backend = qv::makeDefaultBackend(false, &why);
    if (!backend) {
      std::fprintf(stderr, "errors_child: %s\n", why.c_str());
      return 3;
    }
    qv::setBackend(std::move(backend));
    mode = Mode::Gui;
  } else if (std::strcmp(argv[1], "dialog") == 0 && argc == 4) {
    canRetry = std::strcmp(argv[2], "1") == 0;
    canDefault = std::strcmp(argv[3], "1") == 0;
    mode = Mode::Dialog;
  } else {
    return 2;
  }
  return qv::startProgram(roles);
}
