// The scale of the top-level windows: what they open at, the desktop's changes, and the
// user's zoom (Ctrl+Plus, Ctrl+Minus, Ctrl+0), which steps every window of the program.
// Internal header, included only from: platform/gui/
#pragma once

#include "platform/gui/window.h"

namespace qv::gui_detail {

// The scale a top-level window opens at: the program's zoom when the user zoomed, else
// the backend's (the desktop's).
double openingScale();
// Makes the back buffer of the top-level window `top` afresh at `scale` (normalScale'd),
// its logical size kept, tells the backend (resizeWindow) and screen readers (the extents
// changed), and queues a whole repaint. Nothing when the scale is the window's already.
void rescaleTopLevel(Window& top, double scale);
// The window system's scale for a top-level window changed (InputEvent::Kind::Scale), or
// the user asked to zoom (InputEvent::Kind::Zoom) in it.
void desktopScaleChanged(Window& top, double scale);
void zoom(Window& top, int step);

}  // namespace qv::gui_detail
