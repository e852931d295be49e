// Windows and presenting. A top-level window is a wl_surface with an xdg toplevel made by
// libdecor while it is shown; a box is the xdg child of its owner. Windows have the size
// the program gives them, whatever size a configure suggests (none, 0 x 0, or one no buffer
// could have). Pixels go through shared-memory buffers of the back buffer's size in pixels,
// one buffer pixel to each device pixel: a viewport gives the surface its size in the
// compositor's units (the buffer's at the compositor's scale: the window's logical size,
// unless the user zoomed or the command line fixed another scale); without viewports, the
// buffer's scale does. Each commit damages only what changed and asks for a frame callback;
// until that comes, changes gather, so that the loop never waits for the compositor.
#include <libdecor.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backend/frame_log.h"
#include "platform/backend/wayland.h"
#include "platform/backend/wayland_internal.h"
#include "platform/draw/snap.h"
#include "platform/gui/inspect.h"
#include "platform/runtime/sanitizer.h"
#include "presentation-time-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

namespace qv {

namespace wayland {

namespace {

// The compositor keeps one buffer while it shows it and often a second until the next
// commit; a third lets the program draw on while both are held. A compositor that holds
// every one gets no new frame until it lets one go.
constexpr std::size_t kMaxBuffers = 3;
// More rectangles than this go as their union.
constexpr std::size_t kMaxRects = 32;

void addRect(std::vector<DeviceRect>& rects, const DeviceRect& r) {
  if (r.empty()) return;
  for (const DeviceRect& e : rects)
    if (intersect(e, r) == r) return;
  rects.push_back(r);
  if (rects.size() <= kMaxRects) return;
  DeviceRect all = rects.front();
  for (const DeviceRect& e : rects) all = unite(all, e);
  rects.assign(1, all);
}

DeviceRect bufferBounds(cairo_surface_t* picture) {
  return DeviceRect{0, 0, cairo_image_surface_get_width(picture),
                    cairo_image_surface_get_height(picture)};
}

// The idle timer fires once, `after` from now; frames shown meanwhile only note their time
// (a system call a frame would cost more than the check when it fires).
void armIdleTimer(Connection& c, std::chrono::nanoseconds after) {
  if (c.idleFd < 0) return;
  itimerspec t{};
  t.it_value.tv_sec = static_cast<time_t>(after.count() / 1000000000);
  t.it_value.tv_nsec = static_cast<long>(std::max<int64_t>(1, after.count() % 1000000000));
  c.idleArmed = timerfd_settime(c.idleFd, 0, &t, nullptr) == 0;
}

void sayPresentFailed(WindowState& w, const std::string& why) {
  if (!w.presentFailed) {
    std::fprintf(stderr, "The window \"%s\" cannot be shown: %s\n", w.title.c_str(), why.c_str());
    std::fflush(stderr);
  }
  w.presentFailed = true;
}

// ---- buffers ------------------------------------------------------------------------------

void onBufferRelease(void* data, wl_buffer*) {
  auto* b = static_cast<ShmBuffer*>(data);
  b->busy = false;
  showPending(*b->owner);
}

const wl_buffer_listener kBufferListener = {onBufferRelease};

std::unique_ptr<ShmBuffer> makeBuffer(WindowState& w, int width, int height, std::string& why) {
  auto b = std::make_unique<ShmBuffer>();
  b->owner = &w;
  b->width = width;
  b->height = height;
  b->stride = width * 4;
  b->size = static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(height);
  const int fd = memfd_create("window-buffer", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(b->size)) != 0) {
    why = std::string("no shared memory for its pixels: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  void* data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    why = std::string("no shared memory for its pixels: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  b->data = data;
  b->fd = fd;  // kept: the picture may be mapped onto these pages at rest
  wl_shm_pool* pool = wl_shm_create_pool(w.conn->shm, fd, static_cast<int32_t>(b->size));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, b->stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  return b;
}

// A buffer of `width` x `height` pixels the compositor does not hold and the picture is
// not mapped onto; null when every one is held (or none can be made: said once).
ShmBuffer* freeBuffer(WindowState& w, int width, int height) {
  // Buffers of another size are of no more use (the window's size in pixels changed), nor
  // are those the picture was once mapped onto (no longer mapped here themselves).
  w.buffers.erase(std::remove_if(w.buffers.begin(), w.buffers.end(),
                                 [&](const auto& b) {
                                   return b->width != width || b->height != height ||
                                          (!b->data && !b->underPicture && !b->busy);
                                 }),
                  w.buffers.end());
  for (auto& b : w.buffers)
    if (!b->busy && b->data) return b.get();
  if (w.buffers.size() >= kMaxBuffers) return nullptr;
  std::string why;
  auto b = makeBuffer(w, width, height, why);
  if (!b) {
    sayPresentFailed(w, why);
    return nullptr;
  }
  w.buffers.push_back(std::move(b));
  return w.buffers.back().get();
}

// Copies the rectangles of `picture` into the buffer.
void copyInto(ShmBuffer& b, cairo_surface_t* picture, const std::vector<DeviceRect>& rects) {
  cairo_surface_flush(picture);
  const auto* src = cairo_image_surface_get_data(picture);
  const int srcStride = cairo_image_surface_get_stride(picture);
  auto* dst = static_cast<unsigned char*>(b.data);
  const DeviceRect bounds{0, 0, b.width, b.height};
  // Cairo's ARGB32 and wl_shm's XRGB8888 are the same 32-bit pixel in native byte order.
  for (const DeviceRect& f : rects) {
    const DeviceRect r = intersect(f, bounds);
    for (int y = r.y; y < r.y + r.h; ++y)
      std::memcpy(dst + static_cast<std::size_t>(y) * b.stride + static_cast<std::size_t>(r.x) * 4,
                  src + static_cast<std::size_t>(y) * srcStride + static_cast<std::size_t>(r.x) * 4,
                  static_cast<std::size_t>(r.w) * 4);
  }
}

// ---- sizes and scales ---------------------------------------------------------------------

// The window's size in buffer pixels: its picture's, else its logical size at its scale.
void bufferSize(const WindowState& w, int& width, int& height) {
  if (w.picture) {
    const DeviceRect b = bufferBounds(w.picture);
    width = b.w;
    height = b.h;
    return;
  }
  const double scale = scaleOf(*w.top);
  width = std::max(1, deviceEdge(w.width, scale));
  height = std::max(1, deviceEdge(w.height, scale));
}

// The size in device pixels of the largest output the window is on (of the first output
// before it is on one); 0 x 0 when none has said.
void outputSize(const WindowState& w, int& width, int& height) {
  width = height = 0;
  auto consider = [&](const Output& o) {
    if (o.modeWidth * o.modeHeight > width * height) {
      width = o.modeWidth;
      height = o.modeHeight;
    }
  };
  for (const Output* o : w.outputs) consider(*o);
  if (width == 0 && !w.conn->outputs.empty()) consider(*w.conn->outputs.front());
}

// Without a viewport a buffer is shown at a whole number of its pixels for each of the
// compositor's units: the compositor's scale where it divides the buffer, else 1.
int bufferScaleFor(const WindowState& w, int width, int height) {
  const double comp = compositorScale(w);
  const int whole = static_cast<int>(comp);
  return whole == comp && width % whole == 0 && height % whole == 0 ? whole : 1;
}

// ---- the frame callback, the surface's outputs and scale --------------------------------

void onFrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* w = static_cast<WindowState*>(data);
  wl_callback_destroy(callback);
  w->frameCallback = nullptr;
  showPending(*w);
}

const wl_callback_listener kFrameListener = {onFrameDone};

void onSurfaceEnter(void* data, wl_surface*, wl_output* output) {
  auto* w = static_cast<WindowState*>(data);
  Output* o = outputOf(*w->conn, output);
  if (!o || std::find(w->outputs.begin(), w->outputs.end(), o) != w->outputs.end()) return;
  w->outputs.push_back(o);
  outputsChanged(*w);
}

void onSurfaceLeave(void* data, wl_surface*, wl_output* output) {
  auto* w = static_cast<WindowState*>(data);
  auto it = std::find(w->outputs.begin(), w->outputs.end(), outputOf(*w->conn, output));
  if (it == w->outputs.end()) return;
  w->outputs.erase(it);
  outputsChanged(*w);
}

const wl_surface_listener kSurfaceListener = {onSurfaceEnter, onSurfaceLeave};

void onPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* w = static_cast<WindowState*>(data);
  w->preferred120 = static_cast<int>(scale);
  outputsChanged(*w);
}

const wp_fractional_scale_v1_listener kFractionalListener = {onPreferredScale};

// ---- the frame (libdecor) -----------------------------------------------------------------

void onConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto* w = static_cast<WindowState*>(data);
  // The window keeps its own size: it has one, fixed, and its buffer has that size.
  surfaceSize(*w, w->surfaceW, w->surfaceH);
  libdecor_state* state = libdecor_state_new(w->surfaceW, w->surfaceH);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  w->configured = true;
  // The acknowledgement takes effect with the next commit: with the picture when it can go
  // now, else on its own (before the first picture nothing is committed).
  if (!showPending(*w) && w->framesShown > 0 && !w->conn->lost) wl_surface_commit(w->surface);
}

void onClose(libdecor_frame*, void* data) {
  auto* w = static_cast<WindowState*>(data);
  // Some compositors offer the close command whatever the window says: for a window that
  // offers none, the request is not passed on.
  if (!w->closeCommand) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Close;
  e.window = w->top;
  w->conn->events.push_back(e);
}

// Decorations drawn in synchronized subsurfaces show with the window's next commit.
void onDecorationCommit(libdecor_frame*, void* data) {
  auto* w = static_cast<WindowState*>(data);
  if (w->surface && !w->conn->lost) wl_surface_commit(w->surface);
}

void onDismissPopup(libdecor_frame*, const char*, void*) {}

// libdecor keeps a pointer to it, with room for members of later versions.
libdecor_frame_interface frameInterface() {
  libdecor_frame_interface i{};
  i.configure = onConfigure;
  i.close = onClose;
  i.commit = onDecorationCommit;
  i.dismiss_popup = onDismissPopup;
  return i;
}

libdecor_frame_interface kFrameInterface = frameInterface();

void applyCloseCommand(WindowState& w) {
  if (!w.frame) return;
  if (w.closeCommand)
    libdecor_frame_set_capabilities(w.frame, LIBDECOR_ACTION_CLOSE);
  else
    libdecor_frame_unset_capabilities(w.frame, LIBDECOR_ACTION_CLOSE);
}

void applySize(WindowState& w) {
  libdecor_frame_set_min_content_size(w.frame, w.surfaceW, w.surfaceH);
  libdecor_frame_set_max_content_size(w.frame, w.surfaceW, w.surfaceH);
}

void makeSurface(WindowState& w) {
  Connection& c = *w.conn;
  w.surface = wl_compositor_create_surface(c.compositor);
  wl_surface_add_listener(w.surface, &kSurfaceListener, &w);
  if (c.viewporter) w.viewport = wp_viewporter_get_viewport(c.viewporter, w.surface);
  if (c.fractionalScale) {
    w.fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(c.fractionalScale, w.surface);
    wp_fractional_scale_v1_add_listener(w.fractional, &kFractionalListener, &w);
  }
  {
    // libdecor 0.1 never destroys the server-side decoration object it makes for a frame.
    [[maybe_unused]] const LibraryLeaksIgnored libdecorKeeps;
    w.frame = libdecor_decorate(c.decor, w.surface, &kFrameInterface, &w);
  }
  libdecor_frame_set_title(w.frame, w.title.c_str());
  libdecor_frame_set_app_id(w.frame, c.appId.c_str());
  surfaceSize(w, w.surfaceW, w.surfaceH);
  applySize(w);
  libdecor_frame_unset_capabilities(
      w.frame,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  applyCloseCommand(w);
  if (w.owner && w.owner->frame) libdecor_frame_set_parent(w.frame, w.owner->frame);
  libdecor_frame_map(w.frame);
  // The whole picture goes with the first buffer.
  w.pending.clear();
  if (w.picture) w.pending.push_back(bufferBounds(w.picture));
  c.flush();
}

void destroySurface(WindowState& w) {
  if (!w.surface) return;
  Connection& c = *w.conn;
  if (c.seat) forgetWindow(*c.seat, w);
  // Its boxes lose their parent before it goes.
  for (auto& other : c.windows)
    if (other->owner == &w && other->frame) libdecor_frame_set_parent(other->frame, nullptr);
  if (w.frameCallback) wl_callback_destroy(w.frameCallback);
  w.frameCallback = nullptr;
  w.buffers.clear();
  if (w.frame) libdecor_frame_unref(w.frame);
  w.frame = nullptr;
  if (w.fractional) wp_fractional_scale_v1_destroy(w.fractional);
  w.fractional = nullptr;
  if (w.viewport) wp_viewport_destroy(w.viewport);
  w.viewport = nullptr;
  wl_surface_destroy(w.surface);
  w.surface = nullptr;
  w.configured = false;
  w.outputs.clear();
  w.preferred120 = 0;
  w.surfaceW = w.surfaceH = 0;
  w.surfaceToBuffer = 0;
  w.viewportW = w.viewportH = w.bufferScale = 0;
  w.sourceW = w.sourceH = -1;
  c.flush();
}

// ---- activation ---------------------------------------------------------------------------

void onTokenDone(void* data, xdg_activation_token_v1* token, const char* name) {
  auto* a = static_cast<Connection::Activation*>(data);
  Connection& c = *a->conn;
  // The window may have gone (or been hidden) meanwhile.
  for (auto& w : c.windows)
    if (w->top == a->target && w->surface && name)
      xdg_activation_v1_activate(c.activation, name, w->surface);
  xdg_activation_token_v1_destroy(token);
  c.activations.erase(std::remove_if(c.activations.begin(), c.activations.end(),
                                     [&](const auto& p) { return p.get() == a; }),
                      c.activations.end());
}

}  // namespace

const xdg_activation_token_v1_listener kTokenListener = {onTokenDone};

ShmBuffer::~ShmBuffer() {
  if (buffer) wl_buffer_destroy(buffer);
  if (data) munmap(data, size);
  if (fd >= 0) close(fd);
}

bool showPending(WindowState& w) {
  if (!w.shown() || !w.configured || w.frameCallback || !w.picture || w.pending.empty() ||
      w.scalePending || w.conn->lost)
    return false;
  const DeviceRect bounds = bufferBounds(w.picture);
  ShmBuffer* b = freeBuffer(w, bounds.w, bounds.h);
  if (!b) return false;
  w.presentFailed = false;
  // What this frame changes is stale in every other buffer; what this buffer lacks is this
  // frame and what changed since it was last filled.
  for (auto& other : w.buffers)
    if (other.get() != b && !other->whole)
      for (const DeviceRect& r : w.pending) addRect(other->stale, r);
  std::vector<DeviceRect> fill = w.pending;
  if (b->whole)
    fill.assign(1, bounds);
  else
    for (const DeviceRect& r : b->stale) addRect(fill, r);
  copyInto(*b, w.picture, fill);
  b->whole = false;
  b->stale.clear();

  // The size in the compositor's units: the toplevel's (fixed), and the viewport's
  // destination or the buffer's scale, all with this commit.
  int sw = 0, sh = 0;
  surfaceSize(w, sw, sh);
  if (sw != w.surfaceW || sh != w.surfaceH) {
    w.surfaceW = sw;
    w.surfaceH = sh;
    applySize(w);
    libdecor_state* state = libdecor_state_new(sw, sh);
    libdecor_frame_commit(w.frame, state, nullptr);
    libdecor_state_free(state);
  }
  if (w.viewport) {
    // The buffer's pixels shown: all of them, or as many as the output holds (a window
    // grown past it).
    const double comp = compositorScale(w);
    const int srcW = std::min(bounds.w, static_cast<int>(std::lround(sw * comp)));
    const int srcH = std::min(bounds.h, static_cast<int>(std::lround(sh * comp)));
    const bool cropped = srcW < bounds.w || srcH < bounds.h;
    if (w.viewportW != sw || w.viewportH != sh || w.sourceW != (cropped ? srcW : -1) ||
        w.sourceH != (cropped ? srcH : -1)) {
      if (cropped)
        wp_viewport_set_source(w.viewport, 0, 0, wl_fixed_from_int(srcW), wl_fixed_from_int(srcH));
      else
        wp_viewport_set_source(w.viewport, wl_fixed_from_int(-1), wl_fixed_from_int(-1),
                               wl_fixed_from_int(-1), wl_fixed_from_int(-1));
      wp_viewport_set_destination(w.viewport, sw, sh);
      w.viewportW = sw;
      w.viewportH = sh;
      w.sourceW = cropped ? srcW : -1;
      w.sourceH = cropped ? srcH : -1;
    }
    w.surfaceToBuffer = double(cropped ? srcW : bounds.w) / sw;
  } else {
    const int scale = bufferScaleFor(w, bounds.w, bounds.h);
    if (scale != w.bufferScale) wl_surface_set_buffer_scale(w.surface, scale);
    w.bufferScale = scale;
    w.surfaceToBuffer = scale;
  }
  wl_surface_attach(w.surface, b->buffer, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(w.surface)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    for (const DeviceRect& r : w.pending) {
      const DeviceRect d = intersect(r, bounds);
      if (!d.empty()) wl_surface_damage_buffer(w.surface, d.x, d.y, d.w, d.h);
    }
  } else {
    // Older surfaces take damage in their own coordinates: the whole surface is always right.
    wl_surface_damage(w.surface, 0, 0, INT32_MAX, INT32_MAX);
  }
  w.pending.clear();
  w.frameCallback = wl_surface_frame(w.surface);
  wl_callback_add_listener(w.frameCallback, &kFrameListener, &w);
  askWhenShown(w);
  wl_surface_commit(w.surface);
  b->busy = true;
  for (auto& other : w.buffers) other->latest = other.get() == b;
  ++w.framesShown;
  noteFrameHandedOver(w.title);
  w.conn->lastFrame = std::chrono::steady_clock::now();
  if (!w.conn->idleArmed) armIdleTimer(*w.conn, w.conn->restAfter);
  w.conn->flush();
  return true;
}

double compositorScale(const WindowState& w) {
  const Connection& c = *w.conn;
  if (w.preferred120 > 0 && c.viewporter) return normalScale(w.preferred120 / 120.0);
  if (w.outputs.empty()) return normalScale(outputsScale(c));
  int scale = 1;
  for (const Output* o : w.outputs) scale = std::max(scale, o->scale);
  return normalScale(scale);
}

void surfaceSize(const WindowState& w, int& width, int& height) {
  int bw = 0, bh = 0;
  bufferSize(w, bw, bh);
  if (!w.viewport) {
    const int b = bufferScaleFor(w, bw, bh);
    width = bw / b;
    height = bh / b;
    return;
  }
  const double comp = compositorScale(w);
  width = std::max(1, static_cast<int>(std::lround(bw / comp)));
  height = std::max(1, static_cast<int>(std::lround(bh / comp)));
  // Grown past its output (a zoom), the window takes what the output holds; the rest of its
  // picture lies beyond its edges (the viewport shows the top-left part).
  int ow = 0, oh = 0;
  outputSize(w, ow, oh);
  if (ow > 0) width = std::min(width, std::max(1, static_cast<int>(std::lround(ow / comp))));
  if (oh > 0) height = std::min(height, std::max(1, static_cast<int>(std::lround(oh / comp))));
}

int bufferPixelAt(const WindowState& w, double surfaceCoordinate) {
  const double toBuffer = w.surfaceToBuffer > 0 ? w.surfaceToBuffer : compositorScale(w);
  return static_cast<int>(std::floor(surfaceCoordinate * toBuffer));
}

void outputsChanged(WindowState& w) {
  if (!w.surface) return;
  Connection& c = *w.conn;
  const double comp = compositorScale(w);
  if (!c.scaleFixed) {
    c.scale = comp;
    const double asked = w.scalePending ? w.requestedScale : scaleOf(*w.top);
    if (comp != asked) {
      w.scalePending = true;
      w.requestedScale = comp;
      InputEvent e;
      e.kind = InputEvent::Kind::Scale;
      e.window = w.top;
      e.scale = comp;
      c.events.push_back(e);
    }
  }
  // The size in the compositor's units follows its scale: the picture goes again.
  int sw = 0, sh = 0;
  surfaceSize(w, sw, sh);
  if (!w.configured || !w.picture || (sw == w.surfaceW && sh == w.surfaceH)) return;
  addRect(w.pending, bufferBounds(w.picture));
  showPending(w);
}

void releaseIdleBuffers(Connection& c) {
  uint64_t fired = 0;
  if (c.idleFd < 0 || read(c.idleFd, &fired, sizeof fired) != sizeof fired || fired == 0) return;
  c.idleArmed = false;
  // Frames shown since it was set push the moment of rest on.
  const auto atRest = c.lastFrame + c.restAfter;
  const auto now = std::chrono::steady_clock::now();
  if (atRest > now) {
    armIdleTimer(c, std::chrono::duration_cast<std::chrono::nanoseconds>(atRest - now));
    return;
  }
  // The next frame takes a new buffer and copies the whole picture into it.
  for (auto& w : c.windows) {
    if (c.shareAtRest) restPicture(*w);
    w->buffers.erase(std::remove_if(w->buffers.begin(), w->buffers.end(),
                                    [](const auto& b) { return !b->busy; }),
                     w->buffers.end());
  }
}

// ---- presentation times (the frame log) ------------------------------------------------

namespace {

void endPresentation(Connection::Presentation* p) {
  wp_presentation_feedback_destroy(p->feedback);
  auto& all = p->conn->presentations;
  all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& e) { return e.get() == p; }),
            all.end());
}

void onSyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}

void onPresented(void* data, struct wp_presentation_feedback*, uint32_t secondsHigh,
                 uint32_t secondsLow, uint32_t nanoseconds, uint32_t, uint32_t, uint32_t,
                 uint32_t) {
  auto* p = static_cast<Connection::Presentation*>(data);
  timespec when{};
  when.tv_sec = static_cast<time_t>((static_cast<uint64_t>(secondsHigh) << 32) | secondsLow);
  when.tv_nsec = static_cast<long>(nanoseconds);
  noteFrameShown(p->title, p->conn->presentationClock, when);
  endPresentation(p);
}

// A commit that was never shown (a later one replaced it first) has nothing to record.
void onDiscarded(void* data, struct wp_presentation_feedback*) {
  endPresentation(static_cast<Connection::Presentation*>(data));
}

const wp_presentation_feedback_listener kFeedbackListener = {onSyncOutput, onPresented,
                                                             onDiscarded};

}  // namespace

void askWhenShown(WindowState& w) {
  Connection& c = *w.conn;
  if (!c.presentation) return;
  auto p = std::make_unique<Connection::Presentation>();
  p->conn = &c;
  p->title = w.title;
  p->feedback = wp_presentation_feedback(c.presentation, w.surface);
  wp_presentation_feedback_add_listener(p->feedback, &kFeedbackListener, p.get());
  c.presentations.push_back(std::move(p));
}

// ---- the picture's memory ---------------------------------------------------------------
// A window's picture and the buffer the compositor shows hold the same pixels once the
// window is at rest. The picture then takes the buffer's pages (a private mapping: what is
// drawn later lands in copies of the pages written, the buffer is never written again) and
// its own go, so at rest the pixels are in memory once, not twice.

namespace {

const cairo_user_data_key_t kPictureMemory{};

struct PictureMemory {
  void* data = nullptr;
  std::size_t size = 0;  // whole pages
};

void freePictureMemory(void* p) {
  auto* m = static_cast<PictureMemory*>(p);
  munmap(m->data, m->size);
  delete m;
}

std::size_t wholePages(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

cairo_surface_t* newPicture(int width, int height, double scale) {
  scale = normalScale(scale);
  const DeviceRect pixels = devicePixelsOf(DeviceRect{0, 0, width, height}, scale);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixels.w);
  if (pixels.w <= 0 || pixels.h <= 0 || stride <= 0) return makeBackBuffer(width, height, scale);
  const std::size_t size =
      wholePages(static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixels.h));
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return makeBackBuffer(width, height, scale);
  auto* memory = new PictureMemory{data, size};
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, pixels.w, pixels.h, stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPictureMemory, memory, freePictureMemory) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    freePictureMemory(memory);
    return makeBackBuffer(width, height, scale);
  }
  cairo_surface_set_device_scale(s, scale, scale);
  return s;
}

bool restPicture(WindowState& w) {
  if (!w.picture || !w.pending.empty() || w.scalePending) return false;
  auto* memory =
      static_cast<PictureMemory*>(cairo_surface_get_user_data(w.picture, &kPictureMemory));
  auto latest =
      std::find_if(w.buffers.begin(), w.buffers.end(), [](const auto& b) { return b->latest; });
  if (!memory || latest == w.buffers.end()) return false;
  ShmBuffer& b = **latest;
  if (b.underPicture) return true;
  cairo_surface_flush(w.picture);
  if (!b.data || b.fd < 0 || cairo_image_surface_get_width(w.picture) != b.width ||
      cairo_image_surface_get_height(w.picture) != b.height ||
      cairo_image_surface_get_stride(w.picture) != b.stride || wholePages(b.size) != memory->size ||
      std::memcmp(memory->data, b.data, b.size) != 0)
    return false;
  if (mmap(memory->data, b.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, b.fd, 0) ==
      MAP_FAILED) {
    // A failed mapping may have taken the picture's pages with it: they come back from the
    // buffer, which holds the same pixels.
    if (mmap(memory->data, memory->size, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
      std::fprintf(stderr, "The window \"%s\" lost its pixels: %s\n", w.title.c_str(),
                   std::strerror(errno));
      std::abort();
    }
    std::memcpy(memory->data, b.data, b.size);
    cairo_surface_mark_dirty(w.picture);
    return false;
  }
  munmap(b.data, b.size);
  b.data = nullptr;
  for (auto& other : w.buffers) other->underPicture = false;
  b.underPicture = true;
  cairo_surface_mark_dirty(w.picture);
  return true;
}

}  // namespace wayland

using wayland::Connection;
using wayland::WindowState;

bool WaylandBackend::openWindow(Window& top, const std::string& title, DeviceRect screenRect) {
  if (!ok_) {
    openError_ = error_;
    return false;
  }
  if (c_->lost) {
    openError_ = "the connection to the Wayland compositor " + c_->name + " is lost";
    return false;
  }
  // The compositor places windows: the position stays the program's own.
  if (c_->windowOf(top)) {
    setTitle(top, title);
    resizeWindow(top, Size{double(screenRect.w), double(screenRect.h)});
    return true;
  }
  auto w = std::make_unique<WindowState>();
  w->conn = c_.get();
  w->top = &top;
  w->title = title;
  w->width = std::max(1, screenRect.w);
  w->height = std::max(1, screenRect.h);
  c_->windows.push_back(std::move(w));
  return true;
}

void WaylandBackend::closeWindow(Window& top) {
  auto& windows = c_->windows;
  auto it =
      std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w->top == &top; });
  if (it == windows.end()) return;
  WindowState& w = **it;
  wayland::destroySurface(w);
  for (auto& other : windows)
    if (other->owner == &w) other->owner = nullptr;
  if (w.picture) cairo_surface_destroy(w.picture);
  // Input queued for it has no window to go to.
  auto& events = c_->events;
  events.erase(std::remove_if(events.begin(), events.end(),
                              [&](const InputEvent& e) { return e.window == &top; }),
               events.end());
  windows.erase(it);
}

void WaylandBackend::setTitle(Window& top, const std::string& title) {
  WindowState* w = c_->windowOf(top);
  if (!w) return;
  w->title = title;
  if (w->frame && !c_->lost) libdecor_frame_set_title(w->frame, title.c_str());
}

void WaylandBackend::showWindow(Window& top, bool show) {
  WindowState* w = c_->windowOf(top);
  if (!w || c_->lost || w->shown() == show) return;
  if (show)
    wayland::makeSurface(*w);
  else
    wayland::destroySurface(*w);
}

// A Wayland client cannot raise its windows: the compositor keeps a box in front of its
// owner and gives the focus as it sees fit. Where it offers activation (xdg-activation), a
// window is asked to have the focus after the user's press in one of ours (a click on the
// owner of an open box hands the keyboard back to the box, as on X11); at other times the
// compositor would take it as a window stealing the focus, and nothing is asked.
void WaylandBackend::raiseWindow(Window& top) {
  Connection& c = *c_;
  WindowState* w = c.windowOf(top);
  wayland::Seat* seat = c.seat.get();
  if (!w || !w->shown() || !c.activation || !seat || !seat->inputSerial || c.lost) return;
  WindowState* from = seat->keyFocus ? seat->keyFocus : seat->pointerFocus;
  if (!from || !from->shown() || from == w) return;
  auto a = std::make_unique<Connection::Activation>();
  a->conn = &c;
  a->target = &top;
  a->token = xdg_activation_v1_get_activation_token(c.activation);
  xdg_activation_token_v1_set_serial(a->token, seat->inputSerial, seat->seat);
  xdg_activation_token_v1_set_surface(a->token, from->surface);
  xdg_activation_token_v1_add_listener(a->token, &wayland::kTokenListener, a.get());
  xdg_activation_token_v1_commit(a->token);
  c.activations.push_back(std::move(a));
  c.flush();
}

void WaylandBackend::setCloseCommand(Window& top, bool offered) {
  WindowState* w = c_->windowOf(top);
  if (!w) return;
  w->closeCommand = offered;
  if (!c_->lost) wayland::applyCloseCommand(*w);
}

void WaylandBackend::setModalFor(Window& box, Window& owner) {
  WindowState* b = c_->windowOf(box);
  WindowState* o = c_->windowOf(owner);
  if (!b || !o || b == o) return;
  b->owner = o;
  if (b->frame && o->frame && !c_->lost) libdecor_frame_set_parent(b->frame, o->frame);
}

// The new size (or scale) comes with the next picture, which takes the compositor's units
// with it.
void WaylandBackend::resizeWindow(Window& top, Size size) {
  WindowState* w = c_->windowOf(top);
  if (!w) return;
  w->width = std::max(1, static_cast<int>(std::lround(size.w)));
  w->height = std::max(1, static_cast<int>(std::lround(size.h)));
}

void WaylandBackend::present(Window& top, cairo_surface_t* backBuffer,
                             const std::vector<DeviceRect>& dirty) {
  WindowState* w = c_->windowOf(top);
  if (!w || !backBuffer || c_->lost) return;
  const DeviceRect bounds = wayland::bufferBounds(backBuffer);
  if (w->picture != backBuffer) {
    if (w->picture) cairo_surface_destroy(w->picture);
    w->picture = cairo_surface_reference(backBuffer);
    for (auto& b : w->buffers) b->underPicture = false;
    w->pending.assign(1, bounds);
    // A picture made afresh is the one a new scale waited for.
    w->scalePending = false;
  }
  // The rectangles are logical; the back buffer's pixels are their snapped device pixels.
  const double scale = scaleOf(top);
  for (const DeviceRect& r : dirty)
    wayland::addRect(w->pending, intersect(devicePixelsOf(r, scale), bounds));
  wayland::showPending(*w);
}

cairo_surface_t* WaylandBackend::newBackBuffer(int width, int height, double scale) {
  return wayland::newPicture(width, height, scale);
}

void WaylandBackend::atRest(std::chrono::milliseconds after, bool sharePixels) {
  c_->restAfter = after;
  c_->shareAtRest = sharePixels;
}

bool WaylandBackend::readyToShow(const Window& top) const {
  const WindowState* w = c_->windowOf(top);
  return w && w->shown() && w->configured && !w->frameCallback && !c_->lost;
}

int WaylandBackend::framesShown(const Window& top) const {
  const WindowState* w = c_->windowOf(top);
  return w ? w->framesShown : 0;
}

}  // namespace qv
