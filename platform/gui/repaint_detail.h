// Repainting as the window layer drives it: what a queued paint event draws, and the clip
// of a window painting at once over what lies behind it.
// Internal header, included only from: platform/gui/
#pragma once

#include <optional>

#include "platform/draw/geometry.h"
#include "platform/gui/window.h"

namespace qv::gui_detail {

// The repaint a queued paint event asks for: the window drawn afresh, its background, its
// Paint, then its children. `part` (device pixels) cuts the repaint of a plain static to
// its background there and, whole, every child the part touches; windows that draw
// themselves repaint whole. A window without a background (-255) shows its parent
// through: its repaint is its parent's repaint of the window's region.
void repaint(Window& w, std::optional<DeviceRect> part);
// While a window paints at once over what lies behind it (Window::PaintAtOnce): every
// drawing is kept inside this region (device pixels). None at any other time.
std::optional<DeviceRect> paintClip();

}  // namespace qv::gui_detail
