// The SDL backend, for X11: a real SDL window per top-level window. The back buffer is
// shown through the window surface (framebuffer acceleration off, so no GL stack is
// loaded), and only the changed rectangles are updated.
//
// It waits on the X connection and the program's end request together (so that a
// termination signal wakes it), asks the window manager to place frames by their
// lower-left corner and to keep boxes in front of their owners, re-sends only the
// rectangles the X server reports lost, and reports X errors instead of ending the process.
// Wayland has a backend of its own (wayland.h): SDL is started on X11, or on its offscreen
// driver when SDL_VIDEODRIVER names that (tests). The SDL library is loaded when the
// backend starts (sdl_library.h).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

struct SDL_Window;
union SDL_Event;

namespace qv {

class SdlBackend : public Backend {
 public:
  // Starts SDL's video subsystem on X11; ok() is false (and error() says why) when it
  // cannot.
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
    std::string title;
    cairo_surface_t* shown = nullptr;  // the back buffer last presented (a reference)
    std::vector<DeviceRect> lost;      // exposed rectangles of a series not yet re-sent
    bool closeCommand = true;          // false: close requests are not the user's
    bool gone = false;                 // destroyed by another client: never touched again
    bool unshown = false;              // presenting failed and was reported
    bool byLowerLeft = true;           // the frame is placed by its lower-left corner (x11.h)
  };
  // Destroys the SDL window of `n`, also one another client destroyed already.
  void destroyNative(Native& n);
  // False once the display is gone: from then on nothing touches SDL's windows.
  bool live() const;
  Native* find(const Window& top);
  Native* findById(unsigned id);
  void blit(Native& n, const std::vector<DeviceRect>& rects);
  void recordUpdate(const std::vector<DeviceRect>& rects);
  // Turns one SDL event into input for `sink`; true when it gave any.
  bool translate(const SDL_Event& e, const std::function<void(const InputEvent&)>& sink);
  // Waits for SDL's next event; false when an end of the program was asked for first.
  bool waitEvent(SDL_Event& e);
  // Where the pointer went when it left `n`, in its client pixels: outside the client area.
  void leavePoint(const Native& n, int& x, int& y) const;
  // SDL's window coordinates (X11's pixels) for each logical pixel of `top` (its scale),
  // and of the screen: the scale of the windows open (they share one: the desktop's or the
  // user's zoom), else the desktop's.
  double pointsScale(Window& top) const;
  double screenScale() const;
  // The desktop's settings changed (X11: RESOURCE_MANAGER): a new Xft.dpi is told to every
  // window (InputEvent::Kind::Scale), unless the command line fixed the scale.
  void desktopSettingsChanged(const std::string& resources,
                              const std::function<void(const InputEvent&)>& sink);

  bool ok_ = false;
  bool x11_ = false;  // false only on SDL's offscreen driver (tests)
  std::string error_;
  std::string openError_;
  double scale_ = 1;
  bool scaleFixed_ = false;  // given on the command line: the desktop's changes pass by
  bool watchingDesktop_ = false;
  std::vector<Native> windows_;
  // Keys down as far as this backend knows: a press of one of them is a repeat.
  std::set<int> held_;
  std::vector<std::vector<DeviceRect>> updates_;
};

}  // namespace qv
