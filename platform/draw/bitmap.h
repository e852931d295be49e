// QvpBitmap: a picture from an image file or from the program's resources.
//
// LoadFile reads BMP in every layout in use and PNG (bitmap_decoder.h). A missing,
// truncated, oversized or hostile file, or a name that is not a regular file, answers false
// and leaves an empty bitmap (size 0 x 0) whose Draw draws nothing and does not fail.
// Draw composites the picture over what is already there: transparent pixels let it show.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/bitmap_decoder.h"
#include "platform/runtime/value.h"

namespace qv {

class QvpBitmap : public Object {
  QV_CLASS(QvpBitmap, Object)
 public:
  static std::shared_ptr<QvpBitmap> New(const Value& presSpace = {}, CallSite where = CallSite());
  QvpBitmap& Create(const Value& presSpace = {}, CallSite where = CallSite());
  bool LoadFile(const Value& fileName, CallSite where = CallSite());
  // Load(NIL, nId): a bitmap of the program's resources; false when there is none.
  bool Load(const Value& module, const Value& id, CallSite where = CallSite());
  double xSize(CallSite where = CallSite()) const;
  double ySize(CallSite where = CallSite()) const;
  // Maps source rectangle {x1, y1, x2, y2} of the bitmap (y up, origin lower-left) onto
  // target rectangle {x1, y1, x2, y2} of the presentation space, scaling where sizes
  // differ; the pixels from x1 up to (not including) x2 are copied.
  bool Draw(const Value& presSpace, const Value& target, const Value& source,
            CallSite where = CallSite());
  void Destroy(CallSite where = CallSite());
  bool isDestroyed() const;
  cairo_surface_t* surface() const;  // null when empty

  ~QvpBitmap() override;

 private:
  // At a fractional scale the picture is first stretched over the target's device pixels,
  // then copied there one to one. The stretched copy is kept for the next Draw of the same
  // size and source (a control draws its picture at every repaint).
  struct Stretch {
    int w = 0, h = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, scale = 0;
    bool operator==(const Stretch&) const = default;
  };
  cairo_surface_t* stretchedTo(const Stretch& want);
  // The bitmap as a source for the device pixels from (x, y) on, stretched as `to` says,
  // where device pixel p lies at user p / unit (1 in a copy of its own).
  cairo_pattern_t* stretchPattern(const Stretch& to, int x, int y, double unit) const;
  void dropPictures();

  cairo_surface_t* surface_ = nullptr;
  cairo_surface_t* stretched_ = nullptr;
  Stretch stretchedFor_;
  bool destroyed_ = false;
};
using QvpBitmapPtr = std::shared_ptr<QvpBitmap>;

// Whether bitmaps keep their stretched copy between draws (the default) or stretch afresh
// each time. The pictures are the same; tests compare both.
void setStretchedPictureReuse(bool on);

// The program's embedded bitmap resources: the raw file bytes of resource `id`, or null.
struct ResourceBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};
ResourceBytes findBitmapResource(int id);

}  // namespace qv
