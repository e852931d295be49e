/*
 * Implements ShadowText and two helpers it relies on: the lookup along a chain of class objects,
 * and darkerShade, which lowers a packed colour's brightness through HSB. Create makes the window,
 * then the presentation space on the window's device, then the default font unless one is already
 * stored. Paint finds the colour behind the caption, darkens it for the shadow, measures the
 * caption's box, resizes the control when AutoSize is set, and draws the shadow before the
 * caption. Destroy releases what Create made and then the window.
 */
#include "controls/ShadowText.h"

#include "platform/gui/access.h"

#include <algorithm>
#include <cmath>

#include "colour/attrs.h"
#include "colour/hsb.h"
#include "colour/rgb.h"
#include "platform/draw/gra.h"

namespace qv {

// A class matches its own name as well as every ancestor's; the walk ends at the root, whose base
// is null.
bool ControlClass::IsDerivedFrom(std::string_view className) const {
  for (const ControlClass* c = this; c; c = c->base) {
    if (namesEqual(c->name, className)) return true;
  }
  return false;
}

// Packed value to RGB triple, to HSB, back to RGB: any step that gives no array or number yields
// nullopt.
std::optional<double> darkerShade(double packedRgb, double brightnessDrop, CallSite where) {
  QV_ROUTINE(darkerShade, where);
  Value rgb = GRAGETRGBINTENSITY(packedRgb);
  if (!rgb.isArray()) return std::nullopt;
  Value hsb = RGBToHSB(rgb);
  if (!hsb.isArray() || hsb.length() < 3) return std::nullopt;
  // Element 3 is the brightness; it is not clamped here, so a drop of 20 from a brightness of 15
  // passes -5 to HSBToRGB.
  hsb.at(3) = hsb.element(3).number() - brightnessDrop;
  Value back = HSBToRGB(hsb);
  Value triple = Value::arrayOf(3);
  for (std::size_t i = 1; i <= 3; ++i) {
    Value channel = back.element(i);
    if (!channel.isNumber()) return std::nullopt;
    triple.at(i) = std::trunc(channel.number());
  }
  Value packed = GraMakeRGBColor(triple);
  if (!packed.isNumber()) return std::nullopt;
  return packed.number();
}

const ControlClass& ShadowText::classObject() {
  static const ControlClass cls{"ShadowText", nullptr};
  return cls;
}

ShadowText::ShadowText() : TextColor(rgbColour(0, 0, 0)) {}

void ShadowText::Init(const WindowArgs& args, CallSite where) {
  QV_METHOD(ShadowText, Init, where);
  QvpStatic::Init(args);
  Caption = "";
  Angle = 0;
  TextColor = rgbColour(0, 0, 0);
  ShadowDepth = 3;
  DefFont = "8.Arial";
  IsAuto = false;
  // AutoSize is on only when no size was given, either nil or an empty array.
  AutoSize = args.size.isNil() || (args.size.isArray() && args.size.length() == 0);
  FirstTime = true;
}

void ShadowText::makePresSpace(CallSite where) {
  QV_METHOD(ShadowText, makePresSpace, where);
  // At most one presentation space is made, and only while the window exists.
  if (oPS || !isCreated() || isDestroyed()) return;
  DevicePtr device = WinDevice();
  if (!device) return;
  auto ps = QvpPresSpace::New();
  ps->Create(Value(device), Value::array({640, 480}));
  oPS = ps;
}

void ShadowText::Create(CallSite where) {
  QV_METHOD(ShadowText, Create, where);
  QvpStatic::Create();
  if (!isCreated()) return;  // the window layer has reported why
  SetColorBG(colour_code::kNone);
  makePresSpace();
  // A font stored before Create is kept; only without one is DefFont used.
  if (!oFont) setFontCompoundName(DefFont);
  if (AutoSize) repaint();
}

void ShadowText::repaint(CallSite where) {
  QV_METHOD(ShadowText, repaint, where);
  if (!isDestroyed()) PaintAtOnce();
}

double ShadowText::shadowReference(CallSite where) {
  QV_METHOD(ShadowText, shadowReference, where);
  double ref = colour_code::kNone;
  if (ShadowRefRGB) {
    ref = *ShadowRefRGB;
  } else if (WindowPtr parent = SetParent()) {
    ref = parent->SetColorBG();
  }
  // A colour code says nothing about brightness; the shadow then darkens what the user
  // actually sees behind the caption.
  if (!GRAISRGBCOLOR(ref) && oPS) ref = oPS->backdrop();
  return ref;
}

void ShadowText::Paint() {
  QV_METHOD(ShadowText, Paint);
  // IsAuto is set while Paint resizes the control, so a Paint reached through SetSize returns at
  // once.
  if (IsAuto) return;
  if (isDestroyed() || !oPS || !oPS->isCreated()) return;

  // Black when even the backdrop cannot be darkened.
  const double nBClr = darkerShade(shadowReference(), 20).value_or(rgbColour(0, 0, 0));

  const double rad = DTOR(Angle);
  Value aAngle = Value::array({100 * COS(rad), 100 * SIN(rad)});

  Value ps(oPS);
  GRASETFONT(ps, Value(oFont));
  // Only slot 1 (the colour, first the shadow's) and slot 6 (the baseline direction, scaled to
  // 100) are set.
  Value aAttr = Value::arrayOf(12);
  aAttr.at(1) = nBClr;
  aAttr.at(6) = aAngle;
  GRASETATTRSTRING(ps, aAttr);

  const auto box = GRAQUERYTEXTBOX(ps, Caption);
  const Point p1 = box[0], p2 = box[1], p3 = box[2], p4 = box[3];
  const double d = ShadowDepth;

  if (AutoSize) {
    IsAuto = true;
    // For corners with x up to 40 and a depth of 3 the width is 40 + 3 + 5 = 48.
    const double width =
        std::max({std::abs(p1.x), std::abs(p2.x), std::abs(p3.x), std::abs(p4.x)}) + std::abs(d) +
        5;
    const double height = std::max({std::abs(p3.y), std::abs(p4.y) + std::abs(p1.y), std::abs(p1.y),
                                    std::abs(p2.y)}) +
                          std::abs(d) + 5;
    const Size now = CurrentSize();
    if (width != now.w || height != now.h) SetSize(Size{width, height});
    IsAuto = false;
    // The resize may have destroyed the control.
    if (isDestroyed()) return;
  }

  const Size size = CurrentSize();
  double nX = 0, nY = 0;
  if (Angle >= 0) {
    // Centring example: width 60, largest x 40, depth 3, p1.x equal to p2.x gives (60 - 40 - 3 -
    // 5) / 2 = 6.
    nX = (size.w - std::max({p1.x, p2.x, p3.x, p4.x}) - d - 5 + std::abs(p1.x - p2.x)) / 2;
    nY = (size.h - std::max({p1.y, p2.y, p3.y, p4.y}) + d + 5) / 2;
  } else {
    nX = (size.w - std::abs(p3.x) - std::abs(d) - 5 + std::abs(p1.x - p2.x)) / 2;
    nY = (size.h + std::max(std::abs(p3.y) + std::abs(p1.y), std::abs(p4.y) + std::abs(p2.y)) -
          std::abs(d) + 5) /
         2;
  }

  // The shadow lies d pixels right and, with y up, d pixels down; the caption is then drawn over
  // it in TextColor.
  if (d != 0) GRASTRINGAT(ps, Point{nX + d, nY - d}, Caption);
  aAttr.at(1) = TextColor;
  GRASETATTRSTRING(ps, aAttr);
  GRASTRINGAT(ps, Point{nX, nY}, Caption);
}

void ShadowText::Destroy(CallSite where) {
  QV_METHOD(ShadowText, Destroy, where);
  // The font, made on the presentation space, is released first; each reset makes a second Destroy
  // skip it.
  if (oFont) {
    oFont->Destroy();
    oFont.reset();
  }
  if (oPS) {
    oPS->Destroy();
    oPS.reset();
  }
  QvpStatic::Destroy();
}

bool ShadowText::SetCaption(const std::string& cText, CallSite where) {
  QV_METHOD(ShadowText, SetCaption, where);
  const bool renamed = Caption != cText;
  Caption = cText;
  repaint();
  // The repaint happens on every call; accessibility hears only of a real change on a created
  // window.
  if (renamed && isCreated()) accessChanged(*this, AccessChange::Name);
  return true;
}

Value ShadowText::setFontCompoundName(const std::string& cFont, CallSite where) {
  QV_METHOD(ShadowText, setFontCompoundName, where);
  if (oFont) {
    std::string previous = oFont->CompoundName();
    oFont->Configure(cFont);
    return previous;
  }
  makePresSpace();
  auto font = QvpFont::New(Value(oPS));
  // A failed Create stores nothing and returns NIL.
  if (!font->Create(cFont)) return {};
  oFont = font;
  return Value(font);
}

QvpFontPtr ShadowText::SetFont(QvpFontPtr font, CallSite where) {
  QV_METHOD(ShadowText, SetFont, where);
  // The previous font is handed back, not destroyed.
  QvpFontPtr previous = std::move(oFont);
  oFont = std::move(font);
  return previous;
}

}  // namespace qv
