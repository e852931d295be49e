// The window layer's state, held by the current GuiContext. Not part of the platform's
// API: only platform/gui and platform/backend include this.
// Internal header, included only from: platform/gui/
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/access.h"
#include "platform/gui/backend.h"
#include "platform/gui/boxes.h"
#include "platform/gui/context.h"
#include "platform/gui/window_node.h"

namespace qv {

// One queued entry: either an event posted for a window, or raw backend input that is
// routed only when it is taken, so that a capture taken by the previous event counts.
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

// What the boxes keep: how headless runs answer them, and the boxes shown.
struct BoxState {
  BoxResponder responder;
  // The newest boxes shown, at most kKept of them: a long run shows boxes without end.
  std::deque<BoxRecord> shown;
  static constexpr std::size_t kKept = 1000;
  std::function<void(const BoxRecord&)> observer;
  std::optional<std::string> defaultTitle;
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
};

// The keyboard in one top-level window: its focused control, whether the focus ring shows
// (the keyboard was used there since the last mouse press), whether the ring is to be drawn
// even where nothing changed, and the control a held key pressed, with that key.
struct KeyboardFocus {
  std::weak_ptr<Window> top;
  std::weak_ptr<Window> control;
  bool cues = false;
  bool ringStale = false;
  std::weak_ptr<Window> pressed;
  int pressedKey = 0;
};

struct GuiContext::State {
  std::unique_ptr<Backend> backend;
  // The open top-level windows, oldest first. An open native window keeps its window
  // alive until it is destroyed (closed by the program or from outside).
  std::vector<WindowPtr> tops;
  std::deque<PendingInput> input;
  std::deque<PendingPaint> paints;
  // Windows the layer tracks, held weakly: a window that is gone is never routed to, and
  // one that is destroyed but still held elsewhere is passed over (isCreated).
  std::weak_ptr<Window> capture;
  // The window the left button went down on, while the button is held. Like the implicit
  // grab of X11 and SDL it keeps the pointer until the button comes up, so a control that
  // was pressed without holding the capture still sees the pointer leave and the release:
  // a press can never be left behind, to be completed later by a release nobody aimed.
  std::weak_ptr<Window> pressed;
  // The top-level window the pointer is over, as far as the input taken so far tells.
  std::weak_ptr<Window> pointerIn;
  std::weak_ptr<Object> focus;
  // Open boxes, newest last: while any is open, input goes only to the newest.
  std::vector<std::weak_ptr<Window>> modal;
  gui_detail::PaintObserver paintObserver;
  // While a window paints at once over what lies behind it: every drawing is kept inside
  // this region (device pixels).
  std::optional<DeviceRect> paintClip;
  BoxState boxes;
  // The scale the user zoomed every window to (Ctrl+Plus, Ctrl+Minus); none while the
  // windows follow the desktop's.
  std::optional<double> zoom;
  // The keyboard focus of each top-level window that has had one (focus.cpp).
  std::vector<KeyboardFocus> keyboard;
  // Assistive technologies' observer (access.h), and work handed to the loop's thread
  // with the descriptor that wakes the loop for it (app.h).
  std::function<void(Window&, AccessChange)> accessObserver;
  std::function<void()> loopWork;
  int loopWakeFd = -1;
};

namespace gui_detail {
// The current context's state.
inline GuiContext::State& state() { return GuiContext::current().state(); }
// The shared pointer of a window (null once it is gone or when it was never owned by one).
inline WindowPtr sharedOf(Window* w) {
  if (!w) return nullptr;
  return std::static_pointer_cast<Window>(w->weak_from_this().lock());
}
// A tracked window that still takes input: alive and created.
inline WindowPtr live(const std::weak_ptr<Window>& w) {
  WindowPtr p = w.lock();
  return p && p->isCreated() ? p : nullptr;
}
}  // namespace gui_detail

}  // namespace qv
