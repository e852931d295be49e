// Reading pixels back from what the platform drew: image surfaces (back buffers, PNG files
// read back, test devices) and windows in their own coordinates.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace qv {
class Window;
}

namespace qv::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);
// The colour as the platform packs RGB colours.
double packed(Rgb c);

// A pixel of an image surface as 0xAARRGGBB: column and row from its top-left corner, in
// the surface's own pixels. Outside the surface: a test failure and 0.
std::uint32_t argbAt(cairo_surface_t* s, int col, int row);
Rgb rgbAt(cairo_surface_t* s, int col, int row);
Rgb rgbOf(std::uint32_t argb);

// Every pixel of an image surface, row by row, as 0xAARRGGBB.
std::vector<std::uint32_t> allPixels(cairo_surface_t* s);

// Pixel (x, y) of window `w` in its own coordinates (y up from its lower-left corner),
// read from its top-level window's back buffer. Above scale 1 it is the first of the
// device pixels that logical pixel covers (its upper-left one, platform/draw/snap.h).
// {-1, -1, -1} when the window has no back buffer.
Rgb windowPixel(Window& w, int x, int y);

}  // namespace qv::test
