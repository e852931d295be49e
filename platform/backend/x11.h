// What the SDL backend needs from X11 beyond SDL: hints for the window manager, the
// connection to wait on, the rectangles the server lost, and error handling that reports
// instead of ending the process. Every call takes one of SDL's windows and does nothing
// (or answers "no") when that window is not on X11. Xlib's own types stay in x11.cpp.
// Internal header, included only from: platform/backend/
#pragma once

#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace qv::x11 {

// True when the window lives on an X server (SDL's x11 video driver).
bool isX11(SDL_Window* w);

// ---- window manager hints (before the window is shown) --------------------------------
// Asks a window manager to keep the frame's lower-left corner where the client area's
// lower-left corner was asked to be (ICCCM win_gravity SouthWest). Without a window
// manager the client area itself goes there, as before.
void placeFrameByLowerLeftCorner(SDL_Window* w);
// Leaves the placing to the frame's upper-left corner (the default gravity): for a window
// too tall to place by its lower-left corner without its title bar going above the screen.
void placeFrameByUpperLeftCorner(SDL_Window* w);
// Offers the close command (title-bar button, Alt+F4) or withholds it (Motif hints).
void setCloseCommand(SDL_Window* w, bool offered);
// Transient for `owner`, a dialog, and modal in the window manager's eyes: it stays in
// front of its owner, and activating the owner activates it.
void makeModalDialog(SDL_Window* box, SDL_Window* owner);
// Whether a window manager is running on the window's screen.
bool windowManagerRuns(SDL_Window* w);

// The pointer's position in the window's client pixels, now (SDL's own answer may be
// stale); false off X11.
bool pointerPosition(SDL_Window* w, int& x, int& y);

// ---- waiting ----------------------------------------------------------------------------
// The connection's file descriptor, -1 off X11.
int connectionFd(SDL_Window* w);
// Events Xlib already holds (after flushing what it had to send and reading what is
// there): a wait on the descriptor must not start while there are any.
int queuedEvents(SDL_Window* w);

// ---- exposure -----------------------------------------------------------------------------
// An Expose event among SDL's window-system messages: the window's id, the rectangle the
// server lost (client pixels) and whether more of the same series follow.
struct Exposure {
  unsigned long window = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool more = false;
};
bool exposure(const SDL_SysWMmsg& msg, Exposure& out);
unsigned long windowId(SDL_Window* w);
// A DestroyNotify among SDL's window-system messages: the id of the window destroyed.
bool destroyed(const SDL_SysWMmsg& msg, unsigned long& window);
// Before SDL destroys a window that another client destroyed already: SDL would wait for
// the window's UnmapNotify, which never comes, so one is put in Xlib's queue for it; and
// errors about the window are counted, not shown (every request about it fails).
void prepareToDestroyGone(SDL_Window* w);
// The window's connection (null off X11), and a round trip on it: the errors SDL's requests
// about a gone window cause reach the handlers here and now, while they are still ours.
void* displayOf(SDL_Window* w);
void sync(void* display);

// ---- the desktop's settings -----------------------------------------------------------------
// Asks for the property changes of the root window on the window's connection (where
// desktops keep their settings: RESOURCE_MANAGER holds Xft.dpi), keeping whatever else was
// asked for there. Once per connection is enough; false off X11.
bool watchDesktopSettings(SDL_Window* w);
// A change of the root window's RESOURCE_MANAGER property among SDL's window-system
// messages: true, with the property's text now in `resources` (empty when it was removed).
bool resourcesChanged(const SDL_SysWMmsg& msg, std::string& resources);

// ---- errors ---------------------------------------------------------------------------------
// Protocol errors are written to standard error as one line each, with the window they
// concern where it is one of ours, and the program goes on. A lost connection says so in
// one line and asks the program to end with exit code 1, after its exit procedures.
// Process-wide; `attach` adds the connection of `w`.
void installErrorHandlers();
void attach(SDL_Window* w);
// True once the connection is lost: nothing may touch SDL's windows after that (some of
// SDL's waits for an event from the server would never end).
bool connectionLost();
// While one of these exists, a loss noticed on the attached connection returns to the
// program, whose event loop then ends it in order. Elsewhere a loss ends the process at
// once (exit procedures first): Xlib's caller there may be waiting for an event forever.
class ReturnOnLoss {
 public:
  ReturnOnLoss();
  ~ReturnOnLoss();
  ReturnOnLoss(const ReturnOnLoss&) = delete;
  ReturnOnLoss& operator=(const ReturnOnLoss&) = delete;
};
// Names our windows in error reports, also after they are gone.
void noteWindow(SDL_Window* w, const std::string& label);
void noteWindowClosed(SDL_Window* w);
// Protocol errors seen since the start.
int errorCount();

}  // namespace qv::x11
