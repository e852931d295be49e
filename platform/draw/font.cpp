/*
 * Parses compound font names and turns them into Pango font descriptions that QvpFont owns.
 * Configure checks the name, and only after it parses does it free the old description. It then
 * builds the new one field by field and gives it a layout key from a process-wide table, so equal
 * descriptions share cached layouts. faceName asks the shared text context which face fontconfig
 * actually picked.
 */
#include "platform/draw/font.h"

#include <pango/pangocairo.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/draw/draw_util.h"
#include "platform/draw/text_context.h"
#include "platform/runtime/error.h"

namespace qv {

namespace {

// The font's description, kept untyped in font.h so that Pango stays out of it.
PangoFontDescription* asPango(void* desc) { return static_cast<PangoFontDescription*>(desc); }

constexpr double kMaxPoints = 1000;
// 96 pixels per inch over 72 points per inch: a 12-point font is 16 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// One number for each description ever made: fonts with equal descriptions lay text out
// alike, so they share their cached layouts.
unsigned layoutKeyOf(const PangoFontDescription* d) {
  static std::mutex lock;
  static std::unordered_map<std::string, unsigned> keys;
  char* text = pango_font_description_to_string(d);
  std::string name = text ? text : "";
  g_free(text);
  std::lock_guard<std::mutex> hold(lock);
  // A description not seen before gets size + 1, so keys start at 1 and 0 stays free for a font
  // without a description. emplace leaves an existing entry as it is, and the mutex guards the
  // static map across threads.
  return keys.emplace(name, static_cast<unsigned>(keys.size() + 1)).first->second;
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Removes `suffix` (" Bold", " Italic") from the end of `face`, ignoring case.
bool stripSuffix(std::string& face, std::string_view suffix) {
  if (face.size() < suffix.size()) return false;
  std::string_view tail(face.data() + face.size() - suffix.size(), suffix.size());
  if (!namesEqual(tail, suffix)) return false;
  face.erase(face.size() - suffix.size());
  face.erase(face.find_last_not_of(" \t") + 1);
  return true;
}

PangoFontDescription* describe(const FontName& name) {
  // Field by field: Pango's own parser would read words of the family ("Roman" in
  // "Times New Roman") as a style.
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, name.family.c_str());
  pango_font_description_set_weight(d, name.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, name.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // The size is absolute, in pixels times PANGO_SCALE: 16 points gives about 21.33 pixels.
  pango_font_description_set_absolute_size(d, name.points * kPixelsPerPoint * PANGO_SCALE);
  return d;
}

}  // namespace

std::optional<FontName> parseCompoundName(const std::string& name, std::string* why) {
  auto fail = [&](std::string text) -> std::optional<FontName> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  if (trimmed(name).empty()) return fail("the name is empty");
  std::size_t dot = name.find('.');
  if (dot == std::string::npos)
    return fail("the name has no full stop between point size and face (\"16.Arial\")");
  std::string size = trimmed(name.substr(0, dot));
  if (size.empty()) return fail("the point size before the full stop is missing");
  for (char c : size) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return fail("the point size \"" + size + "\" is not a positive whole number");
  }
  // More than six digits is refused before strtod, so a huge digit string never reaches the
  // conversion. Shorter strings are checked against kMaxPoints below.
  if (size.size() > 6) return fail("the point size " + size + " is larger than 1000");
  double points = std::strtod(size.c_str(), nullptr);
  // A size of "0" or "000" parses to 0 and is refused here.
  if (points <= 0) return fail("the point size must be larger than 0");
  if (points > kMaxPoints) return fail("the point size " + size + " is larger than 1000");

  FontName out;
  out.points = points;
  std::string face = name.substr(dot + 1);
  // Trailing blanks go first so that the suffix checks see the true end of the face.
  face.erase(face.find_last_not_of(" \t") + 1);
  if (stripSuffix(face, " Italic")) out.italic = true;
  // Italic is tested before Bold, so "Times Bold Italic" sets both flags. "Times Italic Bold"
  // leaves the family "Times Italic" with only bold set.
  if (stripSuffix(face, " Bold")) out.bold = true;
  face = trimmed(face);
  if (face.empty()) return fail("the face name after the full stop is missing");
  out.family = face;
  return out;
}

std::shared_ptr<QvpFont> QvpFont::New(const Value& presSpace, CallSite where) {
  calledFrom(where, __func__);
  (void)presSpace;  // every presentation space shares one font map
  return std::make_shared<QvpFont>();
}

bool QvpFont::Create(const Value& compoundName, CallSite where) {
  calledFrom(where, __func__);
  // Create follows the same rules as Configure: a bad name leaves the font untouched.
  return Configure(compoundName);
}

bool QvpFont::Configure(const Value& compoundName, CallSite where) {
  calledFrom(where, __func__);
  std::string why;
  std::optional<FontName> parsed;
  if (!compoundName.isText()) {
    why = "the name must be a text";
  } else {
    parsed = parseCompoundName(compoundName.text(), &why);
  }
  if (!parsed) {
    // A value that is not text is named only as "given" in the message.
    std::string shown = compoundName.isText() ? "\"" + compoundName.text() + "\"" : "given";
    raiseDrawError(gen::kArgument, "QvpFont:Configure",
                   "Invalid font compound name " + shown + ": " + why,
                   Value::array({compoundName}));
    return false;
  }
  // The old description is freed only here, after parsing succeeded, so a failed call keeps the
  // previous font.
  if (desc_) pango_font_description_free(asPango(desc_));
  desc_ = describe(*parsed);
  name_ = compoundName.text();
  layoutKey_ = layoutKeyOf(asPango(desc_));
  return true;
}

void QvpFont::Destroy(CallSite where) {
  calledFrom(where, __func__);
  if (desc_) pango_font_description_free(asPango(desc_));
  desc_ = nullptr;
  // name_ is kept, so CompoundName still reports the last name after Destroy.
  layoutKey_ = 0;
}

std::string QvpFont::CompoundName(CallSite where) const {
  calledFrom(where, __func__);
  return name_;
}
double QvpFont::pixelSize() const {
  // The reverse of describe's scaling: the stored absolute size is divided by PANGO_SCALE, giving
  // pixels, not points.
  return desc_ ? pango_font_description_get_size(asPango(desc_)) / static_cast<double>(PANGO_SCALE)
               : 0;
}
unsigned QvpFont::layoutKey() const { return layoutKey_; }

std::string QvpFont::faceName() const {
  if (!desc_) return {};
  // The loaded font's own description shows the face fontconfig substituted, not the family that
  // was requested.
  PangoFont* font = pango_context_load_font(textContext(), asPango(desc_));
  if (!font) return {};
  PangoFontDescription* real = pango_font_describe(font);
  std::string out =
      pango_font_description_get_family(real) ? pango_font_description_get_family(real) : "";
  // Any weight from bold up, and any style other than normal (oblique too), adds its suffix.
  if (pango_font_description_get_weight(real) >= PANGO_WEIGHT_BOLD) out += " Bold";
  if (pango_font_description_get_style(real) != PANGO_STYLE_NORMAL) out += " Italic";
  pango_font_description_free(real);
  g_object_unref(font);
  return out;
}

QvpFont::~QvpFont() {
  if (desc_) pango_font_description_free(asPango(desc_));
}

}  // namespace qv
