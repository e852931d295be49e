// The whole gallery on a screen of double density against the gallery at scale 1. Where
// the picture is flat (the background, bevels, rows of shading, boxes, the pictures of the
// graphic buttons copied one to one) each logical pixel is a block of 2 x 2 of the same
// colour as at scale 1. Where text is, it is drawn afresh at the finer resolution, not
// enlarged. The rounded corners of the "Color" button are drawn afresh too and are left out.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/gallery_fixture.h"
#include "tests/support/pixels.h"

namespace qv {
namespace {

using qvbench::Gallery;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

Picture pictureOf(Gallery& g) {
  cairo_surface_t* s = g.state.oDlg->backBuffer();
  Picture p;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  p.px = test::allPixels(s);
  return p;
}

TEST(GalleryScale, FlatRegionsAreTheLogicalPictureEnlargedAndTextIsDrawnAfresh) {
  Picture one, bare, two;
  struct Captioned {
    std::string caption;
    DeviceRect rect;
  };
  std::vector<Captioned> captioned;
  DeviceRect button;
  {
    Gallery g(QV_SAMPLE_DIR, 1);
    one = pictureOf(g);
    for (auto& w : g.oDa->ChildList())
      if (auto t = std::dynamic_pointer_cast<ShadowText>(w)) {
        captioned.push_back({t->Caption, deviceRectOf(*t)});
        if (t->IsDerivedFrom("ShadowButton")) button = deviceRectOf(*t);
      }
    // Where the text is: what changes when every caption is emptied.
    for (auto& w : g.oDa->ChildList())
      if (auto t = std::dynamic_pointer_cast<ShadowText>(w)) t->Caption = "";
    g.oDa->InvalidateRect();
    g.settle();
    bare = pictureOf(g);
  }
  {
    Gallery g(QV_SAMPLE_DIR, 2);
    two = pictureOf(g);
  }
  ASSERT_EQ(one.width, 800);
  ASSERT_EQ(two.width, 1600);
  ASSERT_EQ(two.height, 1200);
  ASSERT_EQ(captioned.size(), 9u);
  ASSERT_FALSE(button.empty());

  // Text pixels, grown by one for the edges of their antialiasing.
  std::vector<char> text(one.px.size(), 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (one.at(x, y) != bare.at(x, y))
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < 800 && y + dy >= 0 && y + dy < 600)
              text[(y + dy) * 800 + x + dx] = 1;
  auto inCorner = [&](int x, int y) {  // the button's rounded corners, radius 4 and its rings
    const int fromLeft = x - button.x, fromTop = y - button.y;
    const bool nearX = fromLeft >= 0 && fromLeft < 7
                           ? true
                           : x < button.x + button.w && x >= button.x + button.w - 7;
    const bool nearY = fromTop >= 0 && fromTop < 7
                           ? true
                           : y < button.y + button.h && y >= button.y + button.h - 7;
    return nearX && nearY;
  };
  auto enlarged = [&](int x, int y) {
    const std::uint32_t c = one.at(x, y);
    return two.at(2 * x, 2 * y) == c && two.at(2 * x + 1, 2 * y) == c &&
           two.at(2 * x, 2 * y + 1) == c && two.at(2 * x + 1, 2 * y + 1) == c;
  };

  int flat = 0, flatDiffering = 0;
  std::string firstDiffering;
  std::vector<int> textPixels(captioned.size(), 0), textDrawnAfresh(captioned.size(), 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      if (text[y * 800 + x]) {
        for (std::size_t i = 0; i < captioned.size(); ++i) {
          const DeviceRect& r = captioned[i].rect;
          if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) continue;
          ++textPixels[i];
          textDrawnAfresh[i] += !enlarged(x, y);
        }
        continue;
      }
      if (inCorner(x, y)) continue;
      ++flat;
      if (!enlarged(x, y) && !flatDiffering++)
        firstDiffering = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_GT(flat, 400000);
  EXPECT_EQ(flatDiffering, 0)
      << "flat logical pixels that are not their scale-1 colour enlarged, the first at "
      << firstDiffering;
  for (std::size_t i = 0; i < captioned.size(); ++i) {
    SCOPED_TRACE(captioned[i].caption);
    EXPECT_GT(textPixels[i], 50);
    EXPECT_GT(textDrawnAfresh[i], textPixels[i] / 4)
        << "text drawn at the finer resolution differs from the coarse";
  }
}

}  // namespace
}  // namespace qv
