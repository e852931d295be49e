// The event queue as the window layer works it: what waits in it, in order, and waiting for
// input. Events are taken from it in events.cpp, which routes raw input only then, so that
// a capture taken by the previous event counts.
// Internal header, included only from: platform/gui/
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/draw/geometry.h"
#include "platform/gui/backend.h"
#include "platform/gui/state.h"
#include "platform/gui/window.h"
#include "platform/runtime/value.h"

namespace qv::gui_detail {

// One queued entry: either an event posted for a window, or raw backend input that is
// routed only when it is taken.
struct PendingInput {
  bool raw = false;
  InputEvent input;
  int code = 0;
  Value mp1, mp2;
  std::weak_ptr<Window> target;
};

// A queued repaint: the whole window, or only a part of it (device pixels) when every
// request so far named a part.
struct PendingPaint {
  std::weak_ptr<Window> window;
  bool whole = true;
  DeviceRect part;
};

// The queue of the current context: input first (in arrival order), then repaints (one
// per window), and the loop's work (queue.h setLoopWork).
struct Queue : ContextSlice {
  static constexpr Slot kSlot = Slot::Queue;
  std::deque<PendingInput> input;
  std::deque<PendingPaint> paints;
  std::function<void()> loopWork;
  int loopWakeFd = -1;
};
Queue& queue();

// One event taken from the queue.
struct Event {
  int code = 0;
  Value mp1, mp2;
  WindowPtr target;
};

// Moves the input the backend holds already into the queue, without waiting.
void pumpInput();
// Waits for input through the backend (blocking). False when none can ever come.
bool waitForInput();
// Runs the loop's work (setLoopWork) when its descriptor woke the loop.
void runLoopWork();

}  // namespace qv::gui_detail
