// Native windows behind the top-level windows, as the window layer drives them: opened,
// resized and closed through the backend, and what the window system reports of them.
// Internal header, included only from: platform/gui/
#pragma once

#include <string>

#include "platform/draw/geometry.h"
#include "platform/gui/backend.h"
#include "platform/gui/window.h"

namespace qv::gui_detail {

// Makes `w` a created, registered top-level window of `size` with a native window titled
// `title`, its frame's lower-left corner at `screenPos` (y up from the work area's
// lower-left corner), shown or hidden. A window that cannot be opened raises a runtime
// error; false when the callback took the default (the window then has a back buffer but
// nothing shows it). Dialogs and boxes are both made here.
bool makeTopLevel(Window& w, const std::string& title, Point screenPos, Size size, bool shown);
// Remakes the back buffer of a top-level window at its new size and resizes the native one.
void resizeNative(Window& w);
void closeNative(Window& w);
// What raw input tells of a top-level window itself, noted when it leaves the queue: the
// window system moved it, destroyed it (another client did), changed its scale, or the
// user asked to zoom (InputEvent::Kind::Moved, Gone, Scale, Zoom).
void noteWindowSystem(const InputEvent& in);

}  // namespace qv::gui_detail
