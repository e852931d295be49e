// A drawing device over a plain Cairo image surface, for drawing tests that need no window
// layer (runtime errors are recorded by the test support's ErrorRecorder).
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/colours.h"
#include "platform/draw/device.h"
#include "platform/draw/presspace.h"
#include "platform/runtime/error.h"
#include "tests/support/error_recorder.h"
#include "tests/support/pixels.h"

namespace qv::test {

// The window sits at (left, top) of a larger back buffer, so that clipping to the window
// can be seen in the pixels around it. At `scale` 2 the buffer holds 2 x 2 pixels for each
// logical pixel, as a window's on a screen of double density; devicePixel and the buffer's
// size count those pixels.
class TestDevice : public Device {
 public:
  TestDevice(int w, int h, int margin = 0, double backdrop = packRgb(255, 255, 255),
             double scale = 1)
      : rect_{margin, margin, w, h}, backdrop_(backdrop) {
    surface_ = makeBackBuffer(w + 2 * margin, h + 2 * margin, scale);
    clear(0xffffffff);
  }
  ~TestDevice() override { cairo_surface_destroy(surface_); }

  cairo_surface_t* surface() override { return surface_; }
  DeviceRect deviceRect() override { return rect_; }
  DeviceRect clipRect() override { return rect_; }
  void markDirty(const DeviceRect& r) override { dirty_ = unite(dirty_, r); }
  double backdrop() override { return backdrop_; }

  void clear(std::uint32_t argb) {
    cairo_surface_flush(surface_);
    auto* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < cairo_image_surface_get_height(surface_); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(surface_); ++x)
        reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = argb;
    cairo_surface_mark_dirty(surface_);
  }
  // Back-buffer pixel, device coordinates (top-left origin), 0xAARRGGBB.
  std::uint32_t devicePixel(int dx, int dy) { return argbAt(surface_, dx, dy); }
  // Window pixel (x, y), y up from the window's lower-left corner.
  std::uint32_t pixel(int x, int y) { return devicePixel(rect_.x + x, rect_.y + rect_.h - 1 - y); }
  int bufferWidth() { return cairo_image_surface_get_width(surface_); }
  int bufferHeight() { return cairo_image_surface_get_height(surface_); }
  DeviceRect dirty() const { return dirty_; }
  void setBackdrop(double b) { backdrop_ = b; }

 private:
  cairo_surface_t* surface_;
  DeviceRect rect_;
  DeviceRect dirty_{};
  double backdrop_;
};

inline std::uint32_t argb(int r, int g, int b) {
  return 0xff000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
inline constexpr std::uint32_t kWhite = 0xffffffff;

// A created presentation space on a fresh test device.
struct Canvas {
  std::shared_ptr<TestDevice> device;
  QvpPresSpacePtr ps;
  Value psv;
  Canvas(int w, int h, int margin = 0, double scale = 1) {
    device = std::make_shared<TestDevice>(w, h, margin, packRgb(255, 255, 255), scale);
    ps = QvpPresSpace::New();
    ps->Create(Value(device), Value::array({640, 480}));
    psv = Value(ps);
  }
};

}  // namespace qv::test
