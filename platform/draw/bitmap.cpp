#include "platform/draw/bitmap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/draw/draw_util.h"
#include "platform/draw/snap.h"

namespace qv {

// ---- QvpBitmap -------------------------------------------------------------------------

std::shared_ptr<QvpBitmap> QvpBitmap::New(const Value& presSpace, CallSite where) {
  calledFrom(where, __func__);
  (void)presSpace;  // pictures do not depend on a presentation space here
  return std::make_shared<QvpBitmap>();
}

QvpBitmap& QvpBitmap::Create(const Value& presSpace, CallSite where) {
  calledFrom(where, __func__);
  (void)presSpace;
  destroyed_ = false;
  return *this;
}

bool QvpBitmap::LoadFile(const Value& fileName, CallSite where) {
  calledFrom(where, __func__);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (destroyed_ || !fileName.isText()) return false;
  surface_ = decodeImageFile(fileName.text()).release();
  return surface_ != nullptr;
}

bool QvpBitmap::Load(const Value& module, const Value& id, CallSite where) {
  calledFrom(where, __func__);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (destroyed_ || !module.isNil() || !id.isNumber()) return false;
  double n = id.number();
  if (!(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) ||
      n != std::trunc(n))
    return false;
  ResourceBytes res = findBitmapResource(static_cast<int>(n));
  if (!res.data) return false;
  surface_ = decodeImage(res.data, res.size).release();
  return surface_ != nullptr;
}

double QvpBitmap::xSize(CallSite where) const {
  calledFrom(where, __func__);
  return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}
double QvpBitmap::ySize(CallSite where) const {
  calledFrom(where, __func__);
  return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

namespace {

struct Rect4 {
  double x1, y1, x2, y2;
};
std::optional<Rect4> toRect(const Value& v) {
  if (!v.isArray() || v.length() < 4) return std::nullopt;
  double n[4];
  for (int i = 0; i < 4; ++i) {
    Value e = v.element(i + 1);
    if (!e.isNumber() || !std::isfinite(e.number())) return std::nullopt;
    n[i] = e.number();
  }
  return Rect4{n[0], n[1], n[2], n[3]};
}

std::string traceRect(const Rect4& r) {
  return "{" + traceNumber(r.x1) + "," + traceNumber(r.y1) + "," + traceNumber(r.x2) + "," +
         traceNumber(r.y2) + "}";
}

// At a fractional scale the target's edges are snapped to device pixels (snap.h) and the
// source is stretched over exactly those pixels: no edge is blended with what lies around.
// Answers the logical pixels drawn on.
DeviceRect drawSnapped(cairo_t* c, cairo_surface_t* picture, double scale, const Rect4& target,
                       const Rect4& source, const DeviceRect& window) {
  auto edge = [scale](double v) { return deviceEdge(std::clamp(v, -1e7, 1e7), scale); };
  const DeviceRect pixels{edge(target.x1), edge(target.y1), edge(target.x2) - edge(target.x1),
                          edge(target.y2) - edge(target.y1)};
  const DeviceRect area = intersect(pixels, devicePixelsOf(window, scale));
  if (pixels.empty() || area.empty()) return {};
  const double sw = source.x2 - source.x1, sh = source.y2 - source.y1;
  // Device pixel p (user unit p / scale) shows source column x1 + (p - pixels.x) * sw / w.
  cairo_matrix_t m;
  cairo_matrix_init(
      &m, scale * sw / pixels.w, 0, 0, scale * sh / pixels.h, source.x1 - pixels.x * sw / pixels.w,
      (cairo_image_surface_get_height(picture) - source.y2) - pixels.y * sh / pixels.h);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
  cairo_pattern_set_matrix(pattern, &m);
  const double across = pixels.w / sw, down = pixels.h / sh;
  const bool crisp = across == std::trunc(across) && down == std::trunc(down);
  cairo_pattern_set_filter(pattern, crisp ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  addPixelRect(c, area, scale);
  cairo_set_source(c, pattern);
  cairo_fill(c);
  cairo_pattern_destroy(pattern);
  return logicalPixelsOf(area, scale);
}

}  // namespace

bool QvpBitmap::Draw(const Value& presSpace, const Value& target, const Value& source,
                     CallSite where) {
  calledFrom(where, __func__);
  auto ps = requirePresSpace(presSpace, "QvpBitmap:Draw");
  if (!ps) return false;
  auto t = toRect(target), s = toRect(source);
  if (!t || !s) {
    raiseDrawError(gen::kArgument, "QvpBitmap:Draw",
                   "Target and source must be rectangles {x1, y1, x2, y2} of numbers",
                   Value::array({target, source}));
    return false;
  }
  if (ps->tracing()) ps->traceLine("bitmap " + traceRect(*t) + " " + traceRect(*s));
  // An empty bitmap, or an empty or reversed rectangle, draws nothing.
  double tw = t->x2 - t->x1, th = t->y2 - t->y1, sw = s->x2 - s->x1, sh = s->y2 - s->y1;
  if (!surface_ || tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return true;
  double scaleX = sw / tw, scaleY = sh / th;
  if (scaleX < 1e-6 || scaleX > 1e6 || scaleY < 1e-6 || scaleY > 1e6) return true;
  auto cr = ps->beginDrawing();
  if (!cr) return true;
  DeviceRect window = ps->device()->deviceRect();
  double bitmapHeight = ySize();

  // Window row y (up) is device row top + h - 1 - y; the target's rows y1 .. y2 - 1
  // start at device row top + h - y2. The bitmap's rows count from its bottom likewise.
  double left = window.x + t->x1, top = window.y + window.h - t->y2;
  cairo_t* c = cr.get();
  cairo_identity_matrix(c);
  const double scale = bufferScale(ps->drawingSurface());
  if (!wholeScale(scale)) {
    const DeviceRect drawn =
        drawSnapped(c, surface_, scale, Rect4{left, top, left + tw, top + th}, *s, window);
    cr.reset();
    ps->endDrawing(drawn);
    return true;
  }
  auto whole = [](double v) { return std::clamp(v, -1e8, 1e8); };
  int ax1 = static_cast<int>(std::floor(whole(left))),
      ay1 = static_cast<int>(std::floor(whole(top)));
  int ax2 = static_cast<int>(std::ceil(whole(left + tw)));
  int ay2 = static_cast<int>(std::ceil(whole(top + th)));
  DeviceRect area = intersect(DeviceRect{ax1, ay1, ax2 - ax1, ay2 - ay1}, window);
  if (area.empty()) return true;
  // Fill the target clipped to the window; the pattern matrix maps device space back
  // into the bitmap.
  double x1 = std::max(left, double(area.x)), y1 = std::max(top, double(area.y));
  double x2 = std::min(left + tw, double(area.x + area.w));
  double y2 = std::min(top + th, double(area.y + area.h));
  if (x2 <= x1 || y2 <= y1) return true;
  cairo_rectangle(c, x1, y1, x2 - x1, y2 - y1);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface_);
  cairo_matrix_t m;
  cairo_matrix_init(&m, scaleX, 0, 0, scaleY, s->x1 - left * scaleX,
                    (bitmapHeight - s->y2) - top * scaleY);
  cairo_pattern_set_matrix(pattern, &m);
  // 1:1 and enlargement by whole factors keep every pixel crisp; other sizes are
  // resampled smoothly.
  auto wholeFactor = [](double s) { return s <= 1 && 1 / s == std::trunc(1 / s); };
  bool crisp = wholeFactor(scaleX) && wholeFactor(scaleY);
  cairo_pattern_set_filter(pattern, crisp ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_set_source(c, pattern);
  cairo_fill(c);
  cairo_pattern_destroy(pattern);
  cr.reset();
  ps->endDrawing(area);
  return true;
}

void QvpBitmap::Destroy(CallSite where) {
  calledFrom(where, __func__);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  destroyed_ = true;
}

bool QvpBitmap::isDestroyed() const { return destroyed_; }
cairo_surface_t* QvpBitmap::surface() const { return surface_; }

QvpBitmap::~QvpBitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

}  // namespace qv
