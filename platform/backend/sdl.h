// The SDL backend: a real SDL window per top-level window. The back buffer is shown
// through the window surface (framebuffer acceleration off, so no GL stack is loaded),
// and only the changed rectangles are updated.
//
// On X11 it waits on the X connection and the program's end request together (so that a
// termination signal wakes it), asks the window manager to place frames by their
// lower-left corner and to keep boxes in front of their owners, re-sends only the
// rectangles the X server reports lost, and reports X errors instead of ending the process.
//
// On Wayland SDL has no window surface without GL: the pixels go through shared-memory
// buffers of our own (platform/backend/wayland.h). Decorations come from libdecor's
// plugin where the compositor draws none; a box is the xdg child of its owner. The
// compositor places every window: a position the program gives stays the program's own
// (it is what the program reads back), and no window is placed on the screen by it.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

struct SDL_Window;
union SDL_Event;

namespace qv {

namespace wayland {
class Presenter;
}

class SdlBackend : public Backend {
 public:
  // Starts SDL's video subsystem; ok() is false (and error() says why) when it cannot.
  // `scale` (from 1 to 4) is the screen pixels for each logical pixel; 0 takes the
  // desktop's, and follows it when it changes (on X11: Xft.dpi).
  explicit SdlBackend(double scale = 0);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  std::string name() const override { return "sdl"; }
  bool headless() const override { return false; }
  bool openWindow(Window& top, const std::string& title, DeviceRect logical) override;
  std::string openError() const override;
  double scale() const override { return scale_; }
  void closeWindow(Window& top) override;
  void setTitle(Window& top, const std::string& title) override;
  void showWindow(Window& top, bool show) override;
  void raiseWindow(Window& top) override;
  void setCloseCommand(Window& top, bool offered) override;
  void setModalFor(Window& box, Window& owner) override;
  void present(Window& top, cairo_surface_t* backBuffer,
               const std::vector<DeviceRect>& dirty) override;
  bool pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) override;
  bool captureMouse(Window& top, bool capture) override;
  bool screenOrigin(Window& top, int& x, int& y) override;
  bool reportsLeave() const override { return true; }
  Size screenSize() const override;
  DeviceRect workArea() const override;
  void resizeWindow(Window& top, Size size) override;

  // The SDL window of a top-level window, null when it has none (for tests).
  SDL_Window* nativeWindow(const Window& top) const;
  // The window surface updates so far, each with its rectangles (for tests).
  const std::vector<std::vector<DeviceRect>>& surfaceUpdates() const { return updates_; }
  void clearSurfaceUpdates() { updates_.clear(); }

 private:
  struct Native {
    Window* top = nullptr;
    SDL_Window* window = nullptr;
    cairo_surface_t* shown = nullptr;  // the back buffer last presented (a reference)
    std::vector<DeviceRect> lost;      // exposed rectangles of a series not yet re-sent
    bool closeCommand = true;          // false: close requests are not the user's
    bool gone = false;                 // destroyed by another client: never touched again
    bool unshown = false;              // presenting failed and was reported
    // Wayland: the window's own buffers, whether it is shown (nothing may be attached to a
    // hidden one), and the owner a box is the child of.
    std::unique_ptr<wayland::Presenter> presenter;
    bool visible = false;
    SDL_Window* owner = nullptr;
    bool presentFailed = false;  // said once until presenting works again
    bool settle = false;         // a commit is owed after the events now pumped
  };
  // Destroys the SDL window of `n`, also one another client destroyed already.
  void destroyNative(Native& n);
  // False once the display is gone: from then on nothing touches SDL's windows.
  bool live() const;
  Native* find(const Window& top);
  Native* findById(unsigned id);
  void blit(Native& n, const std::vector<DeviceRect>& rects);
  void recordUpdate(const std::vector<DeviceRect>& rects);
  // After SDL said its Wayland connection failed: one line, and the program is asked to
  // end as after a lost display.
  void noticeWaylandLoss();
  // Commits the Wayland windows whose state changed in the events just pumped, so that
  // what libdecor drew for that state appears.
  void settle();
  // Turns one SDL event into input for `sink`; true when it gave any.
  bool translate(const SDL_Event& e, const std::function<void(const InputEvent&)>& sink);
  // Waits for SDL's next event; false when an end of the program was asked for first.
  bool waitEvent(SDL_Event& e);
  // Where the pointer went when it left `n`, in its client pixels: outside the client area.
  void leavePoint(const Native& n, int& x, int& y) const;
  // SDL's window coordinates for each logical pixel of `top` (its scale, over the points
  // SDL counts in), and of the screen: the scale of the windows open (they share one: the
  // desktop's or the user's zoom), else the desktop's.
  double pointsScale(Window& top) const;
  double screenScale() const;
  // The desktop's settings changed (X11: RESOURCE_MANAGER): a new Xft.dpi is told to every
  // window (InputEvent::Kind::Scale), unless the command line fixed the scale.
  void desktopSettingsChanged(const std::string& resources,
                              const std::function<void(const InputEvent&)>& sink);
  // Keeps the native window of `n` (its client area of w x h in SDL's coordinates) on the
  // work area: moved back onto it where it reaches past an edge.
  void keepOnWorkArea(Native& n, int w, int h);

  bool ok_ = false;
  bool x11_ = false;
  bool wayland_ = false;
  bool waylandLost_ = false;
  std::string error_;
  std::string openError_;
  double scale_ = 1;
  bool scaleFixed_ = false;  // given on the command line: the desktop's changes pass by
  bool watchingDesktop_ = false;
  // SDL's window coordinates against the window's pixels: 1, or the output's scale where
  // SDL counts in points (Wayland, for windows that ask for all their pixels).
  int pixelsPerPoint_ = 1;
  std::vector<Native> windows_;
  // Keys down as far as this backend knows: a press of one of them is a repeat.
  std::set<int> held_;
  std::vector<std::vector<DeviceRect>> updates_;
};

}  // namespace qv
