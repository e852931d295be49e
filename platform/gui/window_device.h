// The device of one window: its region of the top-level back buffer, which presentation
// spaces draw through. The window owns it; presentation spaces share it and may outlive the
// window, so the window detaches it when it goes and every answer then says "nothing to
// draw on".
// Internal header, included only from: platform/gui/
#pragma once

#include <cairo.h>

#include "platform/draw/device.h"
#include "platform/draw/geometry.h"
#include "platform/gui/window.h"

namespace qv {

class WindowDevice : public Device {
  QV_CLASS(WindowDevice, Device)
 public:
  explicit WindowDevice(Window* w) : w_(w) {}
  void detach() { w_ = nullptr; }

  cairo_surface_t* surface() override;
  DeviceRect deviceRect() override;
  // The window's visible region, and while a window paints at once over what lies behind
  // it, only the part it paints.
  DeviceRect clipRect() override;
  void markDirty(const DeviceRect& r) override;
  double backdrop() override;

 private:
  Window* w_;
};

}  // namespace qv
