// What assistive technologies (screen readers) are told of the windows: where each lies,
// whether it shows, and what changed. The window's own side of it is Window::accessInfo
// (window.h); the keyboard focus they are told of is focus.h's.
#pragma once

#include <functional>

#include "platform/draw/geometry.h"
#include "platform/gui/inspect.h"
#include "platform/gui/window.h"

namespace qv {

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
