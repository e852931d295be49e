/*
 * Drives a scripted run: the constructor installs the box observer on every backend and, only on a
 * headless backend, the box responder, the main-shown hook and the idle handler; the destructor
 * clears all four. Each idle call resumes the command list at next_ and stops after the first
 * command that gives the dialog input, so the queue drains before the next one. A box takes the
 * pending answer or, failing that, an `answer` that is the next command. An answer the box lacks
 * cuts the script down to a close, and failure_ keeps the highest code seen.
 */
#include "shell/script_runner.h"
#include "platform/backend/select.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backend/headless.h"
#include "platform/draw/png.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "shell/program.h"

namespace qv {

// The backend is asked whether it is headless before setBackend takes it, since `b` is moved from
// afterwards.
std::optional<bool> chooseBackend(BackendChoice choice, std::string* why, double scale) {
  auto b = makeBackend(choice, why, scale);
  if (!b) return std::nullopt;
  const bool headless = b->headless();
  setBackend(std::move(b));
  return headless;
}

namespace {
std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  // For {"OK", "Cancel"} and "," this gives "OK,Cancel"; an empty list gives "".
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}
}  // namespace

// A line break (CR LF, CR or LF) shows as the two characters "\n"; everything else as the
// script's echo shows it (control characters and backslashes as "\xHH"), so a report line
// stays one line of plain text and "\n" can only mean a line break.
std::string oneLine(const std::string& text) {
  std::string out, piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      piece += c;
      continue;
    }
    // CR LF counts as one break, so "a\r\nb" yields one marker, not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    // Each piece is escaped before the marker is added, so the marker's own backslash is not
    // escaped.
    out += shownText(piece) + "\\n";
    piece.clear();
  }
  return out + shownText(piece);
}

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, bool headless)
    : commands_(std::move(commands)) {
  setBoxObserver([this](const BoxRecord& r) {
    report("box: " + oneLine(r.title) + " | " + oneLine(r.text) + " | " +
           oneLine(joined(r.buttons, ",")) + " -> " + std::to_string(r.result));
  });
  // Without a headless backend only the reporting is wired; input, answers and shots need
  // HeadlessBackend.
  if (!headless) return;
  // If the cast fails, no responder or idle handler is set, and no command ever runs.
  backend_ = dynamic_cast<HeadlessBackend*>(&backend());
  if (!backend_) return;
  setBoxResponder([this](const BoxRecord& box) {
    // A box that comes up before the script has reached its `answer` (during start-up,
    // say) takes it when it is the next command.
    if (pendingAnswer_ < 0 && next_ < commands_.size() &&
        commands_[next_].kind == ScriptCommand::Kind::Answer) {
      pendingAnswer_ = commands_[next_].code;
      pendingAnswerLine_ = commands_[next_].line;
      ++next_;
    }
    // With no pending answer the box gets 0, its default button; the reset makes each answer serve
    // one box only.
    const int code = pendingAnswer_ < 0 ? 0 : answerBox(box, pendingAnswer_, pendingAnswerLine_);
    pendingAnswer_ = -1;
    return code;
  });
  // The weak pointer lets onIdle wait until Main has shown the dialog and stop once it is gone.
  setMainShownHook([this](const MainState& s) { dialog_ = s.oDlg; });
  backend_->setIdleHandler([this] { onIdle(); });
}

// The hooks capture `this`, so each is cleared before the runner goes away.
ScriptRunner::~ScriptRunner() {
  setBoxObserver({});
  setBoxResponder({});
  setMainShownHook({});
  if (backend_) backend_->setIdleHandler({});
}

void ScriptRunner::report(const std::string& line) {
  // After one failed write, later lines are dropped, so the notice on standard error comes once.
  if (reportLost_) return;
  // errno is cleared first so a failure that sets none is reported as EIO, not as an older error.
  errno = 0;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  const int why = errno ? errno : EIO;
  std::clearerr(stdout);
  reportLost_ = true;
  std::fprintf(stderr,
               "gallery: the run's report cannot be written to standard output (%s); "
               "the run goes on without it\n",
               std::strerror(why));
  std::fflush(stderr);
}

void ScriptRunner::fail(int code) {
  // The largest code wins: a 2 (script stopped) is not lowered by a later 1 (shot failed).
  if (failure_ == 0 || code > failure_) failure_ = code;
}

int ScriptRunner::answerBox(const BoxRecord& box, int code, int line) {
  // 0 asks for the default button.
  if (code == 0 || std::find(box.results.begin(), box.results.end(), code) != box.results.end())
    return code;
  std::string offered;
  // Pairs each button name with its result, up to the shorter list: names {"Yes","No"} with
  // results {6,7} give "Yes 6, No 7".
  for (std::size_t i = 0; i < box.results.size() && i < box.buttons.size(); ++i)
    offered += (i ? ", " : "") + box.buttons[i] + " " + std::to_string(box.results[i]);
  std::fprintf(stderr,
               "gallery: script line %d: the box \"%s\" has no button for answer %d (it offers "
               "%s); the box takes its default and the run ends\n",
               line, shownText(box.title).c_str(), code, shownText(offered).c_str());
  std::fflush(stderr);
  fail(2);
  // The rest of the script was written for another box: the run ends instead.
  commands_.resize(next_);
  ScriptCommand close;
  close.kind = ScriptCommand::Kind::Close;
  commands_.push_back(close);
  return 0;
}

void ScriptRunner::onIdle() {
  auto dlg = dialog_.lock();
  if (!dlg) return;
  while (next_ < commands_.size()) {
    // next_ moves on before the command runs, so a box opened by this input finds the following
    // command at next_.
    const ScriptCommand& c = commands_[next_++];
    using K = ScriptCommand::Kind;
    switch (c.kind) {
      case K::Move:
        x_ = c.x, y_ = c.y;
        backend_->motion(*dlg, x_, y_);
        // Input commands return so the application handles them; the next idle call goes on from
        // here.
        return;
      case K::Down:
        backend_->buttonDown(*dlg, x_, y_);
        return;
      case K::Up:
        backend_->buttonUp(*dlg, x_, y_);
        return;
      case K::Click:
        x_ = c.x, y_ = c.y;
        backend_->motion(*dlg, x_, y_);
        // The pointer moves before the click, so the control sees it arrive as it would with a
        // real mouse.
        backend_->click(*dlg, x_, y_);
        return;
      case K::FocusOut:
        backend_->focusLost(*dlg);
        return;
      case K::Close:
        backend_->close(*dlg);
        return;
      case K::Answer:
        pendingAnswer_ = c.code;
        pendingAnswerLine_ = c.line;
        // Commands that give no input fall through to the next one in the same pass.
        break;
      case K::Capture:
        // A code of 0 is `capture refuse`: captures fail until a `capture grant`.
        backend_->setCaptureFails(c.code == 0);
        break;
      case K::Shot: {
        cairo_surface_t* buffer = dlg->backBuffer();
        const Size s = dlg->CurrentSize();
        std::string why = "the window has no picture yet";
        // `why` holds a reason in case the buffer is null; writePng may replace it. The rectangle
        // covers the whole client area at its current size.
        if (buffer && writePng(buffer, DeviceRect{0, 0, int(s.w), int(s.h)}, c.file, &why)) {
          report("shot: " + c.file);
        } else {
          std::fprintf(stderr, "gallery: could not write the screenshot %s: %s\n",
                       shownText(c.file).c_str(), why.c_str());
          std::fflush(stderr);
          // A failed shot marks the run but does not stop the script.
          fail(1);
        }
        break;
      }
    }
  }
}

}  // namespace qv
