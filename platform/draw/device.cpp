/*
 * Maps window coordinates to back-buffer user space, reads a back buffer's scale and logical size,
 * makes new back buffers, and adds rectangles that cover whole device pixels to Cairo paths. The
 * scale rules come from snap.h: makeBackBuffer normalises the scale before sizing the surface, and
 * bufferRect turns device pixels back into logical ones with the scale bufferScale reads.
 */
#include "platform/draw/device.h"

#include "platform/draw/snap.h"

namespace qv {

double deviceX(const DeviceRect& r, double x) { return r.x + x + 0.5; }
// Worked: for r.y = 10 and r.h = 100, window y = 0 is the bottom row, device row 10 + 99 = 109,
// and its centre is 109.5.
double deviceY(const DeviceRect& r, double y) { return r.y + r.h - 1 - y + 0.5; }

double bufferScale(cairo_surface_t* surface) {
  if (!surface) return 1;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(surface, &sx, &sy);
  return sx == sy && sx >= kMinScale && sx <= kMaxScale ? sx : 1;
}

DeviceRect bufferRect(cairo_surface_t* surface) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return {};
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  if (w <= 0 || h <= 0) return {};
  return logicalPixelsOf(DeviceRect{0, 0, w, h}, bufferScale(surface));
}

cairo_surface_t* makeBackBuffer(int w, int h, double scale) {
  scale = normalScale(scale);
  const DeviceRect pixels = devicePixelsOf(DeviceRect{0, 0, w, h}, scale);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.w, pixels.h);
  cairo_surface_set_device_scale(s, scale, scale);
  return s;
}

void addPixelRect(cairo_t* cr, const DeviceRect& pixels, double scale) {
  // Cairo multiplies by the scale again: whole device pixels, to well within its precision.
  cairo_rectangle(cr, pixels.x / scale, pixels.y / scale, pixels.w / scale, pixels.h / scale);
}

void addDevicePixels(cairo_t* cr, const DeviceRect& logical, double scale) {
  addPixelRect(cr, devicePixelsOf(logical, scale), scale);
}

}  // namespace qv
