/*
 * Keeps one presentation space's drawing state (colours, line, marker, area and string attribute
 * arrays, font, draw mode, current position and a trace of calls) in a shared State, and hands
 * primitives a Cairo context on the device's back buffer. Each setter checks its whole input
 * before changing anything, returns the previous value and leaves lastError at 0 or
 * gen::kArgument. A per-source sequence number decides whether setColor or an attribute array's
 * colour applies to a primitive. Drawing needs Create first: beginDrawing hands out a context that
 * is restored when its shared_ptr is released, and endDrawing then marks the changed part of the
 * device dirty.
 */
#include "platform/draw/presspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/draw/draw_util.h"
#include "platform/draw/font.h"
#include "platform/draw/snap.h"
#include "platform/runtime/error.h"

namespace qv {

namespace {

// Attribute array lengths and the element that holds the colour (all first).
constexpr std::size_t kLineAttrs = 4;     // colour, width, type, join
constexpr std::size_t kMarkerAttrs = 5;   // colour, background, mix, background mix, symbol
constexpr std::size_t kAreaAttrs = 5;     // colour, background, mix, background mix, pattern
constexpr std::size_t kStringAttrs = 12;  // colour, background, mix, background mix, box,
                                          // baseline {x, y}, shear, alignment, ...
constexpr std::size_t kBaselineElement = 6;

constexpr double kDefaultForeground = colour_code::kForeground;
const double kDefaultBackground = packRgb(255, 255, 255);
constexpr double kDefaultDrawMode = 1;

// The getters return this new Array rather than the stored one, so a caller who edits what it was
// given leaves the space's attributes as they were.
Array copyOf(const Array& a) {
  Array out;
  out.reserve(a.size());
  for (const Value& v : a) {
    // The baseline vector is an array itself: hand out a copy, never our own.
    if (v.isArray()) {
      out.push_back(Value::array(*v.array()));
    } else {
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace

std::string traceNumber(double n) {
  char buf[64];
  if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", n);
    if (std::string(buf) == "-0") return "0";
  } else {
    std::snprintf(buf, sizeof buf, "%g", n);
  }
  return buf;
}

// For example {1.5, -2} is written as "{1.5,-2}", with no space after the comma.
std::string tracePoint(Point p) { return "{" + traceNumber(p.x) + "," + traceNumber(p.y) + "}"; }

// Held by shared_ptr so that the deleter of a handed-out context can still reach it after the
// QvpPresSpace is gone.
struct QvpPresSpace::State {
  DevicePtr device;
  bool created = false;

  double foreground = kDefaultForeground;
  double background = kDefaultBackground;
  // Colour, width 1, type 1, join 1; a line's width is read through lineWidth, which limits it.
  Array line{kDefaultForeground, 1.0, 1.0, 1.0};
  Array marker{kDefaultForeground, kDefaultBackground, 1.0, 1.0, 1.0};
  Array area{kDefaultForeground, kDefaultBackground, 1.0, 1.0, 1.0};
  // Twelve elements, sized and filled in the constructor.
  Array string;
  // Which of setColor and the attribute calls came last decides each primitive's
  // colour: a sequence number per source, the higher one wins.
  std::uint64_t clock = 0, foregroundAt = 0, lineAt = 0, areaAt = 0, stringAt = 0;

  Value font;  // a QvpFont object or NIL
  double drawMode = kDefaultDrawMode;
  // 0 after a setter succeeds, gen::kArgument after one rejects its input; queries leave it
  // unchanged.
  double lastError = 0;
  Point current;

  bool tracing = false;
  std::vector<std::string> trace;

  // The drawing context kept between primitives while the window's region and clip stay
  // the same (see beginDrawing).
  struct Context {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    DeviceRect window, clip;
    // True from beginDrawing until the handed-out shared_ptr releases the kept context.
    bool inUse = false;
  } context;
  // The surface and clip of the context handed out last (see drawingSurface).
  cairo_surface_t* drawingSurface = nullptr;
  DeviceRect drawingClip;
  void dropContext() {
    if (context.cr) cairo_destroy(context.cr);
    context = {};
  }
  ~State() { dropContext(); }

  // Every string element is NIL except colour, background and element 6, the baseline, which
  // starts as {1, 0}.
  State() {
    string = Array(kStringAttrs);
    string[0] = kDefaultForeground;
    string[1] = kDefaultBackground;
    string[kBaselineElement - 1] = Value::array({1.0, 0.0});
  }
};

QvpPresSpace::QvpPresSpace() : state_(std::make_shared<State>()) {}

// The new space is not created; Create must follow before any primitive can draw on it.
std::shared_ptr<QvpPresSpace> QvpPresSpace::New(CallSite where) {
  calledFrom(where, __func__);
  return std::make_shared<QvpPresSpace>();
}

// pageSize is ignored. If the value is not a Device, the error is raised and the device and
// created flag stay as they were.
QvpPresSpace& QvpPresSpace::Create(const Value& device, const Value& pageSize, CallSite where) {
  calledFrom(where, __func__);
  (void)pageSize;
  auto dev = device.as<Device>();
  if (!dev) {
    state_->lastError = gen::kArgument;
    raiseDrawError(gen::kArgument, "QvpPresSpace:Create", "The value given is not a device",
                   Value::array({device}));
    return *this;
  }
  state_->device = std::move(dev);
  state_->created = true;
  state_->lastError = 0;
  return *this;
}

// The kept context goes before the device it draws on. Colours, attribute arrays and draw mode
// survive, so a later Create draws with them.
void QvpPresSpace::Destroy(CallSite where) {
  calledFrom(where, __func__);
  state_->dropContext();
  state_->device.reset();
  state_->created = false;
  state_->font = Value();
}

bool QvpPresSpace::isCreated(CallSite where) const {
  calledFrom(where, __func__);
  return state_ && state_->created;
}
DevicePtr QvpPresSpace::device() const { return state_ ? state_->device : nullptr; }

// ---- colours ---------------------------------------------------------------------------

namespace {

// NaN and infinities are rejected along with non-numbers.
bool isColourValue(const Value& v) { return v.isNumber() && std::isfinite(v.number()); }

}  // namespace

Value QvpPresSpace::setColor(CallSite where) {
  calledFrom(where, __func__);
  return Value::array({state_->foreground, state_->background});
}

// NIL only queries, returning the foreground. Bumping foregroundAt makes this colour win over any
// attribute colour set earlier.
Value QvpPresSpace::setColor(const Value& fg, CallSite where) {
  calledFrom(where, __func__);
  double previous = state_->foreground;
  if (fg.isNil()) return previous;
  if (!isColourValue(fg)) {
    state_->lastError = gen::kArgument;
    raiseDrawError(gen::kArgument, "QvpPresSpace:setColor", "A colour must be a number",
                   Value::array({fg}));
    return previous;
  }
  state_->foreground = fg.number();
  state_->foregroundAt = ++state_->clock;
  state_->lastError = 0;
  if (state_->tracing) traceLine("color " + traceNumber(state_->foreground));
  return previous;
}

// Both values are checked before either is stored, so a bad background leaves the foreground
// unchanged. A call that sets only the background writes no trace line.
Value QvpPresSpace::setColor(const Value& fg, const Value& bg, CallSite where) {
  calledFrom(where, __func__);
  double previous = state_->foreground;
  if ((!fg.isNil() && !isColourValue(fg)) || (!bg.isNil() && !isColourValue(bg))) {
    state_->lastError = gen::kArgument;
    raiseDrawError(gen::kArgument, "QvpPresSpace:setColor", "A colour must be a number",
                   Value::array({fg, bg}));
    return previous;
  }
  if (!fg.isNil()) {
    state_->foreground = fg.number();
    state_->foregroundAt = ++state_->clock;
  }
  if (!bg.isNil()) state_->background = bg.number();
  state_->lastError = 0;
  if (state_->tracing && !fg.isNil()) {
    std::string line = "color " + traceNumber(state_->foreground);
    if (!bg.isNil()) line += " " + traceNumber(state_->background);
    traceLine(line);
  }
  return previous;
}

// ---- attribute arrays ------------------------------------------------------------------

namespace {

// Validates `attrs` against the current array: NIL keeps an element; the colour
// elements must be numbers and the baseline a {x, y} pair. Elements past the array's
// length are ignored. Returns an empty text when the whole array is acceptable.
std::string checkAttrs(const Value& attrs, std::size_t length, std::size_t colourElements,
                       bool hasBaseline) {
  // Elements are numbered from 1; the first colourElements of them are colours.
  if (!attrs.isArray()) return "The attributes must be an array";
  // An array longer than the attribute array has its excess ignored; a shorter one leaves the
  // remaining elements unchanged.
  std::size_t n = std::min(attrs.length(), length);
  for (std::size_t i = 1; i <= n; ++i) {
    Value e = attrs.element(i);
    if (e.isNil()) continue;
    if (i <= colourElements && !isColourValue(e))
      return "Attribute element " + std::to_string(i) + " must be a colour number";
    // Only the string attributes have a baseline, so this check applies only when hasBaseline is
    // set.
    if (hasBaseline && i == kBaselineElement) {
      auto p = toPoint(e);
      if (!p || !std::isfinite(p->x) || !std::isfinite(p->y))
        return "The baseline (element 6) must be an array {x, y} of two numbers";
    }
  }
  return {};
}

}  // namespace

// Validation runs before any element is written, so a rejected array changes nothing. Only element
// 1 advances colourAt: with setColor at clock 1 and then setAttrLine({5}) at clock 2, lines use 5;
// a later setColor(7) at clock 3 makes them use 7 again. Setting only element 2 leaves the
// precedence as it was.
static Value setAttrs(double& lastError, Array& current, const Value& attrs, std::size_t length,
                      std::size_t colourElements, bool hasBaseline, const char* operation,
                      std::uint64_t& clock, std::uint64_t& colourAt) {
  Value previous = Value::array(copyOf(current));
  if (attrs.isNil()) return previous;
  std::string why = checkAttrs(attrs, length, colourElements, hasBaseline);
  if (!why.empty()) {
    lastError = gen::kArgument;
    raiseDrawError(gen::kArgument, operation, why, Value::array({attrs}));
    return previous;
  }
  std::size_t n = std::min(attrs.length(), length);
  for (std::size_t i = 1; i <= n; ++i) {
    Value e = attrs.element(i);
    if (e.isNil()) continue;
    if (hasBaseline && i == kBaselineElement) {
      // The baseline is stored as a new pair of plain numbers rather than the caller's array.
      current[i - 1] = Value::array({e.element(1).number(), e.element(2).number()});
    } else {
      current[i - 1] = e;
    }
    if (i == 1) colourAt = ++clock;
  }
  lastError = 0;
  return previous;
}

Value QvpPresSpace::setAttrLine(CallSite where) {
  calledFrom(where, __func__);
  return Value::array(copyOf(state_->line));
}
Value QvpPresSpace::setAttrLine(const Value& attrs, CallSite where) {
  calledFrom(where, __func__);
  return setAttrs(state_->lastError, state_->line, attrs, kLineAttrs, 1, false,
                  "QvpPresSpace:setAttrLine", state_->clock, state_->lineAt);
}
Value QvpPresSpace::setAttrMarker(CallSite where) {
  calledFrom(where, __func__);
  return Value::array(copyOf(state_->marker));
}
Value QvpPresSpace::setAttrMarker(const Value& attrs, CallSite where) {
  calledFrom(where, __func__);
  // Marker colour takes no part in the precedence: its sequence number lands in this local and is
  // dropped, though the shared clock still advances.
  std::uint64_t unused = 0;
  return setAttrs(state_->lastError, state_->marker, attrs, kMarkerAttrs, 2, false,
                  "QvpPresSpace:setAttrMarker", state_->clock, unused);
}
Value QvpPresSpace::setAttrArea(CallSite where) {
  calledFrom(where, __func__);
  return Value::array(copyOf(state_->area));
}
Value QvpPresSpace::setAttrArea(const Value& attrs, CallSite where) {
  calledFrom(where, __func__);
  return setAttrs(state_->lastError, state_->area, attrs, kAreaAttrs, 2, false,
                  "QvpPresSpace:setAttrArea", state_->clock, state_->areaAt);
}
Value QvpPresSpace::setAttrString(CallSite where) {
  calledFrom(where, __func__);
  return Value::array(copyOf(state_->string));
}
Value QvpPresSpace::setAttrString(const Value& attrs, CallSite where) {
  calledFrom(where, __func__);
  return setAttrs(state_->lastError, state_->string, attrs, kStringAttrs, 2, true,
                  "QvpPresSpace:setAttrString", state_->clock, state_->stringAt);
}

Value QvpPresSpace::setFont(CallSite where) {
  calledFrom(where, __func__);
  return state_->font;
}
Value QvpPresSpace::setFont(const Value& font, CallSite where) {
  calledFrom(where, __func__);
  Value previous = state_->font;
  if (font.isNil()) return previous;
  // NIL queries; anything else must be a QvpFont object.
  if (!font.as<QvpFont>()) {
    state_->lastError = gen::kArgument;
    raiseDrawError(gen::kArgument, "QvpPresSpace:setFont", "The value given is not a font",
                   Value::array({font}));
    return previous;
  }
  state_->font = font;
  state_->lastError = 0;
  return previous;
}

Value QvpPresSpace::drawMode(CallSite where) {
  calledFrom(where, __func__);
  return state_->drawMode;
}
// isColourValue serves here only to require a finite number; any such number is accepted as a
// mode.
Value QvpPresSpace::drawMode(const Value& mode, CallSite where) {
  calledFrom(where, __func__);
  double previous = state_->drawMode;
  if (mode.isNil()) return previous;
  if (!isColourValue(mode)) {
    state_->lastError = gen::kArgument;
    raiseDrawError(gen::kArgument, "QvpPresSpace:drawMode", "A draw mode must be a number",
                   Value::array({mode}));
    return previous;
  }
  state_->drawMode = mode.number();
  state_->lastError = 0;
  return previous;
}

Value QvpPresSpace::lastError(CallSite where) const {
  calledFrom(where, __func__);
  return state_->lastError;
}

// Equal numbers, as at the start when both are 0, choose the foreground.
double QvpPresSpace::lineColour() const {
  return state_->lineAt > state_->foregroundAt ? state_->line[0].number() : state_->foreground;
}
double QvpPresSpace::areaColour() const {
  return state_->areaAt > state_->foregroundAt ? state_->area[0].number() : state_->foreground;
}
double QvpPresSpace::stringColour() const {
  return state_->stringAt > state_->foregroundAt ? state_->string[0].number() : state_->foreground;
}
// Falls back to {1, 0} when element 6 does not read as a point.
Point QvpPresSpace::baseline() const {
  auto p = toPoint(state_->string[kBaselineElement - 1]);
  return p ? *p : Point{1, 0};
}
// A non-number, non-finite or sub-1 width draws as 1, and widths are capped at 100: 0.5 gives 1, 3
// gives 3 and 250 gives 100.
double QvpPresSpace::lineWidth() const {
  const Value& w = state_->line[1];
  double width = w.isNumber() ? w.number() : 1;
  return std::isfinite(width) && width >= 1 ? std::min(width, 100.0) : 1;
}
QvpFontPtr QvpPresSpace::currentFont() const { return state_->font.as<QvpFont>(); }
Point QvpPresSpace::currentPosition() const { return state_->current; }
void QvpPresSpace::setCurrentPosition(Point p) { state_->current = p; }

// ---- trace -----------------------------------------------------------------------------

void QvpPresSpace::startTrace() {
  // Lines from an earlier trace are discarded.
  state_->trace.clear();
  state_->tracing = true;
}
std::vector<std::string> QvpPresSpace::stopTrace() {
  state_->tracing = false;
  // The lines are moved out; startTrace clears the vector before it is used again.
  return std::move(state_->trace);
}
bool QvpPresSpace::tracing() const { return state_->tracing; }
void QvpPresSpace::traceLine(std::string line) {
  if (state_->tracing) state_->trace.push_back(std::move(line));
}

// ---- drawing ---------------------------------------------------------------------------

namespace {

// One flag for the whole process, shared by every presentation space.
bool& contextReuse() {
  static bool on = true;
  return on;
}

// A fresh context on the back buffer: clipped to the device pixels of `clip`, antialiasing
// off, user space the window's own (y up, pixel centres on whole numbers). The buffer's
// device scale lies beneath: at scale 2 a logical pixel is drawn as 2 x 2 device pixels,
// at a fractional scale Cairo's pixel centres are moved to round halves up (snap.h).
cairo_t* makeContext(cairo_surface_t* surface, const DeviceRect& window, const DeviceRect& clip) {
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    return nullptr;
  }
  const double scale = bufferScale(surface);
  // The clip is laid down in device pixels of the scaled buffer, before any transform is set.
  addDevicePixels(cr, clip, scale);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (!wholeScale(scale)) cairo_translate(cr, kCairoHalfUp / scale, kCairoHalfUp / scale);
  // With window {x 10, y 20, h 100} user {0, 0} lands at device {10.5, 119.5}, the centre of the
  // window's bottom row, and user y 99 at 20.5, its top row.
  cairo_translate(cr, window.x + 0.5, window.y + window.h - 1 + 0.5);
  cairo_scale(cr, 1, -1);
  return cr;
}

}  // namespace

void setDrawingContextReuse(bool on) { contextReuse() = on; }

// Making a context and its clip costs more than many a primitive, and a control's Paint
// draws dozens of them: the space keeps one and hands it out again, its state saved and
// restored around each primitive, for as long as the window's region and clip stay the
// same.
std::shared_ptr<cairo_t> QvpPresSpace::beginDrawing() {
  // Nothing is drawn before Create or after Destroy; callers take a null context as nothing to
  // draw.
  if (!isCreated() || !state_->device) return nullptr;
  cairo_surface_t* surface = state_->device->surface();
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  DeviceRect window = state_->device->deviceRect();
  DeviceRect clip = state_->device->clipRect();
  // Only an image surface is limited to its buffer's size here.
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
    clip = intersect(clip, bufferRect(surface));
  clip = intersect(clip, window);
  if (clip.empty()) return nullptr;
  // Recorded even when a fresh, unkept context is returned below.
  state_->drawingSurface = surface;
  state_->drawingClip = clip;

  auto& ctx = state_->context;
  // With reuse off, or with the kept context already out (a primitive drawing inside another), a
  // fresh context is made and destroyed when its shared_ptr is released.
  if (!contextReuse() || ctx.inUse) {
    cairo_t* cr = makeContext(surface, window, clip);
    if (!cr) return nullptr;
    return std::shared_ptr<cairo_t>(cr, cairo_destroy);
  }
  // The kept context is rebuilt when the surface, window or clip changed or when Cairo has put it
  // in an error state.
  if (!ctx.cr || ctx.surface != surface || !(ctx.window == window) || !(ctx.clip == clip) ||
      cairo_status(ctx.cr) != CAIRO_STATUS_SUCCESS) {
    state_->dropContext();
    ctx.cr = makeContext(surface, window, clip);
    if (!ctx.cr) return nullptr;
    ctx.surface = surface;
    ctx.window = window;
    ctx.clip = clip;
  }
  // The save here and the restore in the deleter undo whatever a primitive changes (source, width,
  // transform), and the path is emptied at both ends so that none leaks between primitives.
  cairo_save(ctx.cr);
  cairo_new_path(ctx.cr);
  ctx.inUse = true;
  // The deleter holds State itself, not this object, so releasing the context stays valid after
  // the space is gone.
  std::shared_ptr<State> state = state_;
  return std::shared_ptr<cairo_t>(ctx.cr, [state](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_restore(cr);
    state->context.inUse = false;
  });
}

// Whoever reads the back buffer's pixels (presenting, a screenshot) flushes it first.
void QvpPresSpace::endDrawing(const DeviceRect& dirty) {
  // The dirty part is limited to the device's clip; an empty result marks nothing.
  if (!state_->device) return;
  DeviceRect r = intersect(dirty, state_->device->clipRect());
  if (!r.empty()) state_->device->markDirty(r);
}

cairo_surface_t* QvpPresSpace::drawingSurface() const { return state_->drawingSurface; }
DeviceRect QvpPresSpace::drawingClip() const { return state_->drawingClip; }

double QvpPresSpace::backdrop(CallSite where) const {
  calledFrom(where, __func__);
  return state_->device ? state_->device->backdrop() : kDefaultBackground;
}

// ---- helpers for the primitives ----------------------------------------------------------

void raiseDrawError(int genCode, const std::string& operation, const std::string& description,
                    const Value& args, CallSite where) {
  // Every drawing error carries the "QVP" subsystem together with the operation, description and
  // offending arguments.
  calledFrom(where, __func__);
  ErrorSpec fault;
  fault.genCode = genCode;
  fault.subSystem = "QVP";
  fault.description = description;
  fault.operation = operation;
  fault.args = args;
  raiseError(makeError(fault));
}

// A value that is no presentation space gives gen::kArgument and an uncreated one gen::kGui; both
// return nullptr after raising.
QvpPresSpacePtr requirePresSpace(const Value& ps, const char* operation) {
  auto space = ps.as<QvpPresSpace>();
  if (!space) {
    raiseDrawError(gen::kArgument, operation, "The value given is not a presentation space",
                   Value::array({ps}));
    return nullptr;
  }
  if (!space->isCreated()) {
    raiseDrawError(gen::kGui, operation, "The presentation space is not created",
                   Value::array({ps}));
    return nullptr;
  }
  return space;
}

// Maps the four corners of a user-space box to device space and returns their bounding box widened
// by one pixel on each side. Corners reaching x 10.5 to 20.5 give left 9, right 22 and width 13. A
// NaN corner fails both comparisons and yields an empty rect.
DeviceRect deviceExtents(cairo_t* cr, double x1, double y1, double x2, double y2) {
  double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    cairo_user_to_device(cr, &x, &y);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  if (!(maxX >= minX) || !(maxY >= minY)) return {};
  // Clamp before converting so that far-off coordinates cannot overflow an int.
  auto clampInt = [](double v) { return std::clamp(v, -1e8, 1e8); };
  int left = static_cast<int>(std::floor(clampInt(minX))) - 1;
  int top = static_cast<int>(std::floor(clampInt(minY))) - 1;
  int right = static_cast<int>(std::ceil(clampInt(maxX))) + 1;
  int bottom = static_cast<int>(std::ceil(clampInt(maxY))) + 1;
  return {left, top, right - left, bottom - top};
}

// The colour number is resolved against the backdrop into the red, green, blue and alpha given to
// Cairo.
void setSourceColour(cairo_t* cr, double colour, double backdrop) {
  Rgba c = resolveColour(colour, backdrop);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

}  // namespace qv
