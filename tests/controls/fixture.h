// The control tests' fixture: the test support's headless dialog with its drawing area,
// plus what only these tests ask of the back buffer and a folder for picture files.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/rgb.h"
#include "platform/draw/geometry.h"
#include "platform/draw/presspace.h"
#include "tests/support/headless_dialog.h"
#include "tests/support/temp_dir.h"

namespace qv::test {

class ControlsTest : public HeadlessDialogTest {
 protected:
  // A pixel of the dialog's back buffer as it holds them: column and row from its top-left
  // corner, about scale x as many as the dialog's logical pixels (snap.h).
  Rgb bufferPixel(int col, int row) { return rgbAt(dlg->backBuffer(), col, row); }

  // The pixels of window `w` that have colour `c`, as {x, y} in its coordinates.
  std::vector<Point> pixelsOf(Window& w, Rgb c) {
    std::vector<Point> out;
    const Size s = w.CurrentSize();
    for (int y = 0; y < int(s.h); ++y)
      for (int x = 0; x < int(s.w); ++x)
        if (pixel(w, x, y) == c) out.push_back(Point{double(x), double(y)});
    return out;
  }

  static Point centroid(const std::vector<Point>& pts) {
    Point c;
    for (const Point& p : pts) {
      c.x += p.x;
      c.y += p.y;
    }
    if (!pts.empty()) {
      c.x /= double(pts.size());
      c.y /= double(pts.size());
    }
    return c;
  }

  static Value at(double x, double y) { return Value::array({x, y}); }

  // A 200 x 100 PNG file in `files` whose pixels tell where they came from: red = column,
  // green = row from the top, blue 50.
  std::filesystem::path writePattern() {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
    auto* data = cairo_image_surface_get_data(img);
    for (int row = 0; row < 100; ++row) {
      auto* p = reinterpret_cast<std::uint32_t*>(data + row * cairo_image_surface_get_stride(img));
      for (int col = 0; col < 200; ++col)
        p[col] = 0xff000000u | (std::uint32_t(col) << 16) | (std::uint32_t(row) << 8) | 50u;
    }
    cairo_surface_mark_dirty(img);
    const std::filesystem::path file = files / "pattern.png";
    EXPECT_EQ(cairo_surface_write_to_png(img, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(img);
    return file;
  }

  TempDir files{"qv-controls"};
};

// The trace lines of `ps` that begin with `prefix`.
inline std::vector<std::string> linesStarting(const std::vector<std::string>& trace,
                                              const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : trace)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace qv::test
