// The keyboard focus inside a dialog, and what assistive technologies are told.
//
// Tab and the Right and Down arrows move the focus forwards through the controls that
// answer the mouse (those whose accessInfo() is focusable), in creation order, wrapping
// round; Shift+Tab and the Left and Up arrows move it backwards. Space or Enter on the
// focused control run a click through the control's own methods: lbDown when the key goes
// down, lbUp when it comes up. A repeating key presses nothing again. The focus is marked
// by a dotted one-pixel ring just outside the control, drawn by the window layer once the
// keyboard has been used in that window and gone at the next mouse press.
#pragma once

#include <functional>
#include <vector>

#include "platform/gui/inspect.h"
#include "platform/gui/window.h"

namespace qv {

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

// Where a window lies and whether it shows, for assistive technologies: its rectangle
// in its top-level window's logical pixels (y down from the top-left corner), the
// top-level window it lies in (topLevelOf, inspect.h), and whether it shows now (made,
// visible, with its ancestors, in a top-level window that is shown).
DeviceRect accessRect(Window& w);
bool accessShowing(Window& w);

// What changed for assistive technologies.
enum class AccessChange {
  Name,      // accessInfo().name
  Pressed,   // accessInfo().pressed
  Focus,     // the window took the keyboard focus
  Children,  // a window was made or destroyed among its children
  Shown,     // a top-level window was shown or closed
  Extents,   // a top-level window's screen pixels changed (a new scale): every extent in it
};
using AccessObserver = std::function<void(Window&, AccessChange)>;
// The one observer (the accessibility bridge); empty: nobody listens.
void setAccessObserver(AccessObserver observer);
void accessChanged(Window& w, AccessChange what);

}  // namespace qv
