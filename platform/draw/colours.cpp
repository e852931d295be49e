#include "platform/draw/colours.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Channels of a packed colour, each clamped to 0..255, without masking: the same split
// the colour helpers make, so that a drawn colour is the one the caller computed.
Rgba unpack(double value) {
  const RgbChannels c = unpackRgb(value);
  auto unit = [](double v) { return std::clamp(v, 0.0, 255.0) / 255.0; };
  return {unit(c.r), unit(c.g), unit(c.b), 1};
}

// Relative luminance and contrast ratio as the usual accessibility rules define them.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const Rgba& c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double contrast(const Rgba& a, const Rgba& b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgba readable(const Rgba& dark, const Rgba& light, double backdrop) {
  // A backdrop that is itself a code (no colour of its own) reads as white paper.
  Rgba back =
      std::isfinite(backdrop) && isPackedRgb(backdrop) ? unpack(backdrop) : Rgba{1, 1, 1, 1};
  return contrast(dark, back) >= contrast(light, back) ? dark : light;
}

}  // namespace

Rgba resolveColour(double value, double backdrop) {
  if (!std::isfinite(value)) return {0, 0, 0, 1};
  if (isPackedRgb(value)) return unpack(value);
  if (value == colour_code::kNone) return {0, 0, 0, 0};
  if (value == colour_code::kHover) return readable({0, 0, 128 / 255.0, 1}, {1, 1, 1, 1}, backdrop);
  if (value == colour_code::kActivated)
    return readable({128 / 255.0, 0, 0, 1}, {1, 1, 0, 1}, backdrop);
  // kForeground and every code we do not know draw in black.
  return {0, 0, 0, 1};
}

double packRgb(double r, double g, double b) { return r + g * 256 + b * 65536 + kRgbMarker; }

RgbChannels unpackRgb(double packed) {
  double v = packed - kRgbMarker;
  const double b = std::trunc(v / 65536);
  v -= b * 65536;
  const double g = std::trunc(v / 256);
  v -= g * 256;
  return {v, g, b};
}

}  // namespace qv
