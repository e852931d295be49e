/*
 * Reads pixels from cairo image surfaces and from a window's back buffer, turning window
 * coordinates into surface rows and columns.
 */
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include "platform/draw/colours.h"
#include "platform/draw/snap.h"
#include "platform/gui/app.h"
#include "platform/gui/inspect.h"

namespace qv::test {

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "{" << c.r << ", " << c.g << ", " << c.b << "}";
}

double packed(Rgb c) { return packRgb(c.r, c.g, c.b); }

std::uint32_t argbAt(cairo_surface_t* s, int col, int row) {
  // Flushing first puts any pending drawing into the data that is read.
  cairo_surface_flush(s);
  if (col < 0 || row < 0 || col >= cairo_image_surface_get_width(s) ||
      row >= cairo_image_surface_get_height(s)) {
    ADD_FAILURE() << "pixel (" << col << ", " << row << ") lies outside the "
                  << cairo_image_surface_get_width(s) << " x " << cairo_image_surface_get_height(s)
                  << " surface";
    return 0;
  }
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Rows are addressed through the stride, which may exceed the width times four, and each pixel
  // is read as one native 32-bit word.
  return reinterpret_cast<const std::uint32_t*>(data +
                                                row * cairo_image_surface_get_stride(s))[col];
}

// Alpha is dropped; for example 0xFF102030 gives {16, 32, 48}.
Rgb rgbOf(std::uint32_t v) { return Rgb{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}; }

Rgb rgbAt(cairo_surface_t* s, int col, int row) { return rgbOf(argbAt(s, col, row)); }

std::vector<std::uint32_t> allPixels(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * stride);
    // Only w pixels per row are copied, so any padding at a row's end is left out.
    out.insert(out.end(), row, row + w);
  }
  return out;
}

Rgb windowPixel(Window& w, int x, int y) {
  cairo_surface_t* s = backBufferOf(w);
  if (!s) return {-1, -1, -1};
  double scale = 1, unused = 1;
  cairo_surface_get_device_scale(s, &scale, &unused);
  const DeviceRect r = deviceRectOf(w);
  // Rows are flipped because window y grows upward: with r.h 100, y 0 is the window's bottom row,
  // r.y + 99, converted to device pixels by deviceEdge at the surface's scale.
  return rgbAt(s, deviceEdge(r.x + x, scale), deviceEdge(r.y + r.h - 1 - y, scale));
}

}  // namespace qv::test
