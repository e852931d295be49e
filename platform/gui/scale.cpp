// The scale of the top-level windows: what they open at, the desktop's changes, and the
// user's zoom (Ctrl+Plus, Ctrl+Minus, Ctrl+0), which steps every window of the program.
#include "platform/gui/scale.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/draw/snap.h"
#include "platform/gui/access.h"
#include "platform/gui/context.h"
#include "platform/gui/present.h"
#include "platform/gui/queue.h"
#include "platform/gui/state.h"
#include "platform/gui/window_node.h"

namespace qv {

namespace {

struct ScaleSlice : gui_detail::ContextSlice {
  static constexpr gui_detail::Slot kSlot = gui_detail::Slot::Scale;
  // The scale the user zoomed every window to (Ctrl+Plus, Ctrl+Minus); none while the
  // windows follow the desktop's.
  std::optional<double> zoom;
};
std::optional<double>& zoomed() { return gui_detail::slice<ScaleSlice>().zoom; }

constexpr std::array<double, 8> kZoomSteps{1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4};

// The step after (or before) `scale`, from wherever it lies between them; the last (first)
// step stays.
double nextStep(double scale, int step) {
  if (step > 0) {
    for (double s : kZoomSteps)
      if (s > scale) return s;
    return kZoomSteps.back();
  }
  for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
    if (*it < scale) return *it;
  return kZoomSteps.front();
}

}  // namespace

namespace gui_detail {

double openingScale() {
  const auto& zoom = zoomed();
  return normalScale(zoom ? *zoom : backend().scale());
}

void rescaleTopLevel(Window& top, double scale) {
  WindowNode& node = WindowNode::of(top);
  scale = normalScale(scale);
  if (!node.topLevel || top.isDestroyed() || !node.surface || scale == node.scale) return;
  node.scale = scale;
  const Size size = remakeBackBuffer(top);
  backend().resizeWindow(top, size);
  accessChanged(top, AccessChange::Extents);
  postPaint(sharedOf(&top));
}

// The user's latest word wins: a new desktop setting ends the zoom.
void desktopScaleChanged(Window& top, double scale) {
  WindowNode::of(top).desktopScale = normalScale(scale);
  zoomed().reset();
  rescaleTopLevel(top, scale);
}

// From the scale of the window the keys went to, to the same step for every window.
void zoom(Window& top, int step) {
  auto& zoom = zoomed();
  if (step == 0) {
    zoom.reset();
    for (const WindowPtr& t : topLevelWindows())
      rescaleTopLevel(*t, WindowNode::of(*t).desktopScale);
    return;
  }
  const double scale = nextStep(WindowNode::of(top).scale, step);
  zoom = scale;
  for (const WindowPtr& t : topLevelWindows()) rescaleTopLevel(*t, scale);
}

}  // namespace gui_detail
}  // namespace qv
