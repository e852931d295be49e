#include "platform/backend/x11.h"

// Before Xlib, whose macros (None, Status, True...) would otherwise reach the runtime's
// declarations.
#include "platform/runtime/runtime.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

namespace qv::x11 {

namespace {

struct Native {
  Display* display = nullptr;
  ::Window window = 0;
};

Native nativeOf(SDL_Window* w) {
  if (!w) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return Native{info.info.x11.display, info.info.x11.window};
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Our windows by X id, for naming them in error reports; closed ones are kept a while,
// since an error about a window usually arrives after it is gone.
struct KnownWindow {
  unsigned long id = 0;
  std::string label;
  bool closed = false;
  bool gone = false;  // destroyed by another client: requests about it fail, unreported
};

struct ErrorState {
  std::mutex lock;
  std::deque<KnownWindow> windows;
  std::atomic<Display*> attached{nullptr};
  std::atomic<int> errors{0};
  std::atomic<bool> lost{false};
  std::atomic<int> returnOnLoss{0};
};

// Process-wide and never destroyed, on purpose: Xlib calls the error handlers with no
// pointer of ours, from whatever thread and at any time up to the process's very end
// (after static destruction, an I/O error still reaches onConnectionLost).
ErrorState& errorState() {
  static ErrorState* s = new ErrorState;
  return *s;
}

constexpr std::size_t kClosedKept = 64;
constexpr int kErrorsReported = 20;

// Whether the window was destroyed by another client (errors about it are expected).
bool isGone(unsigned long id) {
  ErrorState& s = errorState();
  std::unique_lock<std::mutex> guard(s.lock, std::try_to_lock);
  if (!guard.owns_lock()) return false;
  for (auto& k : s.windows)
    if (k.id == id && k.gone) return true;
  return false;
}

// "the window "Title"", "the window "Title", closed before", or "" for a stranger. The
// handler may interrupt the thread that holds the lock: it then names nothing.
std::string whose(unsigned long id) {
  ErrorState& s = errorState();
  std::unique_lock<std::mutex> guard(s.lock, std::try_to_lock);
  if (!guard.owns_lock()) return "";
  for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
    if (it->id == id) return " (" + it->label + (it->closed ? ", already closed" : "") + ")";
  return "";
}

int onProtocolError(Display* d, XErrorEvent* e) {
  ErrorState& s = errorState();
  if (isGone(e->resourceid)) return 0;
  const int n = ++s.errors;
  if (n > kErrorsReported) return 0;
  char what[128] = "";
  XGetErrorText(d, e->error_code, what, sizeof what);
  char number[16];
  std::snprintf(number, sizeof number, "%d", e->request_code);
  char request[64] = "";
  XGetErrorDatabaseText(d, "XRequest", number, number, request, sizeof request);
  const char* connection = d == s.attached.load() ? "" : " on SDL's second connection";
  std::fprintf(stderr, "X error (the program goes on): %s, request %s, resource 0x%lx%s%s%s\n",
               what, request, e->resourceid, whose(e->resourceid).c_str(), connection,
               n == kErrorsReported ? "; further X errors are counted, not shown" : "");
  std::fflush(stderr);
  return 0;
}

bool returnsToProgram(Display* d) {
  ErrorState& s = errorState();
  return d == s.attached.load() && s.returnOnLoss.load() > 0;
}

int onConnectionLost(Display* d) {
  ErrorState& s = errorState();
  if (!s.lost.exchange(true)) {
    std::fprintf(stderr, "Lost the connection to the display %s; the program ends\n",
                 DisplayString(d));
    std::fflush(stderr);
  }
  requestEnd(EndRequest::DisplayLost);
  // Where the loss does not come back to the program, the process ends when this
  // returns: the exit procedures run now.
  if (!returnsToProgram(d)) runExitProcedures();
  return 0;
}

void afterConnectionLost(Display* d, void*) {
  if (!returnsToProgram(d)) std::exit(1);
}

}  // namespace

bool isX11(SDL_Window* w) { return nativeOf(w).display != nullptr; }

namespace {

// The ICCCM window gravity: which corner of the frame the window manager puts where the
// client area's corner was asked to be.
void setGravity(SDL_Window* w, int gravity) {
  Native n = nativeOf(w);
  if (!n.display) return;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(n.display, n.window, hints, &supplied);
  hints->flags |= PWinGravity;
  hints->win_gravity = gravity;
  XSetWMNormalHints(n.display, n.window, hints);
  XFree(hints);
}

}  // namespace

void placeFrameByLowerLeftCorner(SDL_Window* w) { setGravity(w, SouthWestGravity); }

void placeFrameByUpperLeftCorner(SDL_Window* w) { setGravity(w, NorthWestGravity); }

void setCloseCommand(SDL_Window* w, bool offered) {
  Native n = nativeOf(w);
  if (!n.display) return;
  // The Motif hints: flags, functions, decorations, input mode, status.
  constexpr long kFunctions = 1, kDecorations = 2, kFuncAll = 1, kFuncClose = 32, kDecorAll = 1;
  long hints[5] = {kDecorations, 0, kDecorAll, 0, 0};
  const Atom motif = atom(n.display, "_MOTIF_WM_HINTS");
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(n.display, n.window, motif, 0, 5, False, motif, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 5) {
    for (int i = 0; i < 5; ++i) hints[i] = reinterpret_cast<long*>(data)[i];
  }
  if (data) XFree(data);
  if (offered) {
    hints[0] &= ~kFunctions;
    hints[1] = 0;
  } else {
    // "All functions but these": everything except closing.
    hints[0] |= kFunctions;
    hints[1] = kFuncAll | kFuncClose;
  }
  XChangeProperty(n.display, n.window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
}

void makeModalDialog(SDL_Window* box, SDL_Window* owner) {
  Native b = nativeOf(box), o = nativeOf(owner);
  if (!b.display || !o.display) return;
  XSetTransientForHint(b.display, b.window, o.window);
  Atom dialog = atom(b.display, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(b.display, b.window, atom(b.display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
  // Read when the window is mapped; SDL leaves the state list alone after creating it.
  Atom modal = atom(b.display, "_NET_WM_STATE_MODAL");
  XChangeProperty(b.display, b.window, atom(b.display, "_NET_WM_STATE"), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<unsigned char*>(&modal), 1);
}

bool windowManagerRuns(SDL_Window* w) {
  Native n = nativeOf(w);
  if (!n.display) return false;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool set =
      XGetWindowProperty(n.display, DefaultRootWindow(n.display),
                         atom(n.display, "_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      count == 1;
  if (data) XFree(data);
  return set;
}

bool pointerPosition(SDL_Window* w, int& x, int& y) {
  Native n = nativeOf(w);
  if (!n.display) return false;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned mask = 0;
  return XQueryPointer(n.display, n.window, &root, &child, &rootX, &rootY, &x, &y, &mask) == True;
}

int connectionFd(SDL_Window* w) {
  Native n = nativeOf(w);
  return n.display ? ConnectionNumber(n.display) : -1;
}

int queuedEvents(SDL_Window* w) {
  Native n = nativeOf(w);
  return n.display ? XEventsQueued(n.display, QueuedAfterFlush) : 0;
}

bool exposure(const SDL_SysWMmsg& msg, Exposure& out) {
  if (msg.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = msg.msg.x11.event;
  if (e.type != Expose) return false;
  out = Exposure{e.xexpose.window, e.xexpose.x,      e.xexpose.y,
                 e.xexpose.width,  e.xexpose.height, e.xexpose.count > 0};
  return true;
}

unsigned long windowId(SDL_Window* w) { return nativeOf(w).window; }

bool destroyed(const SDL_SysWMmsg& msg, unsigned long& window) {
  if (msg.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = msg.msg.x11.event;
  if (e.type != DestroyNotify) return false;
  window = e.xdestroywindow.window;
  return true;
}

bool watchDesktopSettings(SDL_Window* w) {
  Native n = nativeOf(w);
  if (!n.display) return false;
  const ::Window root = DefaultRootWindow(n.display);
  XWindowAttributes now{};
  if (!XGetWindowAttributes(n.display, root, &now)) return false;
  // The mask is this connection's own on the root: what SDL asked for stays.
  XSelectInput(n.display, root, now.your_event_mask | PropertyChangeMask);
  XFlush(n.display);
  return true;
}

bool resourcesChanged(const SDL_SysWMmsg& msg, std::string& resources) {
  if (msg.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = msg.msg.x11.event;
  if (e.type != PropertyNotify || e.xproperty.window != DefaultRootWindow(e.xproperty.display))
    return false;
  Display* d = e.xproperty.display;
  if (e.xproperty.atom != XA_RESOURCE_MANAGER) return false;
  resources.clear();
  if (e.xproperty.state == PropertyDelete) return true;
  // The text as the server holds it now (Xlib's own copy is the one from the connection's
  // start); 16 MB is more than any desktop keeps there.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, e.xproperty.window, XA_RESOURCE_MANAGER, 0, 4 << 20, False, XA_STRING,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    resources.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return true;
}

void* displayOf(SDL_Window* w) { return nativeOf(w).display; }

void sync(void* display) {
  if (display && !connectionLost()) XSync(static_cast<Display*>(display), False);
}

void prepareToDestroyGone(SDL_Window* w) {
  Native n = nativeOf(w);
  if (!n.display) return;
  {
    ErrorState& s = errorState();
    std::lock_guard<std::mutex> guard(s.lock);
    bool known = false;
    for (auto& k : s.windows)
      if (k.id == n.window) k.gone = known = true;
    if (!known) s.windows.push_back(KnownWindow{n.window, "a window destroyed", false, true});
  }
  XEvent unmap{};
  unmap.type = UnmapNotify;
  unmap.xunmap.display = n.display;
  unmap.xunmap.event = n.window;
  unmap.xunmap.window = n.window;
  XPutBackEvent(n.display, &unmap);
}

void installErrorHandlers() {
  XSetErrorHandler(onProtocolError);
  XSetIOErrorHandler(onConnectionLost);
}

void attach(SDL_Window* w) {
  Native n = nativeOf(w);
  if (!n.display) return;
  // One SDL video device at a time: the newest connection is the program's.
  if (errorState().attached.exchange(n.display) != n.display)
    XSetIOErrorExitHandler(n.display, afterConnectionLost, nullptr);
}

void noteWindow(SDL_Window* w, const std::string& label) {
  const unsigned long id = windowId(w);
  if (!id) return;
  ErrorState& s = errorState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.windows.push_back(KnownWindow{id, label, false});
}

void noteWindowClosed(SDL_Window* w) {
  const unsigned long id = windowId(w);
  if (!id) return;
  ErrorState& s = errorState();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& k : s.windows)
    if (k.id == id) k.closed = true;
  std::size_t closed = 0;
  for (auto& k : s.windows) closed += k.closed;
  while (closed > kClosedKept) {
    for (auto it = s.windows.begin(); it != s.windows.end(); ++it)
      if (it->closed) {
        s.windows.erase(it);
        break;
      }
    --closed;
  }
}

int errorCount() { return errorState().errors.load(); }

bool connectionLost() { return errorState().lost.load(); }

ReturnOnLoss::ReturnOnLoss() { ++errorState().returnOnLoss; }
ReturnOnLoss::~ReturnOnLoss() { --errorState().returnOnLoss; }

}  // namespace qv::x11
