/*
 * Installs the application's backend and, on a headless backend, replays script commands against
 * the dialog that Main shows. The constructor always registers a box observer that prints each
 * box. On a headless backend it also registers a responder that supplies answer codes, a hook that
 * keeps the shown dialog as a weak pointer, and an idle handler that calls onIdle; the destructor
 * clears all four. Each idle, onIdle runs commands from next_ until one sends the dialog an input
 * event, so the application handles that event before the next command runs.
 */
#include "shell/ScriptRunner.h"
#include "platform/backend/select.h"

#include <cstdio>

#include "platform/backend/headless.h"
#include "platform/draw/png.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "shell/Program.h"

namespace qv {

std::optional<bool> chooseBackend(bool forceHeadless, std::string* why, int scale) {
  auto b = makeDefaultBackend(forceHeadless, why, scale);
  if (!b) return std::nullopt;
  // Read before the move: once setBackend takes b, b is empty.
  const bool headless = b->headless();
  setBackend(std::move(b));
  return headless;
}

namespace {
// Joins with sep between parts: {"Yes","No"} with "," gives "Yes,No"; an empty list gives "".
std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}
}  // namespace

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, bool headless)
    : commands_(std::move(commands)) {
  setBoxObserver([](const BoxRecord& r) {
    std::printf("box: %s | %s | %s -> %d\n", r.title.c_str(), r.text.c_str(),
                joined(r.buttons, ",").c_str(), r.result);
    // Flushed at once, so each line reaches a pipe as the box happens rather than when the buffer
    // fills.
    std::fflush(stdout);
  });
  if (!headless) return;
  backend_ = dynamic_cast<HeadlessBackend*>(&backend());
  // A backend that is not a HeadlessBackend only gets the observer; no answers are given and no
  // commands run.
  if (!backend_) return;
  setBoxResponder([this](const BoxRecord&) {
    // A box that comes up before the script has reached its `answer` (during start-up,
    // say) takes it when it is the next command.
    if (pendingAnswer_ < 0 && next_ < commands_.size() &&
        commands_[next_].kind == ScriptCommand::Kind::Answer)
      pendingAnswer_ = commands_[next_++].code;
    // Example: after "answer 2", the next box returns 2 and pendingAnswer_ goes back to -1, so a
    // later box with no answer of its own returns 0.
    const int code = pendingAnswer_ < 0 ? 0 : pendingAnswer_;
    pendingAnswer_ = -1;
    return code;
  });
  // Kept weak, so the runner does not keep the dialog alive; onIdle does nothing before Main shows
  // it or after it is gone.
  setMainShownHook([this](const MainState& s) { dialog_ = s.oDlg; });
  backend_->setIdleHandler([this] { onIdle(); });
}

ScriptRunner::~ScriptRunner() {
  setBoxObserver({});
  setBoxResponder({});
  setMainShownHook({});
  if (backend_) backend_->setIdleHandler({});
}

void ScriptRunner::onIdle() {
  auto dlg = dialog_.lock();
  if (!dlg) return;
  while (next_ < commands_.size()) {
    const ScriptCommand& c = commands_[next_++];
    using K = ScriptCommand::Kind;
    switch (c.kind) {
      case K::Move:
        // Move and Click store the position; Down and Up press and release at the last stored
        // position.
        x_ = c.x, y_ = c.y;
        backend_->motion(*dlg, x_, y_);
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
        break;
      case K::Capture:
        // The parser gives "refuse" code 0, so refuse makes pointer capture fail.
        backend_->setCaptureFails(c.code == 0);
        break;
      case K::Shot: {
        cairo_surface_t* buffer = dlg->backBuffer();
        const Size s = dlg->CurrentSize();
        // The whole client area, from the origin to the dialog's current size, is written from its
        // back buffer.
        if (buffer && writePng(buffer, DeviceRect{0, 0, int(s.w), int(s.h)}, c.file))
          std::printf("shot: %s\n", c.file.c_str());
        else
          std::fprintf(stderr, "gallery: could not write the screenshot %s\n", c.file.c_str());
        std::fflush(stdout);
        break;
      }
    }
  }
}

}  // namespace qv
