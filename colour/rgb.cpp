/*
 * Makes and reads packed RGB colours: GraMakeRGBColor validates and clamps a Value triple before
 * packing it, rgbColour packs integers known to be valid, and GRAGETRGBINTENSITY unpacks only
 * values that GRAISRGBCOLOR accepts.
 */
#include "colour/rgb.h"

#include <algorithm>

#include "platform/draw/colours.h"

namespace qv {

Value GraMakeRGBColor(const Value& aRGB) {
  if (!aRGB.isArray() || aRGB.length() < 3) return {};
  for (std::size_t i = 1; i <= 3; ++i) {
    if (!aRGB.element(i).isNumber()) return {};
  }
  // The caller's triple is clamped in place: arrays are shared, and callers rely on it.
  Value triple = aRGB;
  for (std::size_t i = 1; i <= 3; ++i) {
    Value& e = triple.at(i);
    // Example: {300, -5, 12.5} becomes {255, 0, 12.5}; fractions are kept.
    e = std::max(0.0, std::min(e.number(), 255.0));
  }
  return packRgb(triple.element(1).number(), triple.element(2).number(),
                 triple.element(3).number());
}

double rgbColour(int r, int g, int b) { return packRgb(r, g, b); }

bool GRAISRGBCOLOR(const Value& v) { return v.isNumber() && isPackedRgb(v.number()); }

Value GRAGETRGBINTENSITY(const Value& colour) {
  if (!GRAISRGBCOLOR(colour)) return {};
  const RgbChannels c = unpackRgb(colour.number());
  return Value::array({c.r, c.g, c.b});
}

}  // namespace qv
