// A program's view of the window layer: the event loop (APPEVENT), and the headers a
// program needs beside it: the window tree (window.h), the context and its backend
// (context.h, toplevel.h's setBackend), posting events (queue.h), the input focus
// (focus.h) and repainting's shortcuts (repaint.h).
//
// APPEVENT blocks until there is an event with a target window: input first (in arrival
// order), then repaints (one per window, coalesced). Before it blocks it presents every
// changed part of the back buffers through the backend.
#pragma once

#include "platform/gui/backend.h"
#include "platform/gui/context.h"
#include "platform/gui/focus.h"
#include "platform/gui/queue.h"
#include "platform/gui/repaint.h"
#include "platform/gui/toplevel.h"
#include "platform/gui/window.h"
#include "platform/runtime/value.h"

namespace qv {

// Mouse input goes to the window holding the capture, else to the topmost, deepest window
// under the pointer, with mp1 {x, y} in the target's own coordinates. While a box is up,
// input for other windows is dropped. With no window left and no input possible there is
// nothing to wait for: it then returns kNone with oQVP null instead of blocking forever.
int APPEVENT(Value& mp1, Value& mp2, ObjectPtr& oQVP, CallSite where = CallSite());
bool eventsPending();

// Dispatches queued events (APPEVENT + handleEvent) until none is left, without blocking:
// for tests, and for programs that want a picture of a window without an event loop.
void dispatchPending();

}  // namespace qv
