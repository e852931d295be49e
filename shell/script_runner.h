// Drives the gallery on the headless backend from a list of script commands: each time the
// event queue runs dry, the next command feeds input, answers a box or takes a screenshot.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/select.h"
#include "shell/script.h"

namespace qv {

// The text as one line of a report: line breaks as "\n", a backslash as "\\", other control
// characters as "\xHH" (the "box:" lines on standard output).
std::string oneLine(const std::string& text);

class QvpDialog;
struct BoxRecord;
class HeadlessBackend;

// Installs the application's backend as makeBackend (platform/backend/select.h) chooses it;
// `why` says which and why. `scale` (from 1 to 4) sets the screen pixels for each logical
// pixel, 0 leaves it to the desktop. Returns true for headless, nothing when no backend can
// be had (the one asked for is not there, or a Wayland compositor that cannot be used and
// no X display; `why` says why).
std::optional<bool> chooseBackend(BackendChoice choice, std::string* why, double scale = 0);

class ScriptRunner {
 public:
  // On a headless backend: feeds `commands` to the dialog that Main shows. Every box shown
  // prints "box: TITLE | TEXT | BUTTONS -> RESULT" on standard output, in any backend.
  ScriptRunner(std::vector<ScriptCommand> commands, bool headless);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs commands until one of them gives the application input (or they run out).
  void onIdle();

  // 0 while every command did what it said; 2 after an `answer` the box did not offer
  // (the script stops there), 1 after a screenshot that could not be written.
  int failure() const { return failure_; }

 private:
  // Writes one line of the run's report on standard output. Standard output may be a
  // closed pipe: the report is lost then (said once on standard error), nothing else.
  void report(const std::string& line);
  // The code the box answers for the script's `answer` from `line`; its default button
  // (with the script stopped) when the box has no such button.
  int answerBox(const BoxRecord& box, int code, int line);
  void fail(int code);

  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  std::weak_ptr<QvpDialog> dialog_;
  HeadlessBackend* backend_ = nullptr;
  int pendingAnswer_ = -1;  // the code the next box returns, -1 for its default
  int pendingAnswerLine_ = 0;
  int failure_ = 0;
  bool reportLost_ = false;
  int x_ = 0, y_ = 0;  // where the pointer is
};

}  // namespace qv
