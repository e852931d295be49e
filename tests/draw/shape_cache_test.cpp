// Lines, boxes and arcs written from their kept rasterisation are pixel for pixel what
// Cairo draws: the same random primitives on two canvases, the shortcut on for one and
// off for the other, compared after every primitive, windows cut off by the buffer's
// edge included; on back buffers of scale 1 and of scale 2, and of the fractional scales
// 1.25, 1.5 and 1.75, where both are moved to round halves of pixels up (snap.h).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/draw/gra.h"
#include "platform/draw/shape_cache.h"
#include "test_device.h"

namespace qv::test {
namespace {

int differing(TestDevice& a, TestDevice& b) {
  int n = 0;
  for (int y = 0; y < a.bufferHeight(); ++y)
    for (int x = 0; x < a.bufferWidth(); ++x) n += a.devicePixel(x, y) != b.devicePixel(x, y);
  return n;
}

class ShapeCache : public ::testing::TestWithParam<double> {};

TEST_P(ShapeCache, KeptShapesDrawWhatCairoDraws) {
  const double scale = GetParam();
  std::mt19937 rng(42);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Whole numbers, halves and arbitrary fractions: where a shape falls within a pixel.
  auto coord = [&](double lo, double hi) {
    const double v = uniform(lo, hi);
    switch (pick(3)) {
      case 0:
        return std::round(v);
      case 1:
        return std::round(v * 2) / 2;
      default:
        return v;
    }
  };
  const long writtenBefore = shapesWrittenDirectly();
  for (int round = 0; round < 40; ++round) {
    // A window 120 x 90 inside a larger buffer (margin 10), drawn on twice.
    Canvas cairoOnly(120, 90, 10, scale), cached(120, 90, 10, scale);
    for (int i = 0; i < 60; ++i) {
      const int kind = pick(4);
      const double colour = packRgb(pick(256), pick(256), pick(256));
      const double width = pick(4) ? 1 : 1 + pick(3);
      std::string what;
      for (Canvas* c : {&cairoOnly, &cached}) {
        setShapeCache(c == &cached);
        std::mt19937 same(static_cast<unsigned>(round * 1000 + i));
        std::swap(rng, same);
        c->ps->setColor(Value(colour));
        c->ps->setAttrLine(Value::array({Value(), width}));
        c->ps->setAttrArea(Value::array({colour}));
        if (kind == 0) {  // a line along an axis, sometimes a single point
          const double x = coord(-20, 140), y = coord(-20, 110), len = coord(0, 60);
          const bool across = pick(2);
          GRALINE(c->psv, Point{x, y}, across ? Point{x + len, y} : Point{x, y + len});
          what = "line";
        } else if (kind == 1) {  // an arc
          const Point centre{coord(-10, 130), coord(-10, 100)};
          GRAARC(c->psv, centre, coord(0, 30), Value(), coord(-360, 360), coord(-400, 400));
          what = "arc";
        } else {  // a box, square or rounded, outlined and/or filled
          const Point a{coord(-10, 130), coord(-10, 100)}, b{coord(-10, 130), coord(-10, 100)};
          const double r = kind == 2 ? 0 : coord(0, 15);
          GRABOX(c->psv, a, b, 1 + pick(3), r, pick(2) ? r : coord(0, 15));
          what = "box";
        }
        std::swap(rng, same);
      }
      ASSERT_EQ(differing(*cairoOnly.device, *cached.device), 0)
          << "round " << round << ", primitive " << i << " (" << what << ")";
    }
  }
  setShapeCache(true);
  // The comparison means something only if most shapes took the shortcut.
  EXPECT_GT(shapesWrittenDirectly() - writtenBefore, 40 * 60 / 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, ShapeCache, ::testing::Values(1, 2, 1.25, 1.5, 1.75),
                         [](const ::testing::TestParamInfo<double>& i) {
                           const int hundredths = static_cast<int>(i.param * 100);
                           std::string name = "Scale" + std::to_string(hundredths / 100);
                           if (hundredths % 100) name += "_" + std::to_string(hundredths % 100);
                           return name;
                         });

}  // namespace
}  // namespace qv::test
