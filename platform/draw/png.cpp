#include "platform/draw/png.h"

#include <cstring>
#include <memory>

#include "platform/draw/device.h"

namespace qv {

bool writePng(cairo_surface_t* surface, const DeviceRect& rect, const std::string& path) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_surface_flush(surface);
  DeviceRect r = intersect(rect, bufferRect(surface));
  if (r.empty()) return false;
  // The buffer's own pixels, row by row: painting it through Cairo would apply its device
  // scale and shrink a picture of scale 2 back to one pixel for each logical pixel.
  const int scale = bufferScale(surface);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> part(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.w * scale, r.h * scale),
      cairo_surface_destroy);
  if (cairo_surface_status(part.get()) != CAIRO_STATUS_SUCCESS) return false;
  const unsigned char* from = cairo_image_surface_get_data(surface);
  const int fromStride = cairo_image_surface_get_stride(surface);
  unsigned char* to = cairo_image_surface_get_data(part.get());
  const int toStride = cairo_image_surface_get_stride(part.get());
  for (int y = 0; y < r.h * scale; ++y)
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride,
                from + static_cast<std::ptrdiff_t>(r.y * scale + y) * fromStride +
                    static_cast<std::ptrdiff_t>(r.x * scale) * 4,
                static_cast<std::size_t>(r.w * scale) * 4);
  cairo_surface_mark_dirty(part.get());
  return cairo_surface_write_to_png(part.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace qv
