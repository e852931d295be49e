// A small Wayland compositor of our own for the Wayland backend's tests, on
// libwayland-server, in a thread of the test. It listens in a private runtime directory as
// "qv-test-0" (XDG_RUNTIME_DIR and WAYLAND_DISPLAY point there while it lives), announces the
// globals it is told to, keeps what its client's toplevels committed (their pixels, size,
// viewport, title, parent, damage), and sends what a test asks for: configures, pointer and
// keyboard input, keymaps, seat capabilities, an output removed, a protocol error, its own
// end. It copies each committed buffer and lets it go at once, and answers frame callbacks at
// once unless told to hold them.
//
// Every method runs on the compositor's thread and returns when it is done there.
#pragma once

#include <wayland-server.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw/geometry.h"

namespace qv::test {

// Sets an environment variable (or removes it, for nullopt) for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The globals a FakeCompositor announces.
struct FakeGlobals {
  bool compositor = true;
  bool shm = true;
  bool xdgShell = true;
  bool seat = true;
  bool output = true;
  bool serverDecorations = true;  // xdg-decoration, answering "server side"
  bool viewporter = true;
  bool fractionalScale = true;
  // The preferred scale (in 120ths) a surface's fractional scale object says at once; 0:
  // none until a test sends one.
  uint32_t preferredScale = 0;
};

class FakeCompositor {
 public:
  using Globals = FakeGlobals;
  // What a toplevel has committed so far.
  struct Toplevel {
    std::string title, appId;
    int parent = -1;  // the index of its parent toplevel, -1 without one
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    int bufferW = 0, bufferH = 0;        // of the last buffer committed
    int viewportW = -1, viewportH = -1;  // the viewport's destination (-1: none set)
    int sourceW = -1, sourceH = -1;      // its source's size (-1: the whole buffer)
    int bufferScale = 1;
    int buffers = 0;                 // commits that brought a buffer
    std::vector<uint32_t> pixels;    // of the last buffer, row by row
    std::vector<DeviceRect> damage;  // of the last commit with a buffer, buffer pixels
    bool acked = false;              // the last configure was acknowledged
    uint32_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * bufferW + x]; }
  };

  explicit FakeCompositor(Globals globals = Globals(), int outputScale = 1);
  ~FakeCompositor();
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  bool ok() const { return ok_; }

  // The client's toplevels that exist, oldest first.
  std::vector<Toplevel> toplevels();
  // The pointer's image as the client last set it (wl_pointer.set_cursor): how often it was
  // set, whether with the serial of the last enter, and its surface's last buffer.
  struct Cursor {
    int sets = 0;
    bool serialOfEnter = false;
    int bufferW = 0, bufferH = 0, bufferScale = 1;
    int hotspotX = 0, hotspotY = 0;  // in the surface's coordinates
    int opaquePixels = 0;            // pixels of the buffer with any alpha
    uint32_t firstPixel = 0;         // its top-left pixel
  };
  Cursor cursor();
  // Frame callbacks waiting for an answer (while held).
  int framesWaiting();

  // Sends a configure of that size (0 x 0: the client chooses) to the toplevel.
  void configure(int toplevel, int width, int height);
  void close(int toplevel);
  // Frame callbacks go unanswered while held; releasing answers those waiting.
  void holdFrames(bool hold);

  void pointerEnter(int toplevel, double x, double y);
  void pointerMotion(double x, double y);
  void pointerButton(uint32_t button, bool pressed);
  void pointerLeave();
  void keyboardEnter(int toplevel, const std::vector<uint32_t>& held = {});
  void keyboardLeave();
  void key(uint32_t evdevKey, bool pressed);
  void modifiers(uint32_t depressed);
  void repeatInfo(int rate, int delay);
  // The keymap sent to every keyboard bound from now on and to those bound already:
  // `format`, a file holding `text` (none for nullopt) and the size claimed for it.
  void keymap(uint32_t format, std::optional<std::string> text, uint32_t size);
  // The default keymap (evdev rules, us layout), as sent when a keyboard is bound.
  static std::string defaultKeymap();

  void capabilities(uint32_t caps);
  void preferredScale(int toplevel, uint32_t scale120);
  // Output `index` (0 the first, in the order they came) goes away (its global is removed);
  // a new one comes at `scale`; a toplevel leaves its output and enters another; an output's
  // scale changes.
  void removeOutput(int index = 0);
  void addOutput(int scale);
  void moveToOutput(int toplevel, int index);
  void outputScale(int index, int scale);
  // A protocol error on the first toplevel's surface: the client's connection ends.
  void protocolError();
  // The compositor ends: every client is disconnected and the socket closed.
  void stop();

  struct Impl;

 private:
  // Runs `f` on the compositor's thread and waits for it.
  void run(const std::function<void()>& f);

  std::string dir_;
  std::optional<ScopedEnv> runtime_, display_;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::function<void()>> tasks_;
  uint64_t queued_ = 0, completed_ = 0;  // tasks handed over, and run and flushed
  int wakeFd_ = -1;
  wl_event_source* wakeSource_ = nullptr;
};

}  // namespace qv::test
