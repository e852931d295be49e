#include "platform/backend/sdl.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/backend/frame_log.h"
#include "platform/backend/scale.h"
#include "platform/backend/sdl_library.h"
#include "platform/backend/x11.h"
#include "platform/draw/snap.h"
#include "platform/gui/app.h"
#include "platform/gui/inspect.h"
#include "platform/gui/keys.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/session_bus.h"

namespace qv {

SdlBackend::SdlBackend(double scale) {
  if (!loadSdlLibrary(&error_)) return;
  // SDL connects to the session bus; without one, libdbus would start a bus daemon that
  // outlives the program.
  preventSessionBusAutolaunch();
  // With acceleration on, SDL puts the window surface on a GL renderer and loads the
  // whole GL stack into the process; a software surface is all we need.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing goes per window (SDL_WINDOWEVENT_CLOSE); SDL_QUIT must not stand in for it.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The first click on a window that is not focused still counts.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // X11, also where SDL would take Wayland (asked for by SDL_VIDEODRIVER, or no X display):
  // Wayland has a backend of its own. (Tests name SDL's offscreen "dummy" driver.)
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked || !*asked || std::strstr(asked, "wayland"))
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  ok_ = true;
  // No text input is read: keys stay plain key events, and no input method sits between.
  SDL_StopTextInput();
  const char* driver = SDL_GetCurrentVideoDriver();
  x11_ = driver && std::string(driver) == "x11";
  if (x11_) {
    // X protocol errors are reported and the program goes on; SDL's own handler would
    // end the process. Expose events carry the rectangles the server lost.
    x11::installErrorHandlers();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  scaleFixed_ = scale >= kMinScale;
  scale_ = normalScale(scaleFixed_ ? scale : desktopScale());
}

double SdlBackend::pointsScale(Window& top) const { return scaleOf(top); }

double SdlBackend::screenScale() const {
  return windows_.empty() ? scale_ : scaleOf(*windows_.front().top);
}

SdlBackend::~SdlBackend() {
  const bool live = this->live();
  for (auto& n : windows_) {
    if (n.shown) cairo_surface_destroy(n.shown);
    if (live) destroyNative(n);
  }
  windows_.clear();
  // The program has no other use for SDL: shut it down completely, its D-Bus link too.
  // With the display gone SDL's shutdown would wait for the server: the process ends
  // without it.
  if (ok_ && live) SDL_Quit();
}

bool SdlBackend::live() const { return ok_ && !(x11_ && x11::connectionLost()); }

// Only windows that still exist: one another client destroyed is never touched again.
SdlBackend::Native* SdlBackend::find(const Window& top) {
  if (!live()) return nullptr;
  for (auto& n : windows_)
    if (n.top == &top && !n.gone) return &n;
  return nullptr;
}

void SdlBackend::destroyNative(Native& n) {
  if (!n.gone) {
    x11::noteWindowClosed(n.window);
    SDL_DestroyWindow(n.window);
    return;
  }
  x11::prepareToDestroyGone(n.window);
  void* display = x11::displayOf(n.window);
  x11::noteWindowClosed(n.window);
  SDL_DestroyWindow(n.window);
  x11::sync(display);
}

SdlBackend::Native* SdlBackend::findById(unsigned id) {
  if (!live()) return nullptr;
  for (auto& n : windows_)
    if (!n.gone && SDL_GetWindowID(n.window) == id) return &n;
  return nullptr;
}

SDL_Window* SdlBackend::nativeWindow(const Window& top) const {
  for (auto& n : windows_)
    if (n.top == &top) return n.window;
  return nullptr;
}

bool SdlBackend::openWindow(Window& top, const std::string& title, DeviceRect logical) {
  if (!ok_) {
    openError_ = "SDL's video subsystem is not running: " + error_;
    return false;
  }
  if (!live()) {
    openError_ = "the connection to the display is lost";
    return false;
  }
  // The client area's pixels are the back buffer's; its place is in the screen's.
  const double screen = screenScale(), points = pointsScale(top);
  const DeviceRect r{deviceEdge(logical.x, screen), deviceEdge(logical.y, screen),
                     deviceEdge(logical.w, points), deviceEdge(logical.h, points)};
  if (Native* n = find(top)) {
    SDL_SetWindowTitle(n->window, title.c_str());
    n->title = title;
    SDL_SetWindowPosition(n->window, r.x, r.y);
    SDL_SetWindowSize(n->window, r.w, r.h);
    return true;
  }
  SDL_ClearError();
  SDL_Window* w = SDL_CreateWindow(title.c_str(), r.x, r.y, std::max(1, r.w), std::max(1, r.h),
                                   SDL_WINDOW_HIDDEN);
  if (!w) {
    const char* why = SDL_GetError();
    openError_ = why && *why ? why : "SDL_CreateWindow failed without saying why";
    return false;
  }
  x11::attach(w);
  x11::noteWindow(w, "the window \"" + title + "\"");
  if (!watchingDesktop_) watchingDesktop_ = x11::watchDesktopSettings(w);
  // A window that cannot be drawn on (no surface for the screen's pixel format, as on an
  // 8-bit display) is a window that cannot be opened.
  if (!SDL_GetWindowSurface(w)) {
    const char* why = SDL_GetError();
    openError_ = std::string("the window has no drawing surface: ") +
                 (why && *why ? why : "SDL gave none without saying why");
    x11::noteWindowClosed(w);
    SDL_DestroyWindow(w);
    return false;
  }
  // Placed by the frame's lower-left corner, unless the title bar would then go above the
  // work area (a window about as tall as the screen): then by its upper-left corner, at
  // the top of the work area, so that it can still be dragged.
  constexpr int kTitleBarRoom = 40;
  const DeviceRect area = workArea();
  const bool byLowerLeft = logical.y - kTitleBarRoom >= area.y;
  if (!byLowerLeft) {
    x11::placeFrameByUpperLeftCorner(w);
    SDL_SetWindowPosition(w, r.x, deviceEdge(area.y, screen));
  } else {
    x11::placeFrameByLowerLeftCorner(w);
  }
  Native n;
  n.top = &top;
  n.window = w;
  n.title = title;
  n.byLowerLeft = byLowerLeft;
  windows_.push_back(n);
  return true;
}

std::string SdlBackend::openError() const { return openError_; }

void SdlBackend::closeWindow(Window& top) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const Native& n) { return n.top == &top; });
  if (it == windows_.end()) return;
  if (it->shown) cairo_surface_destroy(it->shown);
  if (live()) destroyNative(*it);
  windows_.erase(it);
}

void SdlBackend::setTitle(Window& top, const std::string& title) {
  if (Native* n = find(top)) {
    SDL_SetWindowTitle(n->window, title.c_str());
    n->title = title;
  }
}

void SdlBackend::showWindow(Window& top, bool show) {
  Native* n = find(top);
  if (!n) return;
  if (show) {
    SDL_ShowWindow(n->window);
    SDL_RaiseWindow(n->window);
  } else {
    SDL_HideWindow(n->window);
  }
}

void SdlBackend::raiseWindow(Window& top) {
  Native* n = find(top);
  if (!n) return;
  SDL_RaiseWindow(n->window);
  // SDL asks a window manager for the focus; without one nobody would hand it over.
  if (x11_ && !x11::windowManagerRuns(n->window)) SDL_SetWindowInputFocus(n->window);
}

void SdlBackend::setCloseCommand(Window& top, bool offered) {
  Native* n = find(top);
  if (!n) return;
  n->closeCommand = offered;
  x11::setCloseCommand(n->window, offered);
}

void SdlBackend::setModalFor(Window& box, Window& owner) {
  Native* b = find(box);
  Native* o = find(owner);
  if (!b || !o) return;
  SDL_SetWindowModalFor(b->window, o->window);
  x11::makeModalDialog(b->window, o->window);
}

void SdlBackend::resizeWindow(Window& top, Size size) {
  Native* n = find(top);
  if (!n) return;
  const int wanted = deviceEdge(size.w, pointsScale(top));
  const int wantedH = deviceEdge(size.h, pointsScale(top));
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(n->window)), &area) != 0 ||
      area.w <= 0 || area.h <= 0) {
    SDL_SetWindowSize(n->window, std::max(1, wanted), std::max(1, wantedH));
    return;
  }
  // Grown past the work area (a zoom), the window takes what the work area holds, its
  // frame included; the rest of its picture lies beyond its edges.
  int above = 0, left = 0, below = 0, right = 0;
  SDL_GetWindowBordersSize(n->window, &above, &left, &below, &right);
  const int w = std::max(1, std::min(wanted, area.w - left - right));
  const int h = std::max(1, std::min(wantedH, area.h - above - below));
  // The frame keeps its lower-left corner, as windows are placed, and moves only as far as
  // it must to lie in the work area.
  int x = 0, y = 0, oldW = 0, oldH = 0;
  SDL_GetWindowPosition(n->window, &x, &y);
  SDL_GetWindowSize(n->window, &oldW, &oldH);
  const int frameW = w + left + right, frameH = h + above + below;
  const int frameLeft = std::clamp(x - left, area.x, std::max(area.x, area.x + area.w - frameW));
  const int frameBottom =
      std::clamp(y + oldH + below, std::min(area.y + frameH, area.y + area.h), area.y + area.h);
  SDL_SetWindowSize(n->window, w, h);
  // SDL asks for the client area's position less the frame's left and top sides; the
  // window manager puts the frame's lower-left or upper-left corner there, as the window
  // is placed (x11.h). Without one the borders are 0 and the client area goes there.
  const int askedY = (n->byLowerLeft ? frameBottom - h : frameBottom - frameH) + above;
  SDL_SetWindowPosition(n->window, frameLeft + left, askedY);
}

void SdlBackend::blit(Native& n, const std::vector<DeviceRect>& rects) {
  if (!n.shown) return;
  SDL_Surface* dst = SDL_GetWindowSurface(n.window);
  if (!dst) {
    // Never silently: said once for the window (its surface was there when it opened).
    if (!n.unshown) {
      const char* why = SDL_GetError();
      std::fprintf(stderr, "The window cannot be shown: no drawing surface (%s)\n",
                   why && *why ? why : "SDL gave no reason");
      std::fflush(stderr);
    }
    n.unshown = true;
    return;
  }
  n.unshown = false;
  cairo_surface_flush(n.shown);
  int w = cairo_image_surface_get_width(n.shown), h = cairo_image_surface_get_height(n.shown);
  const DeviceRect bounds{0, 0, std::min(w, dst->w), std::min(h, dst->h)};
  // Cairo's ARGB32 is SDL's ARGB8888 in native byte order; the blit converts to whatever
  // the window surface uses.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(n.shown), w, h,
                                                        32, cairo_image_surface_get_stride(n.shown),
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!src) return;
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  std::vector<SDL_Rect> changed;
  std::vector<DeviceRect> record;
  for (const DeviceRect& dirty : rects) {
    const DeviceRect r = intersect(dirty, bounds);
    if (r.empty()) continue;
    SDL_Rect from{r.x, r.y, r.w, r.h};
    SDL_Rect to = from;
    SDL_BlitSurface(src, &from, dst, &to);
    changed.push_back(from);
    record.push_back(r);
  }
  SDL_FreeSurface(src);
  if (changed.empty()) return;
  // One update for the whole frame: the window system gets every rectangle at once.
  SDL_UpdateWindowSurfaceRects(n.window, changed.data(), static_cast<int>(changed.size()));
  noteFrameHandedOver(n.title);
  recordUpdate(record);
}

void SdlBackend::recordUpdate(const std::vector<DeviceRect>& rects) {
  constexpr std::size_t kMaxRecorded = 4096;
  if (updates_.size() >= kMaxRecorded)
    updates_.erase(updates_.begin(), updates_.begin() + kMaxRecorded / 2);
  updates_.push_back(rects);
}

void SdlBackend::present(Window& top, cairo_surface_t* backBuffer,
                         const std::vector<DeviceRect>& dirty) {
  Native* n = find(top);
  if (!n || !backBuffer) return;
  if (n->shown != backBuffer) {
    if (n->shown) cairo_surface_destroy(n->shown);
    n->shown = cairo_surface_reference(backBuffer);
  }
  // The rectangles are logical; the buffer and the window surface hold their device pixels.
  std::vector<DeviceRect> pixels;
  pixels.reserve(dirty.size());
  const double scale = scaleOf(top);
  for (const DeviceRect& r : dirty) pixels.push_back(devicePixelsOf(r, scale));
  blit(*n, pixels);
}

namespace {

int mapKey(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::kEnter;
    case SDLK_ESCAPE:
      return key::kEscape;
    case SDLK_TAB:
      return (k.mod & KMOD_SHIFT) ? key::kLeft : key::kTab;
    case SDLK_LEFT:
      return key::kLeft;
    case SDLK_RIGHT:
      return key::kRight;
    case SDLK_UP:
      return key::kUp;
    case SDLK_DOWN:
      return key::kDown;
    default:
      break;
  }
  // Plain ASCII keys carry their character.
  if (k.sym > 0 && k.sym < 128) return k.sym;
  return 0;
}

// The zoom keys: Ctrl with plus (on its own key, as the shifted equals sign, or on the
// keypad), minus, or 0.
constexpr int kNoZoom = 2;
int zoomStep(const SDL_Keysym& k) {
  if (!(k.mod & KMOD_CTRL)) return kNoZoom;
  switch (k.sym) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      return 1;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return -1;
    case SDLK_0:
    case SDLK_KP_0:
      return 0;
    default:
      return kNoZoom;
  }
}

}  // namespace

bool SdlBackend::translate(const SDL_Event& e, const std::function<void(const InputEvent&)>& sink) {
  using K = InputEvent::Kind;
  // SDL's window coordinates to logical pixels: the logical pixel whose device pixels hold
  // the position (snap.h).
  auto logicalOf = [](const Native* n, int v) { return logicalPixelAt(v, scaleOf(*n->top)); };
  InputEvent in;
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      Native* n = findById(e.motion.windowID);
      if (!n) return false;
      in = InputEvent{K::Motion, n->top, logicalOf(n, e.motion.x), logicalOf(n, e.motion.y), 1, 0};
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Native* n = findById(e.button.windowID);
      if (!n) return false;
      auto kind = e.type == SDL_MOUSEBUTTONDOWN ? K::ButtonDown : K::ButtonUp;
      in = InputEvent{
          kind, n->top, logicalOf(n, e.button.x), logicalOf(n, e.button.y), e.button.button, 0};
      break;
    }
    case SDL_KEYDOWN: {
      Native* n = findById(e.key.windowID);
      if (const int step = zoomStep(e.key.keysym); n && step != kNoZoom) {
        in = InputEvent{K::Zoom, n->top, 0, 0, 1, 0};
        in.zoom = step;
        break;
      }
      // SDL marks auto-repeat; a key that was already down when the window got the focus
      // (held over from the window before) is no fresh press either.
      const bool repeat = e.key.repeat != 0 || held_.count(e.key.keysym.sym) > 0;
      held_.insert(e.key.keysym.sym);
      int code = mapKey(e.key.keysym);
      if (!n || code == 0) return false;
      in = InputEvent{K::Key, n->top, 0, 0, 1, code, repeat};
      break;
    }
    case SDL_KEYUP: {
      held_.erase(e.key.keysym.sym);
      Native* n = findById(e.key.windowID);
      const int code = mapKey(e.key.keysym);
      if (!n || code == 0) return false;
      in = InputEvent{K::KeyUp, n->top, 0, 0, 1, code};
      break;
    }
    case SDL_SYSWMEVENT: {
      if (!e.syswm.msg) return false;
      unsigned long destroyed = 0;
      if (x11::destroyed(*e.syswm.msg, destroyed)) {
        for (auto& n : windows_) {
          if (n.gone || x11::windowId(n.window) != destroyed) continue;
          n.gone = true;
          // Treated as closed by the window layer.
          sink(InputEvent{K::Gone, n.top, 0, 0, 1, 0});
          return true;
        }
        return false;
      }
      if (std::string resources; x11::resourcesChanged(*e.syswm.msg, resources)) {
        desktopSettingsChanged(resources, sink);
        return true;
      }
      x11::Exposure x;
      if (!x11::exposure(*e.syswm.msg, x)) return false;
      for (auto& n : windows_) {
        if (x11::windowId(n.window) != x.window) continue;
        // The server lost these pixels: send them again, one update per series.
        n.lost.push_back(DeviceRect{x.x, x.y, x.w, x.h});
        if (!x.more) blit(n, std::exchange(n.lost, {}));
      }
      return false;
    }
    case SDL_WINDOWEVENT: {
      Native* n = findById(e.window.windowID);
      if (!n) return false;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          // Some window managers (openbox) keep their close command whatever the hints
          // say; for a window that offers none, the request is not passed on.
          if (!n->closeCommand) return false;
          in = InputEvent{K::Close, n->top, 0, 0, 1, 0};
          break;
        case SDL_WINDOWEVENT_LEAVE:
          in = InputEvent{K::Leave, n->top, 0, 0, 1, 0};
          leavePoint(*n, in.x, in.y);
          in.x = logicalOf(n, in.x);
          in.y = logicalOf(n, in.y);
          break;
        case SDL_WINDOWEVENT_MOVED: {
          // Screen pixels; logical pixels as the work area's.
          const double screen = screenScale();
          in = InputEvent{K::Moved,
                          n->top,
                          logicalPixelAt(e.window.data1, screen),
                          logicalPixelAt(e.window.data2, screen),
                          1,
                          0};
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
          in = InputEvent{K::FocusLost, n->top, 0, 0, 1, 0};
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
          held_.clear();
          int count = 0;
          const Uint8* state = SDL_GetKeyboardState(&count);
          for (int sc = 0; sc < count; ++sc)
            if (state[sc]) held_.insert(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
          in = InputEvent{K::FocusGained, n->top, 0, 0, 1, 0};
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
          // On X11 the Expose events themselves say what was lost (above). Elsewhere SDL
          // says only that something was: all of it goes again.
          if (!x11_) blit(*n, {DeviceRect{0, 0, 1 << 16, 1 << 16}});
          return false;
        default:
          return false;
      }
      break;
    }
    default:
      // SDL_QUIT among them: closing is handled per window above.
      return false;
  }
  sink(in);
  return true;
}

void SdlBackend::desktopSettingsChanged(const std::string& resources,
                                        const std::function<void(const InputEvent&)>& sink) {
  const double scale = scaleFromXResources(resources);
  if (scaleFixed_ || scale == scale_) return;
  scale_ = scale;
  for (const Native& n : windows_) {
    if (n.gone) continue;
    InputEvent in{InputEvent::Kind::Scale, n.top, 0, 0, 1, 0};
    in.scale = scale;
    sink(in);
  }
}

void SdlBackend::leavePoint(const Native& n, int& x, int& y) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(n.window, &w, &h);
  if (!x11::pointerPosition(n.window, x, y)) {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(n.window, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
  }
  // Covered by another window, the pointer is still above the client area but no longer
  // over it: the column just left of the window stands for "outside".
  if (x >= 0 && y >= 0 && x < w && y < h) x = -1;
}

namespace {
constexpr int kWaitSlice = 100;  // ms
}  // namespace

bool SdlBackend::waitEvent(SDL_Event& e) {
  SDL_Window* any = windows_.empty() ? nullptr : windows_.front().window;
  const int xfd = x11_ ? x11::connectionFd(any) : -1;
  for (;;) {
    // SDL's own wait (SDL_WaitEvent) is not used on X11: it wakes itself by sending a
    // message through a second connection to the newest window, which may be a box that
    // is being destroyed on the first (an X error on a loaded server). Polling the
    // connection beside the end request needs no such message.
    if (SDL_PollEvent(&e)) return true;
    if (endRequested() != EndRequest::NotAsked || !live()) return false;
    // Work handed to the loop (loopWakeFd) ends the wait: the window layer runs it.
    pollfd wake{loopWakeFd(), POLLIN, 0};
    if (wake.fd >= 0 && ::poll(&wake, 1, 0) > 0) return false;
    if (xfd < 0) {
      // Without X11 (SDL's offscreen driver), in slices short enough for an end request to
      // be seen in time.
      if (SDL_WaitEventTimeout(&e, kWaitSlice)) return true;
      continue;
    }
    // Nothing Xlib has read may wait in its queue while this sleeps on the socket.
    if (x11::queuedEvents(any) > 0) continue;
    pollfd fds[3] = {{xfd, POLLIN, 0}, {endRequestFd(), POLLIN, 0}, {loopWakeFd(), POLLIN, 0}};
    // Descriptors of -1 are left out by poll.
    ::poll(fds, 3, -1);
  }
}

bool SdlBackend::pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) {
  // A loss of the display noticed while pumping comes back here, and the event loop
  // ends the program.
  x11::ReturnOnLoss returns;
  if (!live()) return false;
  SDL_Event e;
  bool any = false;
  while (SDL_PollEvent(&e)) any = translate(e, sink) || any;
  if (!block || any) return true;
  if (windows_.empty()) return false;
  while (!any && waitEvent(e)) {
    any = translate(e, sink);
    while (SDL_PollEvent(&e)) any = translate(e, sink) || any;
  }
  return live();
}

// SDL captures the mouse only for the window that has the keyboard focus (and would
// capture that one whichever was asked for). For any other window the answer is no, and
// the window layer holds the capture itself while the pointer is over the window.
bool SdlBackend::captureMouse(Window& top, bool capture) {
  Native* n = find(top);
  if (!n) return false;
  if (!capture) return SDL_CaptureMouse(SDL_FALSE) == 0;
  if (SDL_GetKeyboardFocus() != n->window) return false;
  return SDL_CaptureMouse(SDL_TRUE) == 0;
}

// SDL follows the client area's place on the screen (in screen pixels).
bool SdlBackend::screenOrigin(Window& top, int& x, int& y) {
  Native* n = find(top);
  if (!n || !live()) return false;
  SDL_GetWindowPosition(n->window, &x, &y);
  return true;
}

Size SdlBackend::screenSize() const {
  SDL_Rect r;
  if (live() && SDL_GetDisplayBounds(0, &r) == 0) {
    const DeviceRect logical = logicalPixelsOf(DeviceRect{0, 0, r.w, r.h}, screenScale());
    return Size{double(logical.w), double(logical.h)};
  }
  return Size{1280, 1024};
}

// SDL reads _NET_WORKAREA on X11, and answers the whole screen where nothing says more.
DeviceRect SdlBackend::workArea() const {
  SDL_Rect r;
  // In logical pixels, like every rectangle the window layer hands over.
  if (live() && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0)
    return logicalPixelsOf(DeviceRect{r.x, r.y, r.w, r.h}, screenScale());
  const Size s = screenSize();
  return DeviceRect{0, 0, static_cast<int>(s.w), static_cast<int>(s.h)};
}

}  // namespace qv
