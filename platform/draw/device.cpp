#include "platform/draw/device.h"

namespace qv {

double deviceX(const DeviceRect& r, double x) { return r.x + x + 0.5; }
double deviceY(const DeviceRect& r, double y) { return r.y + r.h - 1 - y + 0.5; }

int bufferScale(cairo_surface_t* surface) {
  if (!surface) return 1;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(surface, &sx, &sy);
  return sx == 2 && sy == 2 ? 2 : 1;
}

DeviceRect bufferRect(cairo_surface_t* surface) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return {};
  const int scale = bufferScale(surface);
  return {0, 0, cairo_image_surface_get_width(surface) / scale,
          cairo_image_surface_get_height(surface) / scale};
}

cairo_surface_t* makeBackBuffer(int w, int h, int scale) {
  scale = scale == 2 ? 2 : 1;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
  cairo_surface_set_device_scale(s, scale, scale);
  return s;
}

}  // namespace qv
