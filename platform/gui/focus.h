// Focus: the input focus among the top-level windows, and the keyboard focus inside a
// dialog.
//
// Tab and the Right and Down arrows move the keyboard focus forwards through the controls
// that answer the mouse (those whose accessInfo() is focusable), in creation order, wrapping
// round; Shift+Tab and the Left and Up arrows move it backwards. Space or Enter on the
// focused control run a click through the control's own methods: lbDown when the key goes
// down, lbUp when it comes up. A repeating key presses nothing again. The focus is marked
// by a dotted one-pixel ring just outside the control, drawn by the window layer once the
// keyboard has been used in that window and gone at the next mouse press.
#pragma once

#include <vector>

#include "platform/draw/geometry.h"
#include "platform/gui/window.h"
#include "platform/runtime/callstack.h"
#include "platform/runtime/value.h"

namespace qv {

// Gives the input focus to a top-level window; returns the previous holder (may be null).
ObjectPtr SETAPPFOCUS(const ObjectPtr& window, CallSite where = CallSite());
ObjectPtr focusedWindow();

// The controls the focus moves through in the top-level window `top`, in order.
std::vector<WindowPtr> focusOrder(Window& top);
// The focused control of the top-level window `top` (null: none).
WindowPtr keyboardFocus(Window& top);
// Moves the focus of the top-level window `top` to `control` (null: none).
void setKeyboardFocus(Window& top, const WindowPtr& control);
// Whether the focus ring shows in `top`.
bool focusCuesShown(Window& top);
// The rectangle the focus ring of `control` takes (the top-level back buffer's logical
// pixels, y down); empty when it shows nowhere.
DeviceRect focusRingRect(Window& control);
// A click on `w` through the event queue, as the mouse gives it: lbDown, then lbUp, at the
// window's centre.
void clickWindow(const WindowPtr& w);

}  // namespace qv
