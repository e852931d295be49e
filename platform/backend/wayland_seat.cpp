// The seat: the pointer (enter, leave, motion, buttons; the wheel is read and has no use
// yet), its cursor from the user's theme (wayland_cursor.cpp), and the keyboard through xkbcommon
// with the compositor's keymap. Key repeat is the client's job on Wayland: a timer the loop waits
// on, set to the compositor's rate and delay; a repeat is flagged so, and presses nothing again. A
// seat may lose its pointer or keyboard and gain them again at any time.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/wayland.h"
#include "platform/backend/wayland_internal.h"
#include "platform/draw/snap.h"
#include "platform/gui/inspect.h"
#include "platform/gui/keys.h"

namespace qv::wayland {

namespace {

using K = InputEvent::Kind;

void queue(Connection& c, K kind, WindowState* w, int x = 0, int y = 0, int button = 1, int key = 0,
           bool repeat = false) {
  if (!w) return;
  InputEvent e;
  e.kind = kind;
  e.window = w->top;
  e.x = x;
  e.y = y;
  e.button = button;
  e.key = key;
  e.repeat = repeat;
  c.events.push_back(e);
}

// ---- the cursor ---------------------------------------------------------------------------

// A buffer of its own holding `image`; null when no shared memory can be had (the theme's
// arrow through wayland-cursor then).
wl_buffer* cursorBufferOf(Connection& c, const CursorImage& image) {
  const std::size_t size = image.pixels.size() * 4;
  const int fd = memfd_create("cursor", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* data = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0)
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::memcpy(data, image.pixels.data(), size);
  munmap(data, size);
  wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, image.width, image.height, image.width * 4,
                                                WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// Makes the arrow for `scale`: from the user's theme alone, else wayland-cursor's theme.
void loadCursor(Seat& s, int scale) {
  Connection& c = *s.conn;
  // A buffer of our own goes; the theme's goes with the theme.
  if (s.cursorBuffer && !s.cursorTheme) wl_buffer_destroy(s.cursorBuffer);
  s.cursorBuffer = nullptr;
  if (s.cursorTheme) wl_cursor_theme_destroy(s.cursorTheme);
  s.cursorTheme = nullptr;
  s.cursorScale = scale;
  const char* sizeText = std::getenv("XCURSOR_SIZE");
  const int size = (sizeText && std::atoi(sizeText) > 0 ? std::atoi(sizeText) : 24) * scale;
  const char* theme = std::getenv("XCURSOR_THEME");
  if (auto image = loadThemeCursor(theme, {"left_ptr", "default"}, size)) {
    s.cursorBuffer = cursorBufferOf(c, *image);
    s.cursorW = image->width;
    s.cursorH = image->height;
    s.cursorHotX = image->hotX;
    s.cursorHotY = image->hotY;
    if (s.cursorBuffer) return;
  }
  // Without a theme of that name (or any), wayland-cursor falls back to its own arrows.
  s.cursorTheme = wl_cursor_theme_load(theme, size, c.shm);
  if (!s.cursorTheme) return;
  wl_cursor* cursor = wl_cursor_theme_get_cursor(s.cursorTheme, "left_ptr");
  if (!cursor) cursor = wl_cursor_theme_get_cursor(s.cursorTheme, "default");
  if (!cursor || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  s.cursorBuffer = wl_cursor_image_get_buffer(image);  // the theme's: destroyed with it
  s.cursorW = static_cast<int>(image->width);
  s.cursorH = static_cast<int>(image->height);
  s.cursorHotX = static_cast<int>(image->hotspot_x);
  s.cursorHotY = static_cast<int>(image->hotspot_y);
}

// The pointer's image over our windows: the theme's arrow, made at the windows' scale.
void setCursor(Seat& s) {
  Connection& c = *s.conn;
  if (!s.pointer || !c.compositor || !c.shm) return;
  // A cursor's buffer scale is a whole number: the compositor's scale, rounded up.
  const int scale = std::max(
      1, static_cast<int>(std::ceil(s.pointerFocus ? compositorScale(*s.pointerFocus) : c.scale)));
  if (s.cursorScale != scale) loadCursor(s, scale);
  if (!s.cursorBuffer) return;
  if (!s.cursorSurface) s.cursorSurface = wl_compositor_create_surface(c.compositor);
  // A buffer scale must divide the image's size.
  const int imageScale = s.cursorW % scale == 0 && s.cursorH % scale == 0 ? scale : 1;
  wl_surface_set_buffer_scale(s.cursorSurface, imageScale);
  wl_surface_attach(s.cursorSurface, s.cursorBuffer, 0, 0);
  wl_surface_damage(s.cursorSurface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(s.cursorSurface);
  wl_pointer_set_cursor(s.pointer, s.enterSerial, s.cursorSurface, s.cursorHotX / imageScale,
                        s.cursorHotY / imageScale);
}

// ---- the pointer --------------------------------------------------------------------------

// The logical pixel of the window under a position in its surface's coordinates: the one
// whose snapped device pixels hold the buffer pixel there.
int logicalAt(const WindowState& w, double surfaceCoordinate) {
  return logicalPixelAt(bufferPixelAt(w, surfaceCoordinate), scaleOf(*w.top));
}

void onPointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
  auto* s = static_cast<Seat*>(data);
  // Decorations are libdecor's surfaces: the pointer is then over none of our windows.
  s->pointerFocus = s->conn->windowOf(surface);
  s->enterSerial = serial;
  s->buttonsDown = 0;
  if (!s->pointerFocus) return;
  s->pointerX = wl_fixed_to_double(x);
  s->pointerY = wl_fixed_to_double(y);
  setCursor(*s);
  queue(*s->conn, K::Motion, s->pointerFocus, logicalAt(*s->pointerFocus, s->pointerX),
        logicalAt(*s->pointerFocus, s->pointerY));
}

// Where the pointer went when it left: outside the client area. Covered by another window
// it may still lie above it: the column just left of the window stands for "outside".
void queueLeave(Seat& s) {
  WindowState* w = s.pointerFocus;
  if (!w) return;
  int x = logicalAt(*w, s.pointerX), y = logicalAt(*w, s.pointerY);
  if (x >= 0 && y >= 0 && x < w->width && y < w->height) x = -1;
  queue(*s.conn, K::Leave, w, x, y);
}

void onPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  auto* s = static_cast<Seat*>(data);
  queueLeave(*s);
  s->pointerFocus = nullptr;
  s->buttonsDown = 0;
}

void onPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* s = static_cast<Seat*>(data);
  if (!s->pointerFocus) return;
  s->pointerX = wl_fixed_to_double(x);
  s->pointerY = wl_fixed_to_double(y);
  queue(*s->conn, K::Motion, s->pointerFocus, logicalAt(*s->pointerFocus, s->pointerX),
        logicalAt(*s->pointerFocus, s->pointerY));
}

void onPointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button,
                     uint32_t state) {
  auto* s = static_cast<Seat*>(data);
  if (!s->pointerFocus) return;
  int number = 0;
  switch (button) {
    case BTN_LEFT:
      number = 1;
      break;
    case BTN_MIDDLE:
      number = 2;
      break;
    case BTN_RIGHT:
      number = 3;
      break;
    default:
      return;
  }
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (down) s->inputSerial = serial;
  s->buttonsDown = std::max(0, s->buttonsDown + (down ? 1 : -1));
  queue(*s->conn, down ? K::ButtonDown : K::ButtonUp, s->pointerFocus,
        logicalAt(*s->pointerFocus, s->pointerX), logicalAt(*s->pointerFocus, s->pointerY), number);
}

void onPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void onPointerFrame(void*, wl_pointer*) {}
void onPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void onPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void onPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void onPointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {
    onPointerEnter,        onPointerLeave,       onPointerMotion,     onPointerButton,
    onPointerAxis,         onPointerFrame,       onPointerAxisSource, onPointerAxisStop,
    onPointerAxisDiscrete, onPointerAxisValue120};

// ---- the keyboard -------------------------------------------------------------------------

void stopRepeat(Seat& s) {
  s.repeatKey = 0;
  if (s.repeatFd < 0) return;
  const itimerspec off{};
  timerfd_settime(s.repeatFd, 0, &off, nullptr);
}

void startRepeat(Seat& s, uint32_t key, int code) {
  if (s.repeatFd < 0 || s.repeatRate <= 0) return;
  s.repeatKey = key;
  s.repeatCode = code;
  const long interval = 1000000000L / s.repeatRate;
  itimerspec t{};
  t.it_interval.tv_sec = interval / 1000000000L;
  t.it_interval.tv_nsec = interval % 1000000000L;
  // A delay of 0 would disarm the timer: the first repeat comes after one interval then.
  const long delay = s.repeatDelay > 0 ? s.repeatDelay * 1000000L : interval;
  t.it_value.tv_sec = delay / 1000000000L;
  t.it_value.tv_nsec = delay % 1000000000L;
  timerfd_settime(s.repeatFd, 0, &t, nullptr);
}

void setKeymap(Seat& s, xkb_keymap* keymap) {
  if (s.state) xkb_state_unref(s.state);
  if (s.keymap) xkb_keymap_unref(s.keymap);
  s.keymap = keymap;
  s.state = keymap ? xkb_state_new(keymap) : nullptr;
}

// Reads the keymap the compositor sent; empty when it could, else why not.
std::string readKeymap(Seat& s, uint32_t format, int fd, uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
    return "it is in no format xkbcommon reads (format " + std::to_string(format) + ")";
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::string("its file cannot be read: ") + std::strerror(errno);
  // Mapped past the file's end, the map would end the program when read (SIGBUS).
  if (size == 0 || static_cast<off_t>(size) > st.st_size)
    return "its size (" + std::to_string(size) + " bytes) is not the file's (" +
           std::to_string(st.st_size) + ")";
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return std::string("its file cannot be mapped: ") + std::strerror(errno);
  const char* text = static_cast<const char*>(map);
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      s.xkb, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  if (!keymap) return "xkbcommon cannot compile it";
  setKeymap(s, keymap);
  return "";
}

void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* s = static_cast<Seat*>(data);
  stopRepeat(*s);
  const std::string problem = fd < 0 ? "no file came with it" : readKeymap(*s, format, fd, size);
  if (fd >= 0) close(fd);
  if (problem.empty()) return;
  // The keys are still worth having: the default layout (from the system's XKB rules) reads
  // Tab, Enter, Escape, Space and the arrows as every layout does.
  setKeymap(*s, xkb_keymap_new_from_names(s->xkb, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
  std::fprintf(stderr, "The keymap of the Wayland compositor %s cannot be read (%s); %s\n",
               s->conn->name.c_str(), problem.c_str(),
               s->keymap ? "the keys follow the default layout" : "keys are ignored");
  std::fflush(stderr);
}

// The key code (keys.h) of an evdev key, as the key's first level reads it: letters
// unshifted, Shift+Tab as the Left key (focus backwards); 0 for keys without one.
int codeOf(const Seat& s, uint32_t key) {
  if (!s.keymap || !s.state) return 0;
  const xkb_keycode_t kc = key + 8;  // evdev codes to XKB's
  xkb_layout_index_t layout = xkb_state_key_get_layout(s.state, kc);
  if (layout == XKB_LAYOUT_INVALID) layout = 0;
  const xkb_keysym_t* syms = nullptr;
  if (xkb_keymap_key_get_syms_by_level(s.keymap, kc, layout, 0, &syms) != 1) return 0;
  const xkb_keysym_t sym = syms[0];
  switch (sym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
      return key::kEnter;
    case XKB_KEY_Escape:
      return key::kEscape;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
      return xkb_state_mod_name_is_active(s.state, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0
                 ? key::kLeft
                 : key::kTab;
    case XKB_KEY_Left:
      return key::kLeft;
    case XKB_KEY_Right:
      return key::kRight;
    case XKB_KEY_Up:
      return key::kUp;
    case XKB_KEY_Down:
      return key::kDown;
    case XKB_KEY_BackSpace:
      return 8;
    case XKB_KEY_Delete:
      return 127;
    default:
      break;
  }
  // Plain ASCII keys carry their character.
  return sym >= 0x20 && sym < 0x7f ? static_cast<int>(sym) : 0;
}

// The zoom keys: Ctrl with plus (on its own key, as the shifted equals sign, or on the
// keypad), minus, or 0; kNoZoom for any other key.
constexpr int kNoZoom = 2;
int zoomStep(const Seat& s, uint32_t key) {
  if (!s.keymap || !s.state ||
      xkb_state_mod_name_is_active(s.state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) <= 0)
    return kNoZoom;
  const xkb_keycode_t kc = key + 8;
  xkb_layout_index_t layout = xkb_state_key_get_layout(s.state, kc);
  if (layout == XKB_LAYOUT_INVALID) layout = 0;
  const xkb_keysym_t* base = nullptr;
  const int bases = xkb_keymap_key_get_syms_by_level(s.keymap, kc, layout, 0, &base);
  for (xkb_keysym_t sym : {xkb_state_key_get_one_sym(s.state, kc),
                           bases == 1 ? base[0] : xkb_keysym_t{XKB_KEY_NoSymbol}}) {
    switch (sym) {
      case XKB_KEY_plus:
      case XKB_KEY_equal:
      case XKB_KEY_KP_Add:
        return 1;
      case XKB_KEY_minus:
      case XKB_KEY_KP_Subtract:
        return -1;
      case XKB_KEY_0:
      case XKB_KEY_KP_0:
      case XKB_KEY_KP_Insert:
        return 0;
      default:
        break;
    }
  }
  return kNoZoom;
}

void onKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array* keys) {
  auto* s = static_cast<Seat*>(data);
  s->keyFocus = s->conn->windowOf(surface);
  // Keys already down (held over from another window) are no fresh press when they repeat.
  s->held.clear();
  const auto* key = static_cast<const uint32_t*>(keys->data);
  for (std::size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) s->held.insert(key[i]);
  queue(*s->conn, K::FocusGained, s->keyFocus);
}

void onKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  auto* s = static_cast<Seat*>(data);
  stopRepeat(*s);
  s->held.clear();
  queue(*s->conn, K::FocusLost, s->keyFocus);
  s->keyFocus = nullptr;
}

void onKey(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
  auto* s = static_cast<Seat*>(data);
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) s->inputSerial = serial;
  const int code = codeOf(*s, key);
  if (state == WL_KEYBOARD_KEY_STATE_RELEASED) {
    s->held.erase(key);
    if (s->repeatKey == key) stopRepeat(*s);
    if (code) queue(*s->conn, K::KeyUp, s->keyFocus, 0, 0, 1, code);
    return;
  }
  const bool already = !s->held.insert(key).second;
  if (const int step = zoomStep(*s, key); step != kNoZoom) {
    // Not passed on to the program, and not repeated.
    if (!s->keyFocus) return;
    InputEvent e;
    e.kind = K::Zoom;
    e.window = s->keyFocus->top;
    e.zoom = step;
    s->conn->events.push_back(e);
    return;
  }
  if (!code) return;
  queue(*s->conn, K::Key, s->keyFocus, 0, 0, 1, code, already);
  if (s->keymap && xkb_keymap_key_repeats(s->keymap, key + 8)) startRepeat(*s, key, code);
}

void onModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                 uint32_t locked, uint32_t group) {
  auto* s = static_cast<Seat*>(data);
  if (s->state) xkb_state_update_mask(s->state, depressed, latched, locked, 0, 0, group);
}

void onRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  auto* s = static_cast<Seat*>(data);
  // A rate above a thousand a second is no rate a user sets: held at that.
  s->repeatRate = std::clamp(rate, 0, 1000);
  s->repeatDelay = std::clamp(delay, 0, 60000);
  if (s->repeatRate == 0) stopRepeat(*s);
}

const wl_keyboard_listener kKeyboardListener = {onKeymap, onKeyboardEnter, onKeyboardLeave,
                                                onKey,    onModifiers,     onRepeatInfo};

// ---- the seat -----------------------------------------------------------------------------

void releasePointer(Seat& s) {
  if (!s.pointer) return;
  queueLeave(s);
  s.pointerFocus = nullptr;
  s.buttonsDown = 0;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.pointer)) >=
      WL_POINTER_RELEASE_SINCE_VERSION)
    wl_pointer_release(s.pointer);
  else
    wl_pointer_destroy(s.pointer);
  s.pointer = nullptr;
}

void releaseKeyboard(Seat& s) {
  if (!s.keyboard) return;
  stopRepeat(s);
  s.held.clear();
  queue(*s.conn, K::FocusLost, s.keyFocus);
  s.keyFocus = nullptr;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.keyboard)) >=
      WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(s.keyboard);
  else
    wl_keyboard_destroy(s.keyboard);
  s.keyboard = nullptr;
}

void onCapabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto* s = static_cast<Seat*>(data);
  s->capabilities = caps;
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
    s->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s->pointer, &kPointerListener, s);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER)) {
    releasePointer(*s);
  }
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !s->keyboard) {
    s->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s->keyboard, &kKeyboardListener, s);
  } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD)) {
    releaseKeyboard(*s);
  }
}

void onSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {onCapabilities, onSeatName};

// xkbcommon's complaints go into the line that says the keymap cannot be read, not to
// standard error on their own: the first one is kept.
void onXkbMessage(xkb_context* ctx, xkb_log_level, const char* format, va_list args) {
  auto* s = static_cast<Seat*>(xkb_context_get_user_data(ctx));
  if (!s || !s->xkbError.empty()) return;
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  s->xkbError = text;
  while (!s->xkbError.empty() && (s->xkbError.back() == '\n' || s->xkbError.back() == ' '))
    s->xkbError.pop_back();
}

}  // namespace

void addSeat(Connection& c, uint32_t id, uint32_t version) {
  auto s = std::make_unique<Seat>();
  s->conn = &c;
  s->globalName = id;
  s->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (s->xkb) {
    xkb_context_set_user_data(s->xkb, s.get());
    xkb_context_set_log_fn(s->xkb, onXkbMessage);
  }
  s->repeatFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  s->seat = static_cast<wl_seat*>(
      wl_registry_bind(c.registry, id, &wl_seat_interface, std::max<uint32_t>(1, version)));
  wl_seat_add_listener(s->seat, &kSeatListener, s.get());
  c.seat = std::move(s);
}

void destroySeat(Seat& s) {
  releasePointer(s);
  releaseKeyboard(s);
  if (s.cursorSurface) wl_surface_destroy(s.cursorSurface);
  s.cursorSurface = nullptr;
  // A buffer of our own goes; the theme's goes with the theme.
  if (s.cursorBuffer && !s.cursorTheme) wl_buffer_destroy(s.cursorBuffer);
  s.cursorBuffer = nullptr;
  if (s.cursorTheme) wl_cursor_theme_destroy(s.cursorTheme);
  s.cursorTheme = nullptr;
  setKeymap(s, nullptr);
  if (s.xkb) xkb_context_unref(s.xkb);
  s.xkb = nullptr;
  if (s.repeatFd >= 0) close(s.repeatFd);
  s.repeatFd = -1;
  if (s.seat) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.seat)) >= WL_SEAT_RELEASE_SINCE_VERSION)
      wl_seat_release(s.seat);
    else
      wl_seat_destroy(s.seat);
  }
  s.seat = nullptr;
}

void forgetWindow(Seat& s, WindowState& w) {
  if (s.pointerFocus == &w) {
    s.pointerFocus = nullptr;
    s.buttonsDown = 0;
  }
  if (s.keyFocus == &w) {
    stopRepeat(s);
    s.keyFocus = nullptr;
  }
}

void takeRepeats(Seat& s) {
  if (s.repeatFd < 0) return;
  uint64_t due = 0;
  if (read(s.repeatFd, &due, sizeof due) != sizeof due || due == 0) return;
  if (!s.repeatKey || !s.keyFocus) return;
  // A loop that fell behind catches up with a few repeats, not with every one it missed.
  constexpr uint64_t kMaxCatchUp = 4;
  for (uint64_t i = 0; i < std::min(due, kMaxCatchUp); ++i)
    queue(*s.conn, K::Key, s.keyFocus, 0, 0, 1, s.repeatCode, true);
}

}  // namespace qv::wayland

namespace qv {

bool WaylandBackend::captureMouse(Window& top, bool capture) {
  if (!capture) return true;
  // Wayland has no capture a client can ask for: only the compositor's implicit grab while a
  // button is held over the window keeps the pointer's events there.
  const wayland::Seat* s = c_->seat.get();
  const wayland::WindowState* w = c_->windowOf(top);
  return s && w && s->pointerFocus == w && s->buttonsDown > 0;
}

}  // namespace qv
