// The window layer's context: everything the layer keeps between calls (the backend, the
// event queue, routing, capture, focus, the modal stack, the top-level windows, presenting
// and the record of shown boxes) lives in one object. Whoever starts the program makes one
// and keeps it for the program's run; a test fixture makes a fresh one for each test.
//
// Making a context makes it the current one; ending it destroys the top-level windows it
// still holds, then what its modules keep (state.h), then its backend, and makes the
// context current before it current again. Contexts nest; they are not shared between
// threads.
#pragma once

#include <memory>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/window.h"

namespace qv {

class GuiContext {
 public:
  // Without a backend, windows draw into their back buffers and nothing is shown until
  // setBackend chooses one.
  explicit GuiContext(std::unique_ptr<Backend> backend = nullptr);
  ~GuiContext();
  GuiContext(const GuiContext&) = delete;
  GuiContext& operator=(const GuiContext&) = delete;

  // The context the window layer works in now. A program that never made one gets one at
  // the first use (see context.cpp).
  static GuiContext& current();
  // The current context, or null when none exists (for teardown paths that must not make
  // one).
  static GuiContext* currentIfAny();

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
  GuiContext* previous_ = nullptr;
};

// The backend that native windows and input go through, chosen by the program
// (platform/backend, setBackend in toplevel.h). Until one is set, windows draw into their
// back buffers, nothing is shown and no input comes.
Backend& backend();

// The top-level windows that exist now, oldest first.
std::vector<WindowPtr> topLevelWindows();

}  // namespace qv
