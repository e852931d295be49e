// The window layer's state, held by the current GuiContext: the context's own (the backend
// and the top-level windows) and one slice for each module that keeps anything, defined by
// that module and unknown to the others. Not part of the platform's API.
// Internal header, included only from: platform/gui/
//
// The modules of the window layer, lowest first. A file includes headers of its own module
// and of the modules listed before it, never of one listed after it, and every file of the
// folder is listed (scripts/layers.py checks both, run by scripts/lint.sh).
//
// layers:
//   types: keys.h backend.h window.h
//   context: context.h state.h context.cpp
//   geometry: window_node.h window_geometry.cpp inspect.h inspect.cpp
//   present: present.h present.cpp
//   access: access.h access.cpp
//   queue: queue.h queue_detail.h queue.cpp
//   focus: focus.h focus_detail.h focus.cpp
//   routing: routing.h routing.cpp
//   scale: scale.h scale.cpp
//   toplevel: toplevel.h toplevel_detail.h toplevel.cpp
//   repaint: repaint.h repaint_detail.h repaint.cpp window_device.h window_device.cpp
//   window: window.cpp
//   events: app.h events.h events.cpp
//   dialog_loop: dialog_loop.h dialog_loop.cpp
//   boxes: boxes.h box_window.h box_window.cpp boxes.cpp
//
// types: the key codes, what a backend does and the window tree's public types, which every
// module speaks; the methods of Window are the layer's API and stand on the modules listed
// before theirs (window.cpp). context: the GuiContext and its state. geometry: a window's record
// (WindowNode), where it lies, what it hits. present: the top-level back buffers, their
// changed rectangles, and showing them through the backend; the focus ring is drawn just
// before (an overlay focus.cpp sets). access: what screen readers are told. queue: posting
// events and repaints, waiting for input. focus: the keyboard focus in a dialog, its ring,
// and the input focus among top-level windows. routing: where input goes, capture and the
// modal stack. scale: the scale windows open at, desktop changes and zoom. toplevel: native
// windows and the backend they go through. repaint: what a paint event draws, its shortcuts
// and the device presentation spaces draw through. events: taking events from the queue
// (app.h, which also gathers the public headers a program needs). The dialog loop and the
// message boxes stand on all of it.
//
// A header named X_detail.h is the part of module X that only the window layer may use; X.h
// is the part programs and backends use.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/context.h"
#include "platform/gui/window.h"

namespace qv {

namespace gui_detail {

// A module's own part of a context: made at the module's first use in that context and
// ended with it. Each module defines its slice as a type of its own with the slot it takes.
struct ContextSlice {
  virtual ~ContextSlice() = default;
};
enum class Slot { Inspect, Present, Access, Queue, Focus, Routing, Scale, Repaint, Boxes, Count };

}  // namespace gui_detail

struct GuiContext::State {
  std::unique_ptr<Backend> backend;
  // The open top-level windows, oldest first. An open native window keeps its window
  // alive until it is destroyed (closed by the program or from outside).
  std::vector<WindowPtr> tops;
  std::array<std::unique_ptr<gui_detail::ContextSlice>,
             static_cast<std::size_t>(gui_detail::Slot::Count)>
      slices;
};

namespace gui_detail {

// The current context's state.
inline GuiContext::State& state() { return GuiContext::current().state(); }

// The current context's slice of a module: T is the module's slice type, T::kSlot its slot.
template <class T>
T& slice() {
  std::unique_ptr<ContextSlice>& held = state().slices[static_cast<std::size_t>(T::kSlot)];
  if (!held) held = std::make_unique<T>();
  return static_cast<T&>(*held);
}
// The same, or null when there is no current context or the slice was never made: for
// paths that must make neither (teardown, telling observers).
template <class T>
T* sliceIfAny() {
  GuiContext* ctx = GuiContext::currentIfAny();
  if (!ctx) return nullptr;
  return static_cast<T*>(ctx->state().slices[static_cast<std::size_t>(T::kSlot)].get());
}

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
// The live top-level window `w` is, or null (context.cpp).
WindowPtr findTopLevel(const Window* w);

}  // namespace gui_detail

}  // namespace qv
