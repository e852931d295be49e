// The controls on a screen of double density: every coordinate stays logical, the back
// buffer holds 2 x 2 pixels for each logical pixel, and what the controls draw is drawn at
// that resolution. Bevel rings are two buffer pixels wide, a picture copied one to one
// takes 2 x 2 pixels for each of its own, and a turned caption is drawn afresh in place.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "controls/GraphicButton.h"
#include "controls/ShadowButton.h"
#include "controls/ShadowText.h"
#include "fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const Rgb kDark{125, 125, 125}, kLight{189, 189, 189}, kBody{10, 120, 200};

class ScaleTest : public ControlsTest {
 protected:
  ScaleTest() { scale = 2; }

  // The four buffer pixels of window pixel (x, y) all have colour `c`.
  ::testing::AssertionResult blockIs(Window& w, int x, int y, Rgb c) {
    const DeviceRect r = deviceRectOf(w);
    const int col = 2 * (r.x + x), row = 2 * (r.y + r.h - 1 - y);
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        if (bufferPixel(col + dx, row + dy) != c)
          return ::testing::AssertionFailure()
                 << "buffer pixel (" << col + dx << ", " << row + dy << ") of window pixel (" << x
                 << ", " << y << ") is " << bufferPixel(col + dx, row + dy) << ", expected " << c;
    return ::testing::AssertionSuccess();
  }

  // How much of a red caption ({200, 0, 0}) and of its grey shadow ({204, 204, 204}) on
  // white a window shows, in buffer pixels covered, and where their centres lie (buffer
  // columns and rows, pixel centres at +0.5). Red over white or grey lowers green by 200
  // times its coverage below red; the shadow's grey lowers blue by 51 where no red is.
  struct Ink {
    double caption = 0, shadow = 0;
    Point captionAt, shadowAt;
  };
  Ink inkOf(Window& w) {
    const DeviceRect r = deviceRectOf(w);
    Ink ink;
    for (int row = scale * r.y; row < scale * (r.y + r.h); ++row)
      for (int col = scale * r.x; col < scale * (r.x + r.w); ++col) {
        const Rgb p = bufferPixel(col, row);
        const double red = (p.r - p.g) / 200.0, grey = p.r == p.g ? (255 - p.b) / 51.0 : 0;
        ink.caption += red, ink.captionAt.x += red * (col + 0.5),
            ink.captionAt.y += red * (row + 0.5);
        ink.shadow += grey, ink.shadowAt.x += grey * (col + 0.5),
            ink.shadowAt.y += grey * (row + 0.5);
      }
    ink.captionAt = Point{ink.captionAt.x / ink.caption, ink.captionAt.y / ink.caption};
    ink.shadowAt = Point{ink.shadowAt.x / ink.shadow, ink.shadowAt.y / ink.shadow};
    return ink;
  }
};

TEST_F(ScaleTest, TheBackBufferHoldsTwiceThePixelsAndTheGeometryStaysLogical) {
  cairo_surface_t* s = dlg->backBuffer();
  EXPECT_EQ(cairo_image_surface_get_width(s), 800);
  EXPECT_EQ(cairo_image_surface_get_height(s), 600);
  EXPECT_EQ(dlg->CurrentSize(), (Size{400, 300}));
  EXPECT_EQ(deviceRectOf(*da), (DeviceRect{0, 0, 400, 300}));
  ASSERT_NE(headless->info(*dlg), nullptr);
  EXPECT_EQ(headless->info(*dlg)->screenRect.w, 400) << "the backend is told logical sizes";
}

TEST_F(ScaleTest, ShadowButtonBevelRingsAreTwoBufferPixelsWideOnEachEdge) {
  const int w = 100, h = 40;
  for (const char* model : {"PLAIN", "FANCY"}) {
    SCOPED_TRACE(model);
    auto b = New<ShadowButton>(da, nullptr, at(20, 20), Value::array({w, h}));
    b->Model = model;
    b->ColorBG = b->HoverColorBG = b->ActivateColorBG = packed(kBody);
    b->Create();
    dispatchPending();
    struct Case {
      const char* state;
      std::function<void()> enter;
      Rgb hue1, hue2;  // left and top, right and bottom
    };
    const Case cases[] = {
        {"normal", [] {}, kDark, kLight},
        {"hover", [&] { b->Motion(at(50, 20)); }, kLight, kDark},
        {"pressed", [&] { b->lbDown(at(50, 20)); }, kDark, kLight},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.state);
      c.enter();
      dispatchPending();
      // Across the middle of each side: the bevel, then the body's outline in the body colour.
      EXPECT_TRUE(blockIs(*b, 0, h / 2, c.hue1)) << "left";
      EXPECT_TRUE(blockIs(*b, 1, h / 2, kBody));
      EXPECT_TRUE(blockIs(*b, w / 2, h - 1, c.hue1)) << "top";
      // (a FANCY button's rows of shading reach up to here in the hover look)
      if (std::string(model) == "PLAIN" || !b->IsShadow) {
        EXPECT_TRUE(blockIs(*b, w / 2, h - 2, kBody));
      }
      EXPECT_TRUE(blockIs(*b, w - 1, h / 2, c.hue2)) << "right";
      EXPECT_TRUE(blockIs(*b, w - 2, h / 2, kBody));
      EXPECT_TRUE(blockIs(*b, w / 2, 0, c.hue2)) << "bottom, outer ring";
      EXPECT_TRUE(blockIs(*b, w / 2, 1, c.hue2)) << "bottom, inner ring";
      EXPECT_TRUE(blockIs(*b, w / 2, 2, kBody));
    }
    b->lbUp(at(500, 500));
    b->Destroy();
    dispatchPending();
  }
}

TEST_F(ScaleTest, GraphicButtonPictureAreaBecomes392By192BufferPixels) {
  // Each picture pixel tells where it came from: red = column, green = row from the top.
  const fs::path file = writePattern();

  auto g = New<GraphicButton>(da, nullptr, at(20, 20), Value::array({200, 100}));
  g->SetGraphic(file.string());
  g->Create();
  dispatchPending();

  // The picture's pixels (blue 50) fill exactly the 392 x 192 buffer pixels of window
  // pixels {2, 2} to {198, 98}, each picture pixel a block of 2 x 2.
  const DeviceRect r = deviceRectOf(*g);
  const int left = 2 * (r.x + 2), top = 2 * (r.y + r.h - 98);
  int pictureShown = 0;
  for (int row = 2 * r.y; row < 2 * (r.y + r.h); ++row)
    for (int col = 2 * r.x; col < 2 * (r.x + r.w); ++col) {
      const Rgb p = bufferPixel(col, row);
      const bool inside = col >= left && col < left + 392 && row >= top && row < top + 192;
      if (p.b != 50) {
        ASSERT_FALSE(inside) << "buffer pixel " << col << "," << row
                             << " inside the picture area is " << p;
        continue;
      }
      ASSERT_TRUE(inside) << "picture pixel outside the area at " << col << "," << row;
      ASSERT_EQ(p, (Rgb{(col - left) / 2, (row - top) / 2 + 4, 50})) << col << "," << row;
      ++pictureShown;
    }
  EXPECT_EQ(pictureShown, 392 * 192);
  EXPECT_TRUE(blockIs(*g, 0, 50, kDark)) << "the bevel around it";
  EXPECT_TRUE(blockIs(*g, 199, 50, kLight));
}

TEST_F(ScaleTest, ATurnedCaptionIsDrawnAfreshInPlaceOfItsLogicalPicture) {
  auto t = New<ShadowText>(da, nullptr, at(40, 30));
  t->Caption = "Turned Wg";
  t->Angle = 60;
  t->AutoSize = true;
  t->TextColor = rgbColour(200, 0, 0);
  t->ShadowDepth = 12;  // deep: the caption hides little of its shadow
  t->Create();
  t->setFontCompoundName("16.Arial");
  t->InvalidateRect();
  dispatchPending();
  const Size sizeAt2 = t->CurrentSize();
  const Ink fine = inkOf(*t);
  // Glyph edges fall anywhere within a logical pixel: many of its 2 x 2 blocks are mixed.
  // An enlarged logical picture would have none.
  int mixedBlocks = 0;
  const DeviceRect r = deviceRectOf(*t);
  for (int row = r.y; row < r.y + r.h; ++row)
    for (int col = r.x; col < r.x + r.w; ++col) {
      const Rgb a = bufferPixel(2 * col, 2 * row);
      mixedBlocks +=
          !(bufferPixel(2 * col + 1, 2 * row) == a && bufferPixel(2 * col, 2 * row + 1) == a &&
            bufferPixel(2 * col + 1, 2 * row + 1) == a);
    }
  EXPECT_GT(mixedBlocks, 100);

  // The same window on a backend of scale 1: the buffer is made again and repainted.
  auto owned = std::make_unique<HeadlessBackend>(Size{1280, 1024}, 1);
  headless = owned.get();
  setBackend(std::move(owned));
  scale = 1;
  dispatchPending();
  ASSERT_EQ(cairo_image_surface_get_width(dlg->backBuffer()), 400);
  EXPECT_EQ(t->CurrentSize(), sizeAt2) << "the caption's size does not depend on the scale";
  const Ink coarse = inkOf(*t);
  ASSERT_GT(coarse.caption, 100);
  ASSERT_GT(coarse.shadow, 100);

  // In place: caption and shadow are centred where the logical picture has them, in
  // buffer pixels (the centre of logical pixel x is buffer position 2x + 1). Cairo puts
  // each glyph on a whole pixel of its surface, half a logical pixel apart at most.
  for (auto [at2, at1] :
       {std::pair{fine.captionAt, coarse.captionAt}, std::pair{fine.shadowAt, coarse.shadowAt}}) {
    EXPECT_NEAR(at2.x, 2 * at1.x + 1, 1.5);
    EXPECT_NEAR(at2.y, 2 * at1.y + 1, 1.5);
  }
  // At twice the size: four times the ink.
  EXPECT_NEAR(fine.caption / coarse.caption, 4.0, 0.4);
  EXPECT_NEAR(fine.shadow / coarse.shadow, 4.0, 0.4);
}

}  // namespace
}  // namespace qv::test
