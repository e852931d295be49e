#include "platform/draw/snap.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A product that lies on a half in exact arithmetic may come out a hair below it in
// floating point (1.1 is no binary fraction): it still rounds up. Products of whole
// coordinates and 120ths lie on a half or at least 1/240 from one.
constexpr double kHalfTolerance = 1e-7;

// Far-off coordinates are clamped before they become ints; no window comes near.
constexpr double kFar = 1e9;

}  // namespace

int deviceEdge(double logical, double scale) {
  const double v = std::clamp(logical * scale, -kFar, kFar);
  return static_cast<int>(std::floor(v + 0.5 + kHalfTolerance));
}

int logicalPixelAt(int device, double scale) {
  // The first guess is right but for rounding; the pair itself decides.
  int x = static_cast<int>(std::floor((device + 0.5) / scale));
  while (deviceEdge(x, scale) > device) --x;
  while (deviceEdge(x + 1.0, scale) <= device) ++x;
  return x;
}

DeviceRect devicePixelsOf(const DeviceRect& logical, double scale) {
  if (logical.empty()) return {};
  const int x1 = deviceEdge(logical.x, scale), y1 = deviceEdge(logical.y, scale);
  const int x2 = deviceEdge(double(logical.x) + logical.w, scale);
  const int y2 = deviceEdge(double(logical.y) + logical.h, scale);
  return {x1, y1, x2 - x1, y2 - y1};
}

DeviceRect logicalPixelsOf(const DeviceRect& device, double scale) {
  if (device.empty()) return {};
  const int x1 = logicalPixelAt(device.x, scale), y1 = logicalPixelAt(device.y, scale);
  const int x2 = logicalPixelAt(device.x + device.w - 1, scale) + 1;
  const int y2 = logicalPixelAt(device.y + device.h - 1, scale) + 1;
  return {x1, y1, x2 - x1, y2 - y1};
}

double normalScale(double scale) {
  if (!std::isfinite(scale)) return 1;
  const double steps = std::round(std::clamp(scale, kMinScale, kMaxScale) * kScaleSteps);
  return steps / kScaleSteps;
}

bool wholeScale(double scale) { return scale == std::floor(scale); }

}  // namespace qv
