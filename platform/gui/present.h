// The back buffers of the top-level windows: made at a window's size and scale, what
// changed in them, and showing those changes through the backend.
// Internal header, included only from: platform/gui/
#pragma once

#include <functional>

#include "platform/draw/geometry.h"
#include "platform/gui/window.h"

namespace qv::gui_detail {

// Makes the back buffer of the top-level window `w` afresh at its size and scale, nothing
// changed in it yet; returns its whole-pixel width and height.
Size remakeBackBuffer(Window& w);
// Records changed back-buffer pixels of a top-level window.
void markDirty(Window& top, const DeviceRect& r);
// Shows every changed rectangle of every top-level window through the backend.
void presentAll();
// What a module above draws over a top-level window's back buffer just before its changes
// are shown (the focus ring, focus.cpp); empty: nothing. One for the current context.
void setPresentOverlay(std::function<void(Window& top)> overlay);

}  // namespace qv::gui_detail
