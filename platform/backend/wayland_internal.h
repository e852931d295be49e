// The Wayland backend's protocol objects: one struct for each object that carries state
// (the connection, an output, the seat, a window and its buffers), each owned by the
// connection. Their listeners sit beside them in the file named for their job.
// Internal header, included only from: platform/backend/
#pragma once

#include <cairo.h>
#include <time.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/gui/backend.h"

struct libdecor;
struct libdecor_frame;
struct wl_cursor_theme;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_presentation;
struct wp_presentation_feedback;
struct wp_viewport;
struct wp_viewporter;
struct xdg_activation_v1;
struct xdg_activation_token_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace qv::wayland {

struct Connection;
struct WindowState;

// ---- outputs (wayland_output.cpp) ------------------------------------------------------

struct Output {
  Connection* conn = nullptr;
  uint32_t globalName = 0;
  wl_output* output = nullptr;
  std::string name;  // wl_output's name (version 4), else "output N"
  int scale = 1;     // the integer scale as last completed ("done")
  int pendingScale = 1;
  int modeWidth = 0, modeHeight = 0;  // the current mode, in device pixels
};

// Binds the output with registry name `id`.
void addOutput(Connection& c, uint32_t id, uint32_t version);
// Forgets the output (the windows on it too); false when `id` is no output's.
bool removeOutput(Connection& c, uint32_t id);
void destroyOutput(Output& o);
Output* outputOf(Connection& c, wl_output* o);
// The scale the outputs ask for: the largest integer scale among them (1 without any).
int outputsScale(const Connection& c);

// ---- the cursor's image (wayland_cursor.cpp) ---------------------------------------------

// One image of a cursor: ARGB pixels (premultiplied), row by row, and its hotspot.
struct CursorImage {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<uint32_t> pixels;
};
// The first of `names` that the Xcursor theme `theme` (null: "default") or a theme it
// inherits has, at the nominal size nearest to `size` pixels; nothing when none has one.
std::optional<CursorImage> loadThemeCursor(const char* theme, const std::vector<std::string>& names,
                                           int size);

// ---- the seat (wayland_seat.cpp) ----------------------------------------------------------

struct Seat {
  Connection* conn = nullptr;
  uint32_t globalName = 0;
  wl_seat* seat = nullptr;
  uint32_t capabilities = 0;

  // The pointer: the window it is over (null: none of ours, or a decoration), where, and
  // the buttons held there (the compositor's implicit grab keeps them on that window).
  // The serial of the user's latest press (a button or a key), which an activation names.
  uint32_t inputSerial = 0;
  wl_pointer* pointer = nullptr;
  WindowState* pointerFocus = nullptr;
  uint32_t enterSerial = 0;
  double pointerX = 0, pointerY = 0;  // surface coordinates (logical pixels)
  int buttonsDown = 0;
  // The arrow: read alone from the user's theme (wayland_cursor.cpp) into a buffer of its
  // own, else wayland-cursor's theme (its own arrows when the user has none); each made for
  // the scale noted.
  wl_surface* cursorSurface = nullptr;
  wl_buffer* cursorBuffer = nullptr;
  int cursorHotX = 0, cursorHotY = 0, cursorW = 0, cursorH = 0;
  wl_cursor_theme* cursorTheme = nullptr;
  int cursorScale = 0;

  // The keyboard: xkbcommon's keymap and state from the compositor's keymap, the window
  // with the focus, the keys held down, and the repeat timer (a timerfd the loop waits on).
  wl_keyboard* keyboard = nullptr;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  std::string xkbError;  // xkbcommon's first complaint about the keymap being read
  WindowState* keyFocus = nullptr;
  std::set<uint32_t> held;
  int repeatRate = 25;    // per second; 0: keys do not repeat
  int repeatDelay = 600;  // ms
  int repeatFd = -1;
  uint32_t repeatKey = 0;  // evdev code of the repeating key; 0: none
  int repeatCode = 0;      // the key code it repeats (keys.h)
};

void addSeat(Connection& c, uint32_t id, uint32_t version);
// Lets the seat's pointer and keyboard go and destroys it (on removal or at the end).
void destroySeat(Seat& s);
// The window `w` is going: the seat forgets it.
void forgetWindow(Seat& s, WindowState& w);
// Queues the key repeats that came due on the repeat timer.
void takeRepeats(Seat& s);

// ---- windows and presenting (wayland_window.cpp) -----------------------------------------

// One shared-memory buffer of a window: its memory (a memfd, mapped here while it may be
// written), whether the compositor holds it, and which parts of it are older than the
// picture shown last.
struct ShmBuffer {
  WindowState* owner = nullptr;
  wl_buffer* buffer = nullptr;
  int fd = -1;
  void* data = nullptr;  // null once the picture holds its pages (below)
  std::size_t size = 0;
  int width = 0, height = 0, stride = 0;
  bool busy = false;
  bool whole = true;  // every pixel is stale (a new buffer)
  std::vector<DeviceRect> stale;
  bool latest = false;  // the buffer of the last commit
  // The window's picture is mapped onto this buffer's pages (copy on write, restPicture):
  // it is never written again, since the picture would change with it.
  bool underPicture = false;
  ~ShmBuffer();
};

struct WindowState {
  Connection* conn = nullptr;
  Window* top = nullptr;
  std::string title;
  int width = 1, height = 1;  // logical pixels
  bool closeCommand = true;
  WindowState* owner = nullptr;  // a box: the window it is the child of

  // While shown: the surface, its frame (xdg toplevel and decorations), viewport and
  // fractional scale, and whether the first configure came (nothing is committed before).
  wl_surface* surface = nullptr;
  libdecor_frame* frame = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  bool configured = false;
  std::vector<Output*> outputs;  // the outputs the surface is on
  int preferred120 = 0;          // the compositor's preferred scale, in 120ths (0: none)
  // A scale asked of the window layer (InputEvent::Kind::Scale) whose picture has not come
  // yet: nothing is committed meanwhile, so that no frame at the old scale is shown.
  bool scalePending = false;
  double requestedScale = 0;
  // Surface coordinates (what the pointer reports) to buffer pixels, as last committed.
  double surfaceToBuffer = 0;

  // Presenting: the picture (the back buffer, a reference), what of it the compositor has
  // not been given yet (buffer pixels), the pending frame callback (no commit with a new
  // buffer until it is done), and what the surface was last told of its size.
  cairo_surface_t* picture = nullptr;
  std::vector<DeviceRect> pending;
  wl_callback* frameCallback = nullptr;
  std::vector<std::unique_ptr<ShmBuffer>> buffers;
  int surfaceW = 0, surfaceH = 0;    // the size in the compositor's units, as last told
  int viewportW = 0, viewportH = 0;  // the viewport's destination as last set
  int sourceW = -1, sourceH = -1;    // its source, buffer pixels from the top-left (-1: all)
  int bufferScale = 0;               // without a viewport: the buffer scale as last set
  int framesShown = 0;
  bool presentFailed = false;  // said once until presenting works again

  bool shown() const { return surface != nullptr; }
};

// Gives the compositor what of the picture it lacks, when the surface may take a new
// buffer (configured, no frame callback pending) and a free buffer is there; otherwise it
// waits for the frame callback or a buffer's release, which call it again. True when it
// committed.
bool showPending(WindowState& w);
// The surface's outputs changed (entered, left, removed) or their scale did, or the
// compositor's preferred scale for it: the window is asked to take the scale that follows.
void outputsChanged(WindowState& w);
// The buffer pixel (x right, y down) under a position in surface coordinates.
int bufferPixelAt(const WindowState& w, double surfaceCoordinate);
// The compositor's scale for the window: its preferred fractional scale where a viewport
// can show it, else the largest integer scale of the outputs it is on (of all outputs
// before it is on one).
double compositorScale(const WindowState& w);
// The window's size in the compositor's units (surface coordinates): its buffer's at the
// compositor's scale.
void surfaceSize(const WindowState& w, int& width, int& height);
// Asks the compositor when the commit about to be made is shown (for the frame log).
void askWhenShown(WindowState& w);
// Once the windows have been at rest for a while (the idle timer): each window's picture
// is mapped onto the buffer it shows (restPicture), and the buffers the compositor does not
// hold are given back, so that at rest a window's pixels are held once.
void releaseIdleBuffers(Connection& c);
// Maps the window's picture, copy on write, onto the pages of the buffer of the last
// commit, which holds the same pixels: its own pages are given back, and a later drawing
// copies only the pages it writes. Only for a picture made by newPicture, and only when the
// buffer's pixels equal the picture's, byte for byte. True when the picture is mapped so.
bool restPicture(WindowState& w);
// A picture (back buffer) of w x h logical pixels at `scale` whose pixels are mapped here,
// page-aligned, so that restPicture can map it onto a buffer's pages; makeBackBuffer's
// when no such memory can be had.
cairo_surface_t* newPicture(int width, int height, double scale);

// ---- the connection (wayland_connection.cpp) ---------------------------------------------

struct Connection {
  std::string name;  // the compositor's, for messages
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale = nullptr;
  xdg_activation_v1* activation = nullptr;
  // Presentation times, asked for while the frame log is on: the compositor's clock, and
  // the commits whose presentation has not been told yet.
  wp_presentation* presentation = nullptr;
  clockid_t presentationClock = CLOCK_MONOTONIC;
  struct Presentation {
    Connection* conn = nullptr;
    struct wp_presentation_feedback* feedback = nullptr;
    std::string title;
  };
  std::vector<std::unique_ptr<Presentation>> presentations;
  // Activations asked for and not yet answered with their token: the window to activate.
  struct Activation {
    Connection* conn = nullptr;
    xdg_activation_token_v1* token = nullptr;
    Window* target = nullptr;
  };
  std::vector<std::unique_ptr<Activation>> activations;
  bool wmBase = false;  // xdg_wm_base is offered (libdecor binds it)
  libdecor* decor = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  std::unique_ptr<Seat> seat;
  std::vector<std::unique_ptr<WindowState>> windows;
  // The desktop's scale: the last the compositor asked a window for (or the outputs'
  // before any window), unless the command line fixed it.
  double scale = 1;
  bool scaleFixed = false;
  std::string appId;

  // Input for the window layer, queued by the listeners while events are dispatched.
  std::deque<InputEvent> events;
  bool lost = false;
  // A timerfd the loop waits on: when it fires a while after the last frame shown, the
  // windows are at rest.
  int idleFd = -1;
  bool idleArmed = false;
  std::chrono::steady_clock::time_point lastFrame;
  std::chrono::milliseconds restAfter{1000};  // no new frame for this long: at rest
  bool shareAtRest = true;                    // restPicture at rest

  WindowState* windowOf(wl_surface* s) const;
  WindowState* windowOf(const Window& top) const;
  // After a failed call on the connection: when the connection has failed, says so in one
  // line, asks the program to end and returns true.
  bool checkLost();
  // Sends what is buffered; a failure other than a full socket is checked for a loss.
  void flush();
};

// What went wrong on a connection that failed, in words.
std::string failureOf(wl_display* d);

}  // namespace qv::wayland
