#include "platform/draw/shape_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/draw/device.h"
#include "platform/draw/snap.h"

namespace qv {

namespace {

bool& switchedOn() {
  static bool on = true;
  return on;
}

long& writtenDirectly() {
  static long n = 0;
  return n;
}

// Cairo's own value for an opaque colour in an ARGB32 pixel, found by letting Cairo draw
// it once: whatever rounding Cairo applies, the shortcut writes the same.
std::uint32_t pixelOf(const Rgba& c) {
  // A gradient asks for a new colour every row and a bevel for the same two again and
  // again: a small table indexed by the colour's bits answers most of them.
  struct Entry {
    Rgba colour{-1, -1, -1, -1};
    std::uint32_t pixel = 0;
  };
  static Entry table[256];
  std::uint64_t bits[3];
  std::memcpy(&bits[0], &c.r, 8), std::memcpy(&bits[1], &c.g, 8), std::memcpy(&bits[2], &c.b, 8);
  const std::uint64_t h = (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^
                          (bits[2] * 0x165667B19E3779F9ull);
  Entry& e = table[(h >> 56) & 255];
  if (e.colour == c) return e.pixel;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::memcpy(&e.pixel, cairo_image_surface_get_data(s), sizeof e.pixel);
  cairo_surface_destroy(s);
  e.colour = c;
  return e.pixel;
}

// The back buffers are ARGB32 image surfaces of any scale from 1 to 4 (the device pixels
// per logical pixel, answered); anything else goes to Cairo (0).
double writableScale(cairo_surface_t* s) {
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) return 0;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(s, &sx, &sy);
  if (sx != sy || sx < kMinScale || sx > kMaxScale) return 0;
  return sx;
}

// One run of covered pixels: row y, columns x1 to x2 - 1, relative to the shape's origin.
struct Run {
  int y, x1, x2;
};

// Writes `runs` at `origin` (buffer pixels), clipped (buffer pixels), in `pixel`.
void writeRuns(cairo_surface_t* s, const std::vector<Run>& runs, int ox, int oy, DeviceRect clip,
               std::uint32_t pixel) {
  clip = intersect(
      clip, DeviceRect{0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)});
  if (clip.empty() || runs.empty()) return;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int minX = clip.x + clip.w, minY = clip.y + clip.h, maxX = clip.x, maxY = clip.y;
  for (const Run& r : runs) {
    const int y = oy + r.y;
    if (y < clip.y || y >= clip.y + clip.h) continue;
    const int x1 = std::max(ox + r.x1, clip.x), x2 = std::min(ox + r.x2, clip.x + clip.w);
    if (x1 >= x2) continue;
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::fill(row + x1, row + x2, pixel);
    minX = std::min(minX, x1), maxX = std::max(maxX, x2), minY = std::min(minY, y),
    maxY = std::max(maxY, y + 1);
  }
  if (minX < maxX) cairo_surface_mark_dirty_rectangle(s, minX, minY, maxX - minX, maxY - minY);
}

// Fills the rectangle `r` (buffer pixels), clipped (buffer pixels), in `pixel`.
void writeRect(cairo_surface_t* s, DeviceRect r, DeviceRect clip, std::uint32_t pixel) {
  r = intersect(intersect(r, clip), DeviceRect{0, 0, cairo_image_surface_get_width(s),
                                               cairo_image_surface_get_height(s)});
  if (r.empty()) return;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::fill(row + r.x, row + r.x + r.w, pixel);
  }
  cairo_surface_mark_dirty_rectangle(s, r.x, r.y, r.w, r.h);
}

struct FullKey {
  double v[28] = {};
  int n = 0;
  bool operator==(const FullKey& o) const {
    return n == o.n && std::memcmp(v, o.v, sizeof(double) * n) == 0;
  }
};
struct FullKeyHash {
  std::size_t operator()(const FullKey& k) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < k.n; ++i) {
      std::uint64_t w;
      std::memcpy(&w, &k.v[i], sizeof w);
      h = (h ^ w) * 0xff51afd7ed558ccdull;
      h ^= h >> 33;
    }
    return static_cast<std::size_t>(h);
  }
};
struct Shape {
  bool exact = false;  // every pixel fully covered or not at all
  int margin = 0;      // the shape's origin lies `margin` pixels up and left of its anchor pixel
  std::vector<Run> runs;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // what the path reaches, relative to the origin
};

// Where a shape's rasterisation is kept. Controls draw a few dozen distinct shapes; the
// cache is emptied when it grows past that by far.
std::unordered_map<FullKey, Shape, FullKeyHash>& shapes() {
  static std::unordered_map<FullKey, Shape, FullKeyHash> cache;
  return cache;
}

}  // namespace

void setShapeCache(bool on) { switchedOn() = on; }
long shapesWrittenDirectly() { return writtenDirectly(); }

std::optional<DeviceRect> snappedPixels(cairo_t* cr, double x1, double y1, double x2, double y2) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return std::nullopt;
  const double scale = bufferScale(cairo_get_target(cr));
  double ax = x1, ay = y1, bx = x2, by = y2;
  cairo_user_to_device(cr, &ax, &ay);
  cairo_user_to_device(cr, &bx, &by);
  for (double v : {ax, ay, bx, by})
    if (!(std::fabs(v) < 1e7)) return std::nullopt;
  int left = 0, right = 0, top = 0, bottom = 0;
  if (wholeScale(scale)) {
    // Edges between device pixels are what Cairo's own rule gives too; anything else is
    // left to Cairo, as it always was.
    ax *= scale, ay *= scale, bx *= scale, by *= scale;
    for (double v : {ax, ay, bx, by})
      if (v != std::floor(v)) return std::nullopt;
    left = static_cast<int>(std::min(ax, bx)), right = static_cast<int>(std::max(ax, bx));
    top = static_cast<int>(std::min(ay, by)), bottom = static_cast<int>(std::max(ay, by));
  } else {
    left = deviceEdge(std::min(ax, bx), scale), right = deviceEdge(std::max(ax, bx), scale);
    top = deviceEdge(std::min(ay, by), scale), bottom = deviceEdge(std::max(ay, by), scale);
  }
  return DeviceRect{left, top, right - left, bottom - top};
}

bool fillSnappedRect(cairo_t* cr, cairo_surface_t* surface, double x1, double y1, double x2,
                     double y2, const Rgba& colour, const DeviceRect& clip) {
  const std::optional<DeviceRect> pixels = snappedPixels(cr, x1, y1, x2, y2);
  if (!pixels) return false;
  if (pixels->empty()) return true;  // covers no pixel centre
  const double scale = switchedOn() && colour.a == 1 ? writableScale(surface) : 0;
  if (scale) {
    writeRect(surface, *pixels, devicePixelsOf(clip, scale), pixelOf(colour));
    ++writtenDirectly();
    return true;
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  addPixelRect(cr, *pixels, bufferScale(cairo_get_target(cr)));
  cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

namespace {

// Rasterises the shape on a scratch surface of the back buffer's scale, with the back
// buffer's transformation moved by whole device pixels (`offX`, `offY`: the scratch
// surface's device offset), cut to `cut` (back-buffer pixels) when given, and keeps its
// covered pixels as runs. Cairo takes the same steps from user space to pixels as on the
// buffer, and only adds whole numbers at the end.
Shape rasterise(const cairo_matrix_t& m, int offX, int offY, int margin, double scale,
                const std::function<void(cairo_t*)>& path, bool stroke, const DeviceRect* cut) {
  Shape shape;
  shape.margin = margin;
  const int size = 2 * margin + 1;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
  cairo_surface_set_device_scale(mask, scale, scale);
  cairo_surface_set_device_offset(mask, offX, offY);
  cairo_t* mc = cairo_create(mask);
  if (cut) {
    // Set as the back buffer's clip is (presspace.cpp).
    addPixelRect(mc, *cut, scale);
    cairo_clip(mc);
  }
  cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
  cairo_set_matrix(mc, &m);
  path(mc);
  double ex1 = 0, ey1 = 0, ex2 = 0, ey2 = 0;
  if (stroke)
    cairo_stroke_extents(mc, &ex1, &ey1, &ex2, &ey2);
  else
    cairo_fill_extents(mc, &ex1, &ey1, &ex2, &ey2);
  shape.x1 = shape.y1 = 1e300;
  shape.x2 = shape.y2 = -1e300;
  for (double x : {ex1, ex2})
    for (double y : {ey1, ey2}) {
      double dx = x, dy = y;
      cairo_user_to_device(mc, &dx, &dy);
      dx = dx * scale + offX, dy = dy * scale + offY;
      shape.x1 = std::min(shape.x1, dx), shape.x2 = std::max(shape.x2, dx);
      shape.y1 = std::min(shape.y1, dy), shape.y2 = std::max(shape.y2, dy);
    }
  if (stroke)
    cairo_stroke(mc);
  else
    cairo_fill(mc);
  cairo_destroy(mc);
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  // The shape must fit well inside the scratch surface.
  shape.exact = shape.x1 >= 1 && shape.y1 >= 1 && shape.x2 <= size - 1 && shape.y2 <= size - 1;
  for (int y = 0; y < size && shape.exact; ++y) {
    const unsigned char* row = data + y * stride;
    for (int x = 0; x < size && shape.exact;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < size && row[x] == 255) ++x;
      if (x < size && row[x] != 0) shape.exact = false;  // partial coverage: not for us
      shape.runs.push_back({y, start, x});
    }
  }
  cairo_surface_destroy(mask);
  return shape;
}

}  // namespace

bool drawShapeExactly(cairo_t* cr, cairo_surface_t* surface, const ShapeKey& key, Point anchor,
                      double reach, const std::function<void(cairo_t*)>& path, bool stroke,
                      const Rgba& colour, const DeviceRect& clip) {
  const double scale = switchedOn() && colour.a == 1 ? writableScale(surface) : 0;
  if (!scale) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const double stretch =
      scale * std::max({std::fabs(m.xx), std::fabs(m.yx), std::fabs(m.xy), std::fabs(m.yy)});
  const double extent = std::ceil(reach * stretch * 1.5) + 2;  // 1.5 > sqrt 2: any turn fits
  if (!(extent < 256)) return false;
  const int margin = static_cast<int>(extent);
  double ax = anchor.x, ay = anchor.y;
  cairo_user_to_device(cr, &ax, &ay);
  ax *= scale, ay *= scale;  // device pixels
  if (!(std::fabs(ax) < 1e8) || !(std::fabs(ay) < 1e8)) return false;
  const int ix = static_cast<int>(std::floor(ax)), iy = static_cast<int>(std::floor(ay));
  // The scratch surface is the buffer moved by whole device pixels, so that the anchor
  // falls on pixel (margin, margin) at the same place within the pixel.
  const int offX = margin - ix, offY = margin - iy;
  const int ox = ix - margin, oy = iy - margin;
  const DeviceRect bufferClip = devicePixelsOf(clip, scale);

  FullKey full;
  for (int i = 0; i < key.count; ++i) full.v[full.n++] = key.values[i];
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0 * scale + offX, m.y0 * scale + offY})
    full.v[full.n++] = v;
  full.v[full.n++] = margin;
  full.v[full.n++] = stroke;
  full.v[full.n++] = scale;
  auto& cache = shapes();
  if (cache.size() > 1024) cache.clear();
  auto it = cache.find(full);
  if (it == cache.end())
    it = cache.emplace(full, rasterise(m, offX, offY, margin, scale, path, stroke, nullptr)).first;
  const Shape* shape = &it->second;
  if (!shape->exact) return false;
  // Cairo rasterises a shape that the clip cuts a little differently along the cut (it
  // may cover an extra pixel there). Such a shape is rasterised again under the same cut,
  // which then belongs to its name.
  const DeviceRect& bc = bufferClip;
  if (ox + shape->x1 < bc.x || oy + shape->y1 < bc.y || ox + shape->x2 > bc.x + bc.w ||
      oy + shape->y2 > bc.y + bc.h) {
    const int size = 2 * margin + 1;
    const DeviceRect cut = intersect(bc, DeviceRect{ox, oy, size, size});
    for (int v : {cut.x - ox, cut.y - oy, cut.w, cut.h}) full.v[full.n++] = v;
    auto cutIt = cache.find(full);
    if (cutIt == cache.end())
      cutIt =
          cache.emplace(full, rasterise(m, offX, offY, margin, scale, path, stroke, &cut)).first;
    shape = &cutIt->second;
    if (!shape->exact) return false;
  }
  writeRuns(surface, shape->runs, ox, oy, bufferClip, pixelOf(colour));
  ++writtenDirectly();
  return true;
}

}  // namespace qv
