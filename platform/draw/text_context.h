// The one Pango context all text of the program is measured and drawn with.
// Internal header, included only from: platform/draw/ platform/gui/ tests/draw/ bench/
#pragma once

#include <pango/pango.h>

#include "platform/draw/font.h"

namespace qv {

// Hint metrics off and glyph positions unrounded, so that a text measures the same at any
// angle and measuring agrees with drawing. Created on first use, lives to the end.
PangoContext* textContext();
// The description used while a presentation space has no font: "8.Arial".
const PangoFontDescription* defaultFontDescription();
// The font's description; null before Create.
inline const PangoFontDescription* fontDescription(const QvpFont& font) {
  return static_cast<const PangoFontDescription*>(font.nativeDescription());
}

}  // namespace qv
