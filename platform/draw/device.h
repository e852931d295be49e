// A drawing device: the region of a top-level window's back buffer that one window owns.
// Windows (platform/gui) implement it; presentation spaces draw through it.
//
// Every coordinate here is a logical pixel. A back buffer of scale s holds about s x s
// device pixels for each of them (exactly as platform/draw/snap.h says), and Cairo's device
// scale on the buffer maps logical to device pixels, so everything drawn through Cairo and
// Pango is drawn at the buffer's own resolution. Only code that touches the buffer's memory
// sees its pixels (bufferScale).
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/draw/geometry.h"
#include "platform/runtime/value.h"

namespace qv {

class Device : public Object {
  QV_CLASS(Device, Object)
 public:
  // The back buffer (an ARGB32 image surface) or null while the window is not created or
  // already destroyed. Drawing on a device without a surface draws nothing.
  virtual cairo_surface_t* surface() = 0;
  // The window's region in the back buffer, logical pixels from its top-left corner.
  virtual DeviceRect deviceRect() = 0;
  // The part of deviceRect() that is visible (clipped by the ancestors); drawing is
  // clipped to it.
  virtual DeviceRect clipRect() = 0;
  // Tells the window layer that this part of the back buffer changed and must be presented.
  virtual void markDirty(const DeviceRect& r) = 0;
  // The packed RGB colour that shows behind this window: its own background, or the
  // nearest ancestor's where it has none (code -255). Colour codes resolve against it.
  virtual double backdrop() = 0;
};
using DevicePtr = std::shared_ptr<Device>;

// Pixel (x, y) of a window of height H is device row top + H - 1 - y. These map window
// coordinates to Cairo user space on the back buffer, through pixel centres.
double deviceX(const DeviceRect& r, double x);  // r.x + x + 0.5
double deviceY(const DeviceRect& r, double y);  // r.y + r.h - 1 - y + 0.5

// The device pixels a back buffer holds for each logical pixel, along each axis: its Cairo
// device scale (from 1 to 4; 1 for a surface without one, or null).
double bufferScale(cairo_surface_t* surface);
// The whole of an image surface in logical pixels: the logical pixels its device pixels
// belong to.
DeviceRect bufferRect(cairo_surface_t* surface);
// A new back buffer of w x h logical pixels at `scale` (an ARGB32 image surface holding
// deviceEdge(w) by deviceEdge(h) pixels, its device scale set; the scale normalScale'd).
cairo_surface_t* makeBackBuffer(int w, int h, double scale);

// Adds to the path of `cr` (its matrix the identity, on a buffer of `scale`) a rectangle
// that covers exactly the device pixels `pixels`, or exactly those of the logical pixels
// `logical`: its edges on whole device pixels, so that Cairo fills and clips it whole.
void addPixelRect(cairo_t* cr, const DeviceRect& pixels, double scale);
void addDevicePixels(cairo_t* cr, const DeviceRect& logical, double scale);

}  // namespace qv
