// Routing: where input goes, who holds the pointer (the capture, the window the left button
// went down on, the window the pointer is over), and the modal boxes that keep input from
// the windows behind them.
// Internal header, included only from: platform/gui/
#pragma once

#include "platform/gui/backend.h"
#include "platform/gui/inspect.h"
#include "platform/gui/queue_detail.h"
#include "platform/gui/window.h"

namespace qv::gui_detail {

// Raw input turned into an event for a window; false when it goes nowhere. No side
// effects.
bool routeRaw(const InputEvent& in, Event& out);
// What raw input tells of the pointer beyond its own event, noted when it leaves the queue;
// a user reaching for a window a box blocks brings the box to the front.
void noteRawInput(const InputEvent& in);
// What taking routed input changes: the pressed window and the focus.
void commitRouted(const InputEvent& in, const Event& out);
// Input for a window that a modal box keeps from its input is dropped.
bool blockedByModal(Window* top);

// Called by Window::Destroy: drops the capture (the native one too), the pressed and
// pointer windows and the focus the window held, and its place on the modal stack.
void forgetWindow(Window* w);
// The window pointer input at device pixel `at` of top-level window `top` goes to: the
// capture holder in that window, else the window the left button went down on there, else
// (with `hitTest`) the topmost, deepest window under the pixel. Null: nowhere.
WindowPtr pointerTarget(Window& top, DevicePixel at, bool hitTest);
Window* captureHolder();
void setCaptureHolder(Window* w);
// The backend changed: nothing holds the pointer any more (the capture, the pressed
// window).
void dropPointerHolders();
// Whether the pointer is over the top-level window `top` as far as the input taken from
// the queue so far tells (not the backend's newer knowledge, which may run ahead).
bool pointerOver(const Window* top);
// Modal boxes: while any is open, input goes only to the newest one.
void pushModal(Window* box);
void popModal(Window* box);
Window* currentModal();

}  // namespace qv::gui_detail
