// QvpFont: a font from a compound name "SIZE.Face[ Bold][ Italic]", e.g. "16.Arial Bold"
// or "24.Times New Roman Bold Italic". SIZE is in points at 96 pixels per inch. The face
// is looked up through fontconfig (unknown faces fall back). A malformed name raises a
// runtime error with a clear description and leaves the font as it was.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace qv {

class QvpPresSpace;

struct FontName {
  double points = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
};
// Parses a compound name; nullopt (with `why` filled) when it is malformed: empty, no
// full stop, a size that is not a positive number up to 1000, or an empty face.
std::optional<FontName> parseCompoundName(const std::string& name, std::string* why = nullptr);

class QvpFont : public Object {
  QV_CLASS(QvpFont, Object)
 public:
  static std::shared_ptr<QvpFont> New(const Value& presSpace = {}, CallSite where = CallSite());
  // Both return true on success; a bad name raises a runtime error and returns false.
  bool Create(const Value& compoundName, CallSite where = CallSite());
  bool Configure(const Value& compoundName, CallSite where = CallSite());
  void Destroy(CallSite where = CallSite());
  std::string CompoundName(CallSite where = CallSite()) const;  // as last set successfully
  // The text layer's description of the font (family, weight, style, absolute size in
  // pixels), opaque here: the text layer reads it through fontDescription (text_context.h).
  // Null before Create.
  const void* nativeDescription() const { return desc_; }
  double pixelSize() const;
  // Names the description for caches of text layouts: equal for fonts with equal
  // descriptions, different otherwise; 0 without one.
  unsigned layoutKey() const;
  // The compound name as last set, for the platform's own messages (no call-stack entry).
  const std::string& compoundName() const { return name_; }
  // The face fontconfig chose for the description, e.g. "Liberation Sans Bold"; "" before
  // Create.
  std::string faceName() const;

  ~QvpFont() override;

 private:
  std::string name_;
  void* desc_ = nullptr;  // a PangoFontDescription, owned
  unsigned layoutKey_ = 0;
};
using QvpFontPtr = std::shared_ptr<QvpFont>;

}  // namespace qv
