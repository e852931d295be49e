// Boxes, lines, arcs and the degree trigonometry.
#include "platform/draw/gra.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/draw/draw_util.h"
#include "platform/draw/shape_cache.h"

namespace qv {

namespace {

// Arcs larger than this are not drawn: Cairo would split them into a vast number of
// segments, and none of the program's windows comes near it.
constexpr double kMaxArcRadius = 1e5;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The window rectangle in the window's own coordinates, with a margin.
struct Bounds {
  double x1, y1, x2, y2;
};
Bounds windowBounds(const QvpPresSpace& ps, double margin) {
  DeviceRect r = ps.device() ? ps.device()->deviceRect() : DeviceRect{};
  return {-margin, -margin, r.w + margin, r.h + margin};
}

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when nothing is left.
// Keeps the direction exact for end points far outside the window.
bool clipSegment(Point& a, Point& b, const Bounds& r) {
  double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, a.x - r.x1) || !edge(dx, r.x2 - a.x) || !edge(-dy, a.y - r.y1) ||
      !edge(dy, r.y2 - a.y))
    return false;
  Point na{a.x + t0 * dx, a.y + t0 * dy}, nb{a.x + t1 * dx, a.y + t1 * dy};
  a = na, b = nb;
  return true;
}

// A rectangle with elliptical corners of radii rx, ry (0: square corners).
void roundedRect(cairo_t* cr, double x1, double y1, double x2, double y2, double rx, double ry) {
  cairo_new_path(cr);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    return;
  }
  rx = std::min(rx, (x2 - x1) / 2);
  ry = std::min(ry, (y2 - y1) / 2);
  const double pi = std::numbers::pi;
  auto corner = [&](double cx, double cy, double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
  };
  corner(x2 - rx, y1 + ry, -pi / 2, 0);
  corner(x2 - rx, y2 - ry, 0, pi / 2);
  corner(x1 + rx, y2 - ry, pi / 2, pi);
  corner(x1 + rx, y1 + ry, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// The outline of a box with square corners: the band of `width` around its edges (a
// stroke with mitred corners), as the snapped rectangles of its four sides. False when an
// edge cannot be snapped (snappedPixels): nothing was drawn.
bool outlineSnapped(cairo_t* cr, cairo_surface_t* surface, double x1, double y1, double x2,
                    double y2, double width, const Rgba& colour, const DeviceRect& clip) {
  const double h = width / 2;
  const double ox1 = x1 - h, oy1 = y1 - h, ox2 = x2 + h, oy2 = y2 + h;  // outer edges
  const double ix1 = x1 + h, iy1 = y1 + h, ix2 = x2 - h, iy2 = y2 - h;  // inner edges
  if (!snappedPixels(cr, ox1, oy1, ox2, oy2) || !snappedPixels(cr, ix1, iy1, ix2, iy2))
    return false;
  if (ix1 >= ix2 || iy1 >= iy2)  // no hole: the band is the whole box
    return fillSnappedRect(cr, surface, ox1, oy1, ox2, oy2, colour, clip);
  return fillSnappedRect(cr, surface, ox1, oy1, ox2, iy1, colour, clip) &&
         fillSnappedRect(cr, surface, ox1, iy2, ox2, oy2, colour, clip) &&
         fillSnappedRect(cr, surface, ox1, iy1, ix1, iy2, colour, clip) &&
         fillSnappedRect(cr, surface, ix2, iy1, ox2, iy2, colour, clip);
}

}  // namespace

bool GRABOX(const Value& psValue, Point from, Point to, int style, double hRadius, double vRadius,
            CallSite where) {
  calledFrom(where, __func__);
  auto ps = requirePresSpace(psValue, "GRABOX");
  if (!ps) return false;
  if (style != kGraOutline && style != kGraFill && style != kGraOutlineFill) {
    raiseDrawError(gen::kArgument, "GRABOX",
                   "The box style must be 1 (outline), 2 (fill) or 3 (both)",
                   Value::array({psValue, style}));
    return false;
  }
  if (!finite(from) || !finite(to) || !std::isfinite(hRadius) || !std::isfinite(vRadius)) {
    raiseDrawError(gen::kArgument, "GRABOX", "The corners and radii must be finite numbers");
    return false;
  }
  double lineColour = ps->lineColour(), areaColour = ps->areaColour();
  if (ps->tracing()) {
    ps->traceLine("box " + tracePoint(from) + " " + tracePoint(to) + " " + traceNumber(style) +
                  " " + traceNumber(hRadius) + " " + traceNumber(vRadius) + " " +
                  traceNumber(lineColour) + " " + traceNumber(areaColour));
  }
  auto cr = ps->beginDrawing();
  if (!cr) return true;
  // Far-off corners are pulled in to just outside the window: the visible part is the
  // same, and Cairo's fixed-point coordinates cannot overflow.
  // Radii past kMaxArcRadius cannot show their curve in any window either.
  double rx = std::min(std::fabs(hRadius), kMaxArcRadius);
  double ry = std::min(std::fabs(vRadius), kMaxArcRadius);
  Bounds b = windowBounds(*ps, 4 + std::max(rx, ry));
  double x1 = std::clamp(std::min(from.x, to.x), b.x1, b.x2);
  double x2 = std::clamp(std::max(from.x, to.x), b.x1, b.x2);
  double y1 = std::clamp(std::min(from.y, to.y), b.y1, b.y2);
  double y2 = std::clamp(std::max(from.y, to.y), b.y1, b.y2);
  cairo_t* c = cr.get();
  cairo_surface_t* surface = ps->drawingSurface();
  const DeviceRect clip = ps->drawingClip();
  const Point middle{(x1 + x2) / 2, (y1 + y2) / 2};
  const double reach = std::hypot(x2 - x1, y2 - y1) / 2 + ps->lineWidth() + 1;
  if (style & kGraFill) {
    // The fill covers the pixels of both corners: their edges lie half a pixel out.
    const double fx = rx > 0 ? rx + 0.5 : 0, fy = ry > 0 ? ry + 0.5 : 0;
    auto fill = [&](cairo_t* t) { roundedRect(t, x1 - 0.5, y1 - 0.5, x2 + 0.5, y2 + 0.5, fx, fy); };
    const Rgba colour = resolveColour(areaColour, ps->backdrop());
    ShapeKey key;
    for (double v : {1.0, x1, y1, x2, y2, fx, fy}) key.add(v);
    const bool done =
        (fx == 0 || fy == 0)
            ? fillSnappedRect(c, surface, x1 - 0.5, y1 - 0.5, x2 + 0.5, y2 + 0.5, colour, clip)
            : drawShapeExactly(c, surface, key, middle, reach, fill, false, colour, clip);
    if (!done) {
      setSourceColour(c, areaColour, ps->backdrop());
      fill(c);
      cairo_fill(c);
    }
  }
  if (style & kGraOutline) {
    const double width = ps->lineWidth();
    const Rgba colour = resolveColour(lineColour, ps->backdrop());
    // A box of no width or height is a line whose corners turn back on themselves: Cairo's
    // stroke of it is left as it is.
    const bool square = (rx <= 0 || ry <= 0) && x2 > x1 && y2 > y1;
    if (!square || !outlineSnapped(c, surface, x1, y1, x2, y2, width, colour, clip)) {
      auto outline = [&](cairo_t* t) {
        roundedRect(t, x1, y1, x2, y2, rx, ry);
        cairo_set_line_width(t, width);
        cairo_set_line_join(t, CAIRO_LINE_JOIN_MITER);
      };
      ShapeKey key;
      for (double v : {2.0, x1, y1, x2, y2, rx, ry, width}) key.add(v);
      if (!drawShapeExactly(c, surface, key, middle, reach, outline, true, colour, clip)) {
        setSourceColour(c, lineColour, ps->backdrop());
        outline(c);
        cairo_stroke(c);
      }
    }
  }
  DeviceRect dirty = deviceExtents(c, x1 - 1, y1 - 1, x2 + 1, y2 + 1);
  cr.reset();
  ps->endDrawing(dirty);
  return true;
}

bool GRALINE(const Value& psValue, std::optional<Point> from, Point to, CallSite where) {
  calledFrom(where, __func__);
  auto ps = requirePresSpace(psValue, "GRALINE");
  if (!ps) return false;
  Point start = from ? *from : ps->currentPosition();
  if (!finite(start) || !finite(to)) {
    raiseDrawError(gen::kArgument, "GRALINE", "The end points must be finite numbers");
    return false;
  }
  double colour = ps->lineColour();
  if (ps->tracing())
    ps->traceLine("line " + tracePoint(start) + " " + tracePoint(to) + " " + traceNumber(colour));
  ps->setCurrentPosition(to);
  auto cr = ps->beginDrawing();
  if (!cr) return true;
  double width = ps->lineWidth();
  Point a = start, b = to;
  if (!clipSegment(a, b, windowBounds(*ps, 2 + width))) return true;
  cairo_t* c = cr.get();
  cairo_new_path(c);
  if (a.x == b.x || a.y == b.y) {
    // Along an axis the stroke, square caps included, is exactly this rectangle. A
    // zero-length segment (which Cairo would not stroke at all) is still its one pixel.
    const double x1 = std::min(a.x, b.x) - width / 2, y1 = std::min(a.y, b.y) - width / 2;
    const double x2 = std::max(a.x, b.x) + width / 2, y2 = std::max(a.y, b.y) + width / 2;
    if (!fillSnappedRect(c, ps->drawingSurface(), x1, y1, x2, y2,
                         resolveColour(colour, ps->backdrop()), ps->drawingClip())) {
      setSourceColour(c, colour, ps->backdrop());
      cairo_rectangle(c, x1, y1, x2 - x1, y2 - y1);
      cairo_fill(c);
    }
  } else {
    setSourceColour(c, colour, ps->backdrop());
    cairo_move_to(c, a.x, a.y);
    cairo_line_to(c, b.x, b.y);
    cairo_set_line_width(c, width);
    // Square caps reach half a pixel past each end, so both end pixels are drawn.
    cairo_set_line_cap(c, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(c);
  }
  DeviceRect dirty = deviceExtents(c, std::min(a.x, b.x) - width, std::min(a.y, b.y) - width,
                                   std::max(a.x, b.x) + width, std::max(a.y, b.y) + width);
  cr.reset();
  ps->endDrawing(dirty);
  return true;
}

bool GRAARC(const Value& psValue, Point centre, double radius, const Value& shape, double start,
            double sweep, CallSite where) {
  calledFrom(where, __func__);
  // `shape` would make the arc elliptical; the program only draws circular arcs, so any
  // value draws the circle.
  (void)shape;
  auto ps = requirePresSpace(psValue, "GRAARC");
  if (!ps) return false;
  if (!finite(centre) || !std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep) ||
      radius < 0) {
    raiseDrawError(gen::kArgument, "GRAARC",
                   "The centre, a radius of 0 or more and the angles must be finite numbers");
    return false;
  }
  double colour = ps->lineColour();
  if (ps->tracing())
    ps->traceLine("arc " + tracePoint(centre) + " " + traceNumber(radius) + " " +
                  traceNumber(start) + " " + traceNumber(sweep) + " " + traceNumber(colour));
  double a0 = DTOR(start), a1 = DTOR(start + std::clamp(sweep, -360.0, 360.0));
  ps->setCurrentPosition({centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)});
  if (radius > kMaxArcRadius) return true;
  // An arc that cannot touch the window is not handed to Cairo at all: its coordinates
  // may be too large for Cairo's fixed-point numbers.
  Bounds b = windowBounds(*ps, 2);
  double nearX = std::clamp(centre.x, b.x1, b.x2), nearY = std::clamp(centre.y, b.y1, b.y2);
  double farX = std::max(std::fabs(centre.x - b.x1), std::fabs(centre.x - b.x2));
  double farY = std::max(std::fabs(centre.y - b.y1), std::fabs(centre.y - b.y2));
  if (std::hypot(centre.x - nearX, centre.y - nearY) > radius + 2 ||
      std::hypot(farX, farY) < radius - 2)
    return true;
  auto cr = ps->beginDrawing();
  if (!cr) return true;
  cairo_t* c = cr.get();
  const double width = ps->lineWidth();
  auto arc = [&](cairo_t* t) {
    cairo_new_path(t);
    // The window's user space has y up, so increasing angles run counter-clockwise.
    if (a1 >= a0) {
      cairo_arc(t, centre.x, centre.y, radius, a0, a1);
    } else {
      cairo_arc_negative(t, centre.x, centre.y, radius, a0, a1);
    }
    cairo_set_line_width(t, width);
    cairo_set_line_cap(t, CAIRO_LINE_CAP_SQUARE);
  };
  ShapeKey key;
  for (double v : {3.0, centre.x, centre.y, radius, a0, a1, width}) key.add(v);
  if (!drawShapeExactly(c, ps->drawingSurface(), key, centre, radius + width + 1, arc, true,
                        resolveColour(colour, ps->backdrop()), ps->drawingClip())) {
    setSourceColour(c, colour, ps->backdrop());
    arc(c);
    cairo_stroke(c);
  }
  double r = radius + ps->lineWidth() + 1;
  DeviceRect dirty = deviceExtents(c, centre.x - r, centre.y - r, centre.x + r, centre.y + r);
  cr.reset();
  ps->endDrawing(dirty);
  return true;
}

double DTOR(double degrees, CallSite where) {
  calledFrom(where, __func__);
  return degrees * std::numbers::pi / 180.0;
}
double SIN(double radians, CallSite where) {
  calledFrom(where, __func__);
  return std::sin(radians);
}
double COS(double radians, CallSite where) {
  calledFrom(where, __func__);
  return std::cos(radians);
}

}  // namespace qv
