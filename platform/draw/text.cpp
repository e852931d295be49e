// Text: GRASTRINGAT and GRAQUERYTEXTBOX, with a cache of laid-out texts.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw/draw_util.h"
#include "platform/draw/font.h"
#include "platform/draw/gra.h"
#include "platform/draw/text_context.h"
#include "platform/runtime/sanitizer.h"

#if defined(QV_ADDRESS_SANITIZER)
// LeakSanitizer's suppressions for every program of the project (every program that
// measures or draws text links this file). Fontconfig keeps its caches as offsets rather
// than pointers, so LeakSanitizer cannot see that they are still referenced and reports
// them at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The suppressions used are not listed at exit: programs whose standard error is the
// behaviour under test keep it as it is.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace qv {

PangoContext* textContext() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96);
    PangoContext* ctx = pango_font_map_create_context(map);
    g_object_unref(map);  // the context keeps it
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
  }();
  return context;
}

const PangoFontDescription* defaultFontDescription() {
  static PangoFontDescription* d = [] {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "Arial");
    pango_font_description_set_weight(desc, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(desc, 8 * 96.0 / 72.0 * PANGO_SCALE);
    return desc;
  }();
  return d;
}

namespace {

// One laid-out text: its first (only) line and the measures the box is made of, in
// pixels relative to the start of the baseline, y growing downwards as Pango has it.
struct Laid {
  PangoLayout* layout = nullptr;
  PangoLayoutLine* line = nullptr;
  double ascent = 0, descent = 0, advance = 0;
  double inkX = 0, inkY = 0, inkW = 0, inkH = 0;
  // Without any usable font the caption is drawn as one box a character, `cell` wide
  // and `boxHeight` high, `characters` in all (blanks leave their cell empty).
  bool boxes = false;
  double cell = 0, boxHeight = 0;
  std::vector<bool> blanks;
  ~Laid() {
    if (layout) g_object_unref(layout);
  }
};

// Captions are few and drawn again and again: keep their layouts. The cache is keyed by
// the font's description and the text, and is simply emptied when it grows large.
constexpr std::size_t kMaxCachedLayouts = 512;
std::unordered_map<std::string, std::unique_ptr<Laid>>& layoutCache() {
  static std::unordered_map<std::string, std::unique_ptr<Laid>> cache;
  return cache;
}

bool& layoutReuse() {
  static bool on = true;
  return on;
}

// The size of a description in pixels (Pango's points are taken at 96 dots an inch).
double pixelsOf(const PangoFontDescription* desc) {
  double size = pango_font_description_get_size(desc) / static_cast<double>(PANGO_SCALE);
  if (!pango_font_description_get_size_is_absolute(desc)) size *= 96.0 / 72.0;
  return size > 0 && std::isfinite(size) ? size : 8 * 96.0 / 72.0;
}

// Whether the font system has any font for the description. With none at all (an empty
// font configuration) Pango still lays text out, but with measures that are garbage.
bool fontUsable(const PangoFontDescription* desc) {
  PangoFont* font = pango_context_load_font(textContext(), desc);
  if (!font) return false;
  g_object_unref(font);
  return true;
}

// Said once a compound name, on the standard error output.
void sayNoFont(const std::string& name) {
  static std::set<std::string> said;
  if (!said.insert(name).second) return;
  std::fprintf(stderr,
               "No usable font for the compound name \"%s\": the font system has none; its "
               "captions are drawn as boxes\n",
               name.c_str());
  std::fflush(stderr);
}

// The measures of a caption drawn as boxes: a cell of 0.6 em a character on the baseline,
// an em of 0.8 above it and 0.2 below.
void layAsBoxes(Laid& laid, const PangoFontDescription* desc, const std::string& text) {
  const double em = pixelsOf(desc);
  laid.boxes = true;
  laid.cell = 0.6 * em;
  laid.boxHeight = 0.7 * em;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p))
    laid.blanks.push_back(g_unichar_isspace(g_utf8_get_char(p)) != 0);
  g_free(valid);
  laid.ascent = 0.8 * em;
  laid.descent = 0.2 * em;
  laid.advance = laid.cell * static_cast<double>(laid.blanks.size());
  laid.inkX = 0;
  laid.inkY = -laid.boxHeight;
  laid.inkW = laid.advance;
  laid.inkH = laid.boxHeight;
}

const Laid& layoutFor(const QvpPresSpace& ps, const std::string& text) {
  QvpFontPtr font = ps.currentFont();
  const PangoFontDescription* desc = font ? fontDescription(*font) : nullptr;
  unsigned generation = desc ? font->layoutKey() : 0;
  if (!desc) desc = defaultFontDescription();

  std::string key = std::to_string(generation);
  key += '\x1f';
  key += text;
  auto& cache = layoutCache();
  if (!layoutReuse()) cache.clear();  // laid out afresh each time; kept only until the next
  if (auto it = cache.find(key); it != cache.end()) return *it->second;
  if (cache.size() >= kMaxCachedLayouts) cache.clear();

  auto laid = std::make_unique<Laid>();
  if (!fontUsable(desc)) {
    sayNoFont(font && fontDescription(*font) ? font->compoundName() : "8.Arial");
    layAsBoxes(*laid, desc, text);
    return *cache.emplace(std::move(key), std::move(laid)).first->second;
  }
  laid->layout = pango_layout_new(textContext());
  pango_layout_set_font_description(laid->layout, desc);
  // A caption is one line: a line break in it is shown, not obeyed.
  pango_layout_set_single_paragraph_mode(laid->layout, TRUE);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  pango_layout_set_text(laid->layout, valid, -1);
  g_free(valid);
  laid->line = pango_layout_get_line_readonly(laid->layout, 0);
  PangoRectangle ink{}, logical{};
  pango_layout_line_get_extents(laid->line, &ink, &logical);
  double s = PANGO_SCALE;
  laid->ascent = -logical.y / s;
  laid->descent = (logical.y + logical.height) / s;
  laid->advance = (logical.x + logical.width) / s;
  laid->inkX = ink.x / s, laid->inkY = ink.y / s, laid->inkW = ink.width / s,
  laid->inkH = ink.height / s;
  return *cache.emplace(std::move(key), std::move(laid)).first->second;
}

struct Turn {
  double c = 1, s = 0;
  Point apply(double x, double y) const { return {x * c - y * s, x * s + y * c}; }
};

Turn turnOf(Point baseline) {
  double len = std::hypot(baseline.x, baseline.y);
  if (!(len > 0) || !std::isfinite(len)) return {};
  return {baseline.x / len, baseline.y / len};
}

}  // namespace

void startTextEngine() { fontUsable(defaultFontDescription()); }

void setTextLayoutReuse(bool on) { layoutReuse() = on; }

std::array<Point, 5> GRAQUERYTEXTBOX(const Value& psValue, const std::string& text,
                                     CallSite where) {
  calledFrom(where, __func__);
  std::array<Point, 5> box{};
  auto ps = requirePresSpace(psValue, "GRAQUERYTEXTBOX");
  if (!ps) return box;
  const Laid& t = layoutFor(*ps, text);
  Turn turn = turnOf(ps->baseline());
  box[0] = turn.apply(0, t.ascent);
  box[1] = turn.apply(0, -t.descent);
  box[2] = turn.apply(t.advance, t.ascent);
  box[3] = turn.apply(t.advance, -t.descent);
  box[4] = turn.apply(t.advance, 0);
  return box;
}

bool GRASTRINGAT(const Value& psValue, Point pos, const std::string& text, CallSite where) {
  calledFrom(where, __func__);
  auto ps = requirePresSpace(psValue, "GRASTRINGAT");
  if (!ps) return false;
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) {
    raiseDrawError(gen::kArgument, "GRASTRINGAT", "The position must be finite numbers");
    return false;
  }
  Point baseline = ps->baseline();
  double colour = ps->stringColour();
  if (ps->tracing()) {
    std::string shown;
    for (char ch : text) {
      if (ch == '"' || ch == '\\') shown += '\\';
      shown += ch;
    }
    ps->traceLine("string " + tracePoint(pos) + " \"" + shown + "\" " + traceNumber(colour) + " " +
                  tracePoint(baseline));
  }
  auto cr = ps->beginDrawing();
  if (!cr) return true;  // nothing to draw on: not an error
  const Laid& t = layoutFor(*ps, text);
  Turn turn = turnOf(baseline);

  // Changed pixels: the ink and the logical box, turned, around the start.
  double x1 = std::min(t.inkX, 0.0), x2 = std::max(t.inkX + t.inkW, t.advance);
  double up = std::max(-t.inkY, t.ascent), down = std::max(t.inkY + t.inkH, t.descent);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (Point corner :
       {turn.apply(x1, up), turn.apply(x1, -down), turn.apply(x2, up), turn.apply(x2, -down)}) {
    minX = std::min(minX, pos.x + corner.x), maxX = std::max(maxX, pos.x + corner.x);
    minY = std::min(minY, pos.y + corner.y), maxY = std::max(maxY, pos.y + corner.y);
  }
  DeviceRect dirty = deviceExtents(cr.get(), minX, minY, maxX, maxY);
  // Text wholly outside the window is not handed to Cairo: far-off positions would
  // overflow its fixed-point coordinates.
  if (intersect(dirty, ps->device()->deviceRect()).empty()) return true;

  double dx = pos.x, dy = pos.y;
  cairo_user_to_device(cr.get(), &dx, &dy);
  cairo_identity_matrix(cr.get());
  cairo_translate(cr.get(), dx, dy);
  // Device y grows downwards: a counter-clockwise turn in the window is a negative one.
  cairo_rotate(cr.get(), -std::atan2(turn.s, turn.c));
  setSourceColour(cr.get(), colour, ps->backdrop());
  if (t.boxes) {
    // One outlined box a character, a little narrower than its cell.
    cairo_set_line_width(cr.get(), std::max(1.0, t.cell / 8));
    for (std::size_t i = 0; i < t.blanks.size(); ++i) {
      if (t.blanks[i]) continue;
      cairo_rectangle(cr.get(), t.cell * (static_cast<double>(i) + 0.15), -t.boxHeight,
                      t.cell * 0.7, t.boxHeight);
    }
    cairo_stroke(cr.get());
  } else {
    cairo_move_to(cr.get(), 0, 0);
    pango_cairo_show_layout_line(cr.get(), t.line);
  }
  cr.reset();
  ps->endDrawing(dirty);
  return true;
}

}  // namespace qv
