// The one rule between logical and device pixels (platform/draw/snap.h): at every scale a
// desktop or the command line can give (each 120th from 1 to 4), a logical pixel's span
// starts where its left neighbour's ends, is at least one device pixel and at most one more
// than the scale, and every device pixel maps back to the logical pixel whose span holds
// it; at 1 and 2 a logical pixel is exactly 1 x 1 or 2 x 2 device pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/draw/snap.h"

namespace qv {
namespace {

// round(x * n / 120) with halves up, in whole numbers: what deviceEdge must answer.
int exactEdge(int x, int n) {
  const long long t = static_cast<long long>(x) * n + 60;
  return static_cast<int>(t >= 0 ? t / 120 : -((-t + 119) / 120));
}

TEST(Snap, SpansMeetWithoutGapOrOverlapAtEveryScale) {
  std::string first;  // the first fault, if any: one line instead of a million
  for (int n = kScaleSteps; n <= 4 * kScaleSteps && first.empty(); ++n) {
    const double scale = normalScale(double(n) / kScaleSteps);
    for (int x = -40; x < 1700 && first.empty(); ++x) {
      const int from = deviceEdge(x, scale), to = deviceEdge(x + 1, scale);
      const std::string at = "scale " + std::to_string(n) + "/120, x " + std::to_string(x);
      if (from != exactEdge(x, n)) first = at + ": edge " + std::to_string(from);
      if (to - from < 1 || to - from > std::ceil(scale))
        first = at + ": width " + std::to_string(to - from);
      for (int p = from; p < to && first.empty(); ++p)
        if (logicalPixelAt(p, scale) != x) first = at + ": device pixel " + std::to_string(p);
    }
  }
  EXPECT_EQ(first, "");
}

TEST(Snap, WholeScalesKeepTheirSquares) {
  // Screen positions, left of and above a window too, to the logical pixel they lie in.
  const int cases[][3] = {{0, 2, 0},   {1, 2, 0},   {2, 2, 1},   {1599, 2, 799}, {-1, 2, -1},
                          {-2, 2, -1}, {-3, 2, -2}, {-5, 1, -5}, {7, 1, 7}};
  for (const auto& c : cases) EXPECT_EQ(logicalPixelAt(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
  for (int x = -10; x < 10; ++x) {
    EXPECT_EQ(deviceEdge(x, 1), x);
    EXPECT_EQ(deviceEdge(x, 2), 2 * x);
  }
  EXPECT_TRUE(wholeScale(1) && wholeScale(2) && wholeScale(3));
  EXPECT_FALSE(wholeScale(1.25) || wholeScale(2.5));
}

TEST(Snap, RectanglesAndTheirPixels) {
  // At 1.25 the pixels 0..3 take 1, 2, 1, 1 device pixels: [0, 1), [1, 3), [3, 4), [4, 5).
  EXPECT_EQ(devicePixelsOf(DeviceRect{1, 0, 3, 4}, 1.25), (DeviceRect{1, 0, 4, 5}));
  EXPECT_EQ(devicePixelsOf(DeviceRect{0, 0, 800, 600}, 1.75), (DeviceRect{0, 0, 1400, 1050}));
  EXPECT_EQ(devicePixelsOf(DeviceRect{3, 3, 0, 5}, 1.5), DeviceRect{});
  EXPECT_EQ(logicalPixelsOf(DeviceRect{1, 2, 2, 1}, 1.25), (DeviceRect{1, 1, 1, 1}));
  EXPECT_EQ(logicalPixelsOf(DeviceRect{0, 0, 1000, 750}, 1.25), (DeviceRect{0, 0, 800, 600}));
}

TEST(Snap, ScalesAreKeptIn120thsFrom1To4) {
  const double cases[][2] = {{1.25, 1.25}, {1.3, 1.3}, {4.0 / 3, 160.0 / 120},
                             {1.004, 1},   {0.5, 1},   {0, 1},
                             {5, 4},       {2.5, 2.5}, {-3, 1}};
  for (const auto& c : cases) EXPECT_EQ(normalScale(c[0]), c[1]) << c[0];
  EXPECT_EQ(normalScale(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(normalScale(std::numeric_limits<double>::infinity()), 1);
}

}  // namespace
}  // namespace qv
