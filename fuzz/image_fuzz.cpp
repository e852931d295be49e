// The image decoder on arbitrary bytes: it may refuse, but what it accepts must be a
// premultiplied picture within the pixel limit.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/common.h"
#include "platform/draw/bitmap_decoder.h"

extern "C" int QVFUZZ_ENTRY(const std::uint8_t* data, std::size_t size) {
  const qv::SurfacePtr image = qv::decodeImage(data, size);
  if (!image) return 0;
  cairo_surface_t* s = image.get();
  QVFUZZ_CHECK(cairo_surface_status(s) == CAIRO_STATUS_SUCCESS);
  QVFUZZ_CHECK(cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  QVFUZZ_CHECK(w > 0 && h > 0);
  QVFUZZ_CHECK(static_cast<std::int64_t>(w) * h <= qv::kMaxBitmapPixels);
  cairo_surface_flush(s);
  const unsigned char* pixels = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Premultiplied: no colour channel above its alpha.
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x], a = p >> 24;
      QVFUZZ_CHECK(((p >> 16) & 0xff) <= a && ((p >> 8) & 0xff) <= a && (p & 0xff) <= a);
    }
  }
  return 0;
}
