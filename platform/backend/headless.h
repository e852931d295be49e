// The headless backend: top-level windows exist only as their back buffers, nothing is
// shown, and input is whatever a test or script injects, in device coordinates of a
// top-level window (logical pixels, y down from the top-left corner of its client area).
// At a scale above 1 the back buffers hold more pixels along each axis, as on such a screen
// (platform/draw/snap.h); input and every rectangle stay logical, but for the input given
// at a device pixel, which is converted as a screen's would be.
//
// When the application would wait for input and none is queued, the idle handler runs (it
// may inject the next input). When that brings nothing either, every open window gets a
// close request, so that a run ends instead of hanging.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace qv {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(Size screen = {1280, 1024}, double scale = 1);

  std::string name() const override { return "headless"; }
  bool headless() const override { return true; }
  bool openWindow(Window& top, const std::string& title, DeviceRect screenRect) override;
  std::string openError() const override { return "headless: windows are refused"; }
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
  Size screenSize() const override { return screen_; }
  DeviceRect workArea() const override { return workArea_; }
  // The part of the screen left to windows (a panel takes the rest); the whole screen
  // until set.
  void setWorkArea(DeviceRect area) { workArea_ = area; }
  // Makes every new native window fail to open (the window layer then raises an error).
  void setOpenFails(bool fails) { openFails_ = fails; }
  void resizeWindow(Window& top, Size size) override;

  // Synthetic input in the top-level window's device coordinates (logical pixels).
  void inject(const InputEvent& e);
  void motion(Window& top, int x, int y);
  void buttonDown(Window& top, int x, int y, int button = 1);
  void buttonUp(Window& top, int x, int y, int button = 1);
  void click(Window& top, int x, int y);  // down and up at one place
  void close(Window& top);
  void focusLost(Window& top);
  void focusGained(Window& top);
  void key(Window& top, int code, bool repeat = false);
  void keyUp(Window& top, int code);
  // The window system moved the window: its client area's top-left corner on the screen.
  void moved(Window& top, int x, int y);
  // Another client destroyed the native window.
  void gone(Window& top);
  // The desktop's scale changes (as Xft.dpi does on X11): windows opened from now on take
  // it, and every open one is told (InputEvent::Kind::Scale).
  void changeDesktopScale(double scale);
  // The zoom keys in `top`: Ctrl+Plus (+1), Ctrl+Minus (-1), Ctrl+0 (0).
  void zoom(Window& top, int step);
  // Pointer input at device pixel (px, py) of the top-level window's back buffer (its
  // scale's pixels, y down): the logical pixel that holds it, as a screen reports it.
  void pointerAtPixel(Window& top, InputEvent::Kind kind, int px, int py);
  // The same at a point in any window's own coordinates (y up from its lower-left
  // corner), sent to its top-level window.
  void motionAt(Window& w, Point p);
  void lbDownAt(Window& w, Point p);
  void lbUpAt(Window& w, Point p);
  void clickAt(Window& w, Point p);
  bool hasPendingInput() const { return !pending_.empty(); }

  // Runs when the application would block with no input queued.
  void setIdleHandler(std::function<void()> handler);
  // Makes every capture request fail (the window layer then answers false).
  void setCaptureFails(bool fails) { captureFails_ = fails; }
  // The top-level window that holds the native capture now, or null.
  const Window* nativeCapture() const { return captured_; }
  // Capture requests (not releases) since the start or the last reset.
  int captureAttempts() const { return captureAttempts_; }
  void resetCaptureAttempts() { captureAttempts_ = 0; }

  struct WindowInfo {
    const Window* window = nullptr;
    std::string title;
    DeviceRect screenRect;
    bool shown = false;
    int raised = 0;
    bool closeCommand = true;
    const Window* modalFor = nullptr;
  };
  // Null when `top` has no open native window here.
  const WindowInfo* info(const Window& top) const;
  // One present call: the rectangles of one frame.
  struct Presented {
    const Window* window = nullptr;
    std::vector<DeviceRect> rects;
  };
  const std::vector<Presented>& presented() const { return presented_; }
  void clearPresented() { presented_.clear(); }

 private:
  WindowInfo* find(const Window& top);
  bool deliver(const std::function<void(const InputEvent&)>& sink);
  InputEvent at(Window& w, Point p, InputEvent::Kind kind);

  Size screen_;
  DeviceRect workArea_;
  bool openFails_ = false;
  double scale_ = 1;
  std::vector<WindowInfo> windows_;
  std::deque<InputEvent> pending_;
  std::function<void()> idle_;
  bool inIdle_ = false;
  bool captureFails_ = false;
  const Window* captured_ = nullptr;
  int captureAttempts_ = 0;
  std::vector<Presented> presented_;
};

// Makes a new headless backend the application's backend and returns it.
HeadlessBackend& installHeadlessBackend(Size screen = {1280, 1024}, double scale = 1);

}  // namespace qv
