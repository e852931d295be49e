/*
 * Builds GraphicButton on ActiveText's state machine. Paint chooses the bevel from IsShadow and
 * IsDown, then draws the picture and the caption. SetGraphic replaces the QvpBitmap held in
 * oGraph, which dropPicture destroys on each replacement and in Destroy.
 */
#include "controls/GraphicButton.h"

#include "colour/rgb.h"
#include "controls/ShadowButton.h"
#include "platform/gui/boxes.h"
#include "platform/runtime/runtime.h"

namespace qv {

void GraphicButton::Init(const WindowArgs& args, CallSite where) {
  QV_METHOD(GraphicButton, Init, where);
  ActiveText::Init(args);
  TextColor = rgbColour(155, 155, 155);
  HoverColorFG = rgbColour(0, 0, 0);
  ActivateColorFG = rgbColour(0, 255, 0);
  UseHiLites = true;
  GraphicFile = "";
  ShadowRefRGB = rgbColour(225, 225, 225);
  Type = 5;
}

void GraphicButton::Create(CallSite where) {
  QV_METHOD(GraphicButton, Create, where);
  ActiveText::Create();
}

void GraphicButton::Paint() {
  QV_METHOD(GraphicButton, Paint);
  if (isDestroyed() || !oPS || !oPS->isCreated()) return;
  // Raised under the pointer; sunk while pressed and at rest.
  if (IsShadow && !IsDown) {
    Hilite(bevelLightGrey(), bevelDarkGrey());
  } else {
    Hilite(bevelDarkGrey(), bevelLightGrey());
  }
  if (oGraph) {
    const Size s = CurrentSize();
    // The picture fills the area inside the two bevel rings: a 40 x 30 button draws it into {2, 2,
    // 38, 28}.
    oGraph->Draw(Value(oPS), Value::array({2, 2, s.w - 2, s.h - 2}),
                 Value::array({0, 0, oGraph->xSize() - 4, oGraph->ySize() - 4}));
  }
  ActiveText::Paint();
}

void GraphicButton::Motion(const Value& aPos) {
  QV_METHOD(GraphicButton, Motion);
  ObjectPtr self = weak_from_this().lock();
  // The sibling list is taken before the inherited Motion runs, and self keeps the control alive
  // through its repaint.
  Value siblings = siblingList();
  ActiveText::Motion(aPos);
  // Runs whenever the button ends in hover, so any other GraphicButton showing hover gets
  // SetOff(true), which does not pass on the dialog's focus loss.
  if (!IsShadow) return;
  switchOffSiblings("GraphicButton", siblings);
}

GraphicButton& GraphicButton::Hilite(double Hue1, double Hue2, CallSite where) {
  QV_METHOD(GraphicButton, Hilite, where);
  // With UseHiLites false, Paint draws only the picture and the caption.
  if (!UseHiLites) return *this;
  drawRectBevel(Value(oPS), CurrentSize(), Hue1, Hue2);
  return *this;
}

void GraphicButton::dropPicture(CallSite where) {
  QV_METHOD(GraphicButton, dropPicture, where);
  // With no picture it does nothing; resetting after Destroy leaves a later SetGraphic or Destroy
  // nothing to destroy again.
  if (!oGraph) return;
  oGraph->Destroy();
  oGraph.reset();
}

GraphicButton& GraphicButton::SetGraphic(const Value& GR, CallSite where) {
  QV_METHOD(GraphicButton, SetGraphic, where);
  // Handing the button its own picture again keeps it: destroying it first would leave a
  // destroyed bitmap behind.
  if (oGraph && GR.isObject() && GR.object() == oGraph) {
    GraphicFile = "";
    return *this;
  }
  dropPicture();
  if (GR.isText()) {
    GraphicFile = GR;
    // A name with no existing file leaves oGraph null but still records GraphicFile.
    if (FILE(GR.text())) {
      oGraph = QvpBitmap::New();
      oGraph->Create();
      // A file that is no readable image leaves an empty picture, which draws nothing.
      (void)oGraph->LoadFile(GR);
    } else {
      MSGBOX("ERROR in GraphicButton no file " + GR.text(), "ERROR");
    }
  } else if (GR.isNumber()) {
    GraphicFile = GR;
    oGraph = QvpBitmap::New();
    oGraph->Create();
    if (!oGraph->Load(Value(), GR)) MSGBOX("ERROR in GraphicButton no resource!", "ERROR");
  } else if (auto bitmap = GR.as<QvpBitmap>(); bitmap && GR.object()->IsDerivedFrom("QvpBitmap")) {
    GraphicFile = "";
    // The handed-over bitmap is now owned: the next SetGraphic or Destroy destroys it.
    oGraph = bitmap;
  } else {
    // The previous picture is already gone by here, so a rejected value leaves the button with
    // none.
    MSGBOX("ERROR in GraphicButton no Bitmap!", "ERROR");
  }
  return *this;
}

void GraphicButton::Destroy(CallSite where) {
  QV_METHOD(GraphicButton, Destroy, where);
  dropPicture();
  ActiveText::Destroy();
}

const ControlClass& GraphicButton::INITCLASS() {
  static const ControlClass cls{"GraphicButton", &ActiveText::INITCLASS()};
  return cls;
}

}  // namespace qv
