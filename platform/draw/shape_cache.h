// Opaque shapes drawn straight into the back buffer, with exactly the pixels Cairo would
// give them. With antialiasing off an opaque shape either covers a pixel, which then takes
// the colour, or leaves it alone; which pixels a shape covers depends only on the shape
// and on where it falls within a pixel. So a shape is rasterised by Cairo once, off to the
// side, and its covered pixels are kept as runs; every later time the same shape falls on
// the same place within a pixel, the runs are written again at the new whole-pixel
// offset. Rectangles need no Cairo at all: their edges are snapped to device pixels. On a
// back buffer of any scale the same holds for its own pixels: shapes are rasterised at that
// scale.
//
// Controls draw the same few bevel arcs, boxes and lines at every repaint, and Cairo's
// path, stroke and compositing machinery costs far more than writing a few dozen pixels.
// The shortcut can be switched off (setShapeCache); tests compare both ways.
// Internal header, included only from: platform/draw/ platform/gui/ tests/draw/
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>

#include "platform/draw/colours.h"
#include "platform/draw/geometry.h"

namespace qv {

void setShapeCache(bool on);
// How many shapes and rectangles were written without Cairo so far (for tests).
long shapesWrittenDirectly();

// The device pixels of the rectangle {x1, y1} to {x2, y2} (user space of `cr`, which draws
// on a back buffer), its edges snapped by the one rule (snap.h); empty when it covers no
// pixel. Nullopt for a turned transformation, and at a whole scale for edges that do not
// fall between pixels already: Cairo draws those itself, by the same rule but for halves.
std::optional<DeviceRect> snappedPixels(cairo_t* cr, double x1, double y1, double x2, double y2);
// Fills that rectangle's device pixels in `colour`, clipped to `clip` (logical pixels):
// written straight into the buffer for an opaque colour while the shortcut is on, else
// through Cairo. False when snappedPixels has none: nothing was drawn, draw it with Cairo.
bool fillSnappedRect(cairo_t* cr, cairo_surface_t* surface, double x1, double y1, double x2,
                     double y2, const Rgba& colour, const DeviceRect& clip);

// Draws the shape that `path` makes on a context (it builds the path and sets what a
// stroke needs, in the same user space as `cr`; `stroke` says whether the shape is the
// path stroked or filled) in an opaque `colour`, clipped to `clip`. `key` names the shape
// completely: every number `path` uses, in user space. `anchor` is a user point inside the
// shape, `reach` how far (in user units) the shape may extend from it. False when the
// shortcut does not apply (colour not opaque, shortcut off, shape too large, or cut by the
// clip): nothing was drawn.
struct ShapeKey {
  double values[12] = {};
  int count = 0;
  void add(double v) { values[count++] = v; }
};
bool drawShapeExactly(cairo_t* cr, cairo_surface_t* surface, const ShapeKey& key, Point anchor,
                      double reach, const std::function<void(cairo_t*)>& path, bool stroke,
                      const Rgba& colour, const DeviceRect& clip);

}  // namespace qv
