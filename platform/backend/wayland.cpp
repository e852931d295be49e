#include "platform/backend/wayland.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qv::wayland {

namespace {

struct Native {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
};

Native nativeOf(SDL_Window* w) {
  if (!w) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return {};
  return Native{info.info.wl.display, info.info.wl.surface};
}

// The globals a probe looks for, by interface name.
struct Globals {
  bool compositor = false, shm = false, wmBase = false, seat = false;
};

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  const std::string name = interface;
  if (name == "wl_compositor") g->compositor = true;
  if (name == "wl_shm") g->shm = true;
  if (name == "xdg_wm_base") g->wmBase = true;
  if (name == "wl_seat") g->seat = true;
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kProbeListener = {onGlobal, onGlobalRemove};

// What went wrong on a connection, in words.
std::string failureOf(wl_display* d) {
  const int err = wl_display_get_error(d);
  if (err != EPROTO) return std::strerror(err ? err : EPIPE);
  const wl_interface* interface = nullptr;
  uint32_t id = 0;
  const uint32_t code = wl_display_get_protocol_error(d, &interface, &id);
  return "protocol error " + std::to_string(code) + " on " +
         (interface ? interface->name : "an unknown object") + "@" + std::to_string(id);
}

}  // namespace

std::string displayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

std::string probeCompositor() {
  const std::string name = displayName();
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return "cannot connect to the Wayland compositor " + name + ": " + std::strerror(errno);
  Globals g;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &kProbeListener, &g);
  std::string problem;
  if (wl_display_roundtrip(d) < 0) {
    problem = "the Wayland compositor " + name + " does not answer: " + failureOf(d);
  } else {
    std::vector<std::string> missing;
    if (!g.compositor) missing.push_back("no wl_compositor");
    if (!g.shm) missing.push_back("no shared memory (wl_shm)");
    if (!g.wmBase) missing.push_back("no xdg-shell (xdg_wm_base)");
    if (!g.seat) missing.push_back("no seat (no keyboard or pointer)");
    for (std::size_t i = 0; i < missing.size(); ++i)
      problem += (i == 0 ? "the Wayland compositor " + name + " offers " : ", ") + missing[i];
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(d);
  return problem;
}

bool isWayland(SDL_Window* w) { return nativeOf(w).display != nullptr; }

bool connectionLost(SDL_Window* anyWindow, std::string* why) {
  const Native n = nativeOf(anyWindow);
  if (!n.display || wl_display_get_error(n.display) == 0) return false;
  if (why) *why = failureOf(n.display);
  return true;
}

// ---- presenting ---------------------------------------------------------------------------

struct Presenter::Shm {
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;

  ~Shm() {
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (queue) wl_event_queue_destroy(queue);
  }
};

struct Presenter::Buffer {
  wl_buffer* buffer = nullptr;
  void* data = MAP_FAILED;
  std::size_t size = 0;
  int w = 0, h = 0, stride = 0;
  // Held by the compositor: attached, and not yet released.
  bool busy = false;
  // Rectangles shown since this buffer was last filled: its pixels there are stale.
  std::vector<DeviceRect> stale;
  bool whole = true;  // every pixel is stale (a new buffer)

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (data != MAP_FAILED) munmap(data, size);
  }
};

namespace {

void onShmGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t) {
  auto** shm = static_cast<wl_shm**>(data);
  if (!*shm && std::strcmp(interface, "wl_shm") == 0)
    *shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
}

const wl_registry_listener kShmListener = {onShmGlobal, onGlobalRemove};

void onRelease(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }

const wl_buffer_listener kBufferListener = {onRelease};

// Beyond this many buffers held at once, the oldest is drawn into again (the compositor
// keeps one or two; more is a compositor that does not let go).
constexpr std::size_t kMaxBuffers = 4;
// More stale rectangles than this go as their union.
constexpr std::size_t kMaxStale = 64;

}  // namespace

Presenter::Presenter(SDL_Window* window) : window_(window), shm_(std::make_unique<Shm>()) {
  const Native n = nativeOf(window);
  if (!n.display || !n.surface) {
    error_ = "the window has no Wayland surface";
    return;
  }
  display_ = n.display;
  surface_ = n.surface;
  shm_->queue = wl_display_create_queue(display_);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  if (!shm_->queue || !wrapper) {
    if (wrapper) wl_proxy_wrapper_destroy(wrapper);
    error_ = "no event queue for the window's buffers";
    return;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), shm_->queue);
  shm_->registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(shm_->registry, &kShmListener, &shm_->shm);
  if (wl_display_roundtrip_queue(display_, shm_->queue) < 0) {
    error_ = "the Wayland compositor does not answer: " + failureOf(display_);
    return;
  }
  if (!shm_->shm) {
    error_ = "the Wayland compositor offers no shared memory (wl_shm)";
    return;
  }
  ok_ = true;
}

Presenter::~Presenter() {
  buffers_.clear();
  shm_.reset();
}

int Presenter::buffersHeld() const {
  return static_cast<int>(
      std::count_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return b->busy; }));
}

bool Presenter::makeBuffer(int w, int h) {
  auto b = std::make_unique<Buffer>();
  b->w = w;
  b->h = h;
  b->stride = w * 4;
  b->size = static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(h);
  const int fd = memfd_create("window-buffer", MFD_CLOEXEC);
  if (fd < 0) {
    error_ = std::string("no shared memory for the window's pixels: ") + std::strerror(errno);
    return false;
  }
  if (ftruncate(fd, static_cast<off_t>(b->size)) != 0) {
    error_ = std::string("no shared memory for the window's pixels: ") + std::strerror(errno);
    close(fd);
    return false;
  }
  b->data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (b->data == MAP_FAILED) {
    error_ = std::string("no shared memory for the window's pixels: ") + std::strerror(errno);
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_->shm, fd, static_cast<int32_t>(b->size));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, b->stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(b->buffer, &kBufferListener, &b->busy);
  buffers_.push_back(std::move(b));
  ++made_;
  return true;
}

Presenter::Buffer* Presenter::freeBuffer(int w, int h) {
  // Buffers of another size are of no more use (the window's size in pixels changed).
  buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(),
                                [&](const auto& b) { return b->w != w || b->h != h; }),
                 buffers_.end());
  wl_display_dispatch_queue_pending(display_, shm_->queue);
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (auto& b : buffers_)
      if (!b->busy) return b.get();
    if (buffers_.size() < 2) break;
    // The compositor lets a buffer go once it has taken the next one: ask it to catch up.
    if (attempt == 0 && wl_display_roundtrip_queue(display_, shm_->queue) < 0) return nullptr;
  }
  if (buffers_.size() < kMaxBuffers) return makeBuffer(w, h) ? buffers_.back().get() : nullptr;
  // A compositor that holds every buffer: draw into the one held longest.
  auto* oldest = buffers_.front().get();
  std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.end());
  return oldest;
}

void Presenter::commit() {
  if (!ok_ || made_ == 0 || wl_display_get_error(display_) != 0) return;
  wl_surface_commit(surface_);
  wl_display_flush(display_);
}

bool Presenter::present(cairo_surface_t* backBuffer, const std::vector<DeviceRect>& rects) {
  if (!ok_ || !backBuffer) return false;
  if (wl_display_get_error(display_) != 0) {
    error_ = "the connection to the Wayland compositor is lost: " + failureOf(display_);
    return false;
  }
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w <= 0 || h <= 0) return true;
  Buffer* b = freeBuffer(w, h);
  if (!b) {
    if (error_.empty()) error_ = "no buffer for the window's pixels: " + failureOf(display_);
    return false;
  }
  const DeviceRect bounds{0, 0, w, h};
  // What this frame changes is stale in every other buffer.
  for (auto& other : buffers_) {
    if (other.get() == b || other->whole) continue;
    other->stale.insert(other->stale.end(), rects.begin(), rects.end());
    if (other->stale.size() > kMaxStale) {
      DeviceRect all = other->stale.front();
      for (const DeviceRect& r : other->stale) all = unite(all, r);
      other->stale.assign(1, all);
    }
  }
  // What the buffer lacks: this frame, and what changed since it was last filled, less
  // what this frame covers anyway (a whole frame after a whole frame is copied once).
  std::vector<DeviceRect> fill = rects;
  if (b->whole) fill.assign(1, bounds);
  for (const DeviceRect& stale : b->whole ? std::vector<DeviceRect>{} : b->stale) {
    const bool covered = std::any_of(rects.begin(), rects.end(), [&](const DeviceRect& r) {
      return intersect(r, stale).w == stale.w && intersect(r, stale).h == stale.h;
    });
    if (!covered) fill.push_back(stale);
  }
  cairo_surface_flush(backBuffer);
  const auto* src = cairo_image_surface_get_data(backBuffer);
  const int srcStride = cairo_image_surface_get_stride(backBuffer);
  const DeviceRect srcBounds{0, 0, cairo_image_surface_get_width(backBuffer),
                             cairo_image_surface_get_height(backBuffer)};
  auto* dst = static_cast<unsigned char*>(b->data);
  if (b->whole) std::memset(dst, 0, b->size);
  // The compositor's scale above the program's (an output at 3 for a picture made at 2):
  // the picture is scaled up to the window's pixels, the whole of it each time.
  const bool scaled = srcBounds.w != w || srcBounds.h != h;
  if (scaled) {
    fill.clear();
    b->whole = true;
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(dst, CAIRO_FORMAT_RGB24, w, h, b->stride);
    cairo_t* cr = cairo_create(target);
    // The back buffer carries its own device scale: it paints as its logical size.
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(backBuffer, &sx, &sy);
    cairo_scale(cr, double(w) * sx / srcBounds.w, double(h) * sy / srcBounds.h);
    cairo_set_source_surface(cr, backBuffer, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
  }
  // Cairo's ARGB32 and wl_shm's XRGB8888 are the same 32-bit pixel in native byte order.
  for (const DeviceRect& f : fill) {
    const DeviceRect r = intersect(intersect(f, bounds), srcBounds);
    if (r.empty()) continue;
    for (int y = r.y; y < r.y + r.h; ++y)
      std::memcpy(dst + static_cast<std::size_t>(y) * b->stride + r.x * 4,
                  src + static_cast<std::size_t>(y) * srcStride + r.x * 4,
                  static_cast<std::size_t>(r.w) * 4);
  }
  const bool whole = b->whole;
  b->whole = false;
  b->stale.clear();
  wl_surface_attach(surface_, b->buffer, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4) {
    for (const DeviceRect& f : whole ? std::vector<DeviceRect>{bounds} : rects) {
      const DeviceRect r = intersect(f, bounds);
      if (!r.empty()) wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
    }
  } else {
    // Older surfaces take damage in their own coordinates, which the buffer's scale
    // divides: the whole surface is simplest and always right.
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  }
  wl_surface_commit(surface_);
  b->busy = true;
  wl_display_flush(display_);
  return true;
}

}  // namespace qv::wayland
