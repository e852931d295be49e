// The gallery's picture as the storms compare it: every pixel of the dialog's back buffer.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "bench/gallery_fixture.h"

namespace qv {

inline std::vector<std::uint32_t> pixels(qvbench::Gallery& g) {
  cairo_surface_t* s = g.state.oDlg->backBuffer();
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * stride);
    out.insert(out.end(), row, row + w);
  }
  return out;
}

}  // namespace qv
