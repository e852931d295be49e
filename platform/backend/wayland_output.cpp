// The outputs: their integer scale and size, the outputs each window is on, and an output
// going away under its windows.
#include <algorithm>

#include "platform/backend/wayland.h"
#include "platform/backend/wayland_internal.h"
#include "platform/draw/snap.h"

namespace qv {

namespace wayland {

namespace {

void onGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {}

void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* o = static_cast<Output*>(data);
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  o->modeWidth = std::max(0, width);
  o->modeHeight = std::max(0, height);
}

void onScale(void* data, wl_output*, int32_t factor) {
  // A scale below 1 is no scale a buffer can have: taken as 1.
  static_cast<Output*>(data)->pendingScale = std::max(1, factor);
}

void onDone(void* data, wl_output*) {
  auto* o = static_cast<Output*>(data);
  if (o->scale == o->pendingScale) return;
  o->scale = o->pendingScale;
  for (auto& w : o->conn->windows)
    if (std::find(w->outputs.begin(), w->outputs.end(), o) != w->outputs.end()) outputsChanged(*w);
}

void onName(void* data, wl_output*, const char* name) {
  if (name && *name) static_cast<Output*>(data)->name = name;
}

void onDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {onGeometry, onMode, onDone,
                                            onScale,    onName, onDescription};

}  // namespace

void addOutput(Connection& c, uint32_t id, uint32_t version) {
  auto o = std::make_unique<Output>();
  o->conn = &c;
  o->globalName = id;
  o->name = "output " + std::to_string(id);
  o->output = static_cast<wl_output*>(
      wl_registry_bind(c.registry, id, &wl_output_interface, std::max<uint32_t>(1, version)));
  wl_output_add_listener(o->output, &kOutputListener, o.get());
  c.outputs.push_back(std::move(o));
}

void destroyOutput(Output& o) {
  if (!o.output) return;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(o.output)) >=
      WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(o.output);
  else
    wl_output_destroy(o.output);
  o.output = nullptr;
}

bool removeOutput(Connection& c, uint32_t id) {
  auto it = std::find_if(c.outputs.begin(), c.outputs.end(),
                         [&](const auto& o) { return o->globalName == id; });
  if (it == c.outputs.end()) return false;
  Output* gone = it->get();
  // The compositor need not say that the windows left it: they did.
  for (auto& w : c.windows) {
    auto on = std::find(w->outputs.begin(), w->outputs.end(), gone);
    if (on == w->outputs.end()) continue;
    w->outputs.erase(on);
    outputsChanged(*w);
  }
  destroyOutput(*gone);
  c.outputs.erase(it);
  return true;
}

Output* outputOf(Connection& c, wl_output* o) {
  for (auto& out : c.outputs)
    if (out->output == o) return out.get();
  return nullptr;
}

int outputsScale(const Connection& c) {
  int scale = 1;
  for (auto& o : c.outputs) scale = std::max(scale, o->scale);
  return scale;
}

}  // namespace wayland

std::vector<std::string> WaylandBackend::outputsOf(const Window& top) const {
  std::vector<std::string> names;
  if (const wayland::WindowState* w = c_->windowOf(top))
    for (const wayland::Output* o : w->outputs) names.push_back(o->name);
  return names;
}

int WaylandBackend::preferredScaleOf(const Window& top) const {
  const wayland::WindowState* w = c_->windowOf(top);
  return w ? w->preferred120 : 0;
}

// The first output's size in logical pixels at the desktop's scale; a compositor without
// outputs (or that has not said their size) gets the size a headless run has.
Size WaylandBackend::screenSize() const {
  for (auto& o : c_->outputs) {
    if (o->modeWidth <= 0 || o->modeHeight <= 0) continue;
    const DeviceRect logical =
        logicalPixelsOf(DeviceRect{0, 0, o->modeWidth, o->modeHeight}, c_->scale);
    return Size{double(logical.w), double(logical.h)};
  }
  return Size{1280, 1024};
}

}  // namespace qv
