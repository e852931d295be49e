// The Wayland backend against a compositor of our own (fake_compositor.h): what it asks of a
// compositor and the choice of backend, its toplevels and their pixels, damage and frame
// pacing, pointer and keyboard input with key repeat, the loop's wait, and a compositor that
// misbehaves: a protocol error, its end, an output removed, a seat losing and regaining its
// devices, configures of no size or of an absurd one, keymaps that cannot be read.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/backend/select.h"
#include "platform/backend/wayland.h"
#include "platform/gui/app.h"
#include "platform/gui/inspect.h"
#include "platform/gui/keys.h"
#include "platform/gui/window.h"
#include "platform/runtime/runtime.h"
#include "tests/gui/fake_compositor.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using qv::InputEvent;
using qv::test::FakeCompositor;
using qv::test::ScopedEnv;
using K = InputEvent::Kind;

double rgb(int r, int g, int b) { return 16777216.0 + r + 256.0 * g + 65536.0 * b; }

// The Wayland backend as the window layer sees it, with a record of the input it delivers
// (the window layer takes input whenever it looks at its queue).
class RecordingBackend : public qv::Backend {
 public:
  explicit RecordingBackend(std::unique_ptr<qv::WaylandBackend> inner) : inner_(std::move(inner)) {}
  qv::WaylandBackend& inner() { return *inner_; }
  std::vector<InputEvent> input;

  std::string name() const override { return inner_->name(); }
  bool headless() const override { return false; }
  double scale() const override { return inner_->scale(); }
  bool openWindow(qv::Window& top, const std::string& title, qv::DeviceRect r) override {
    return inner_->openWindow(top, title, r);
  }
  std::string openError() const override { return inner_->openError(); }
  void closeWindow(qv::Window& top) override { inner_->closeWindow(top); }
  void setTitle(qv::Window& top, const std::string& title) override {
    inner_->setTitle(top, title);
  }
  void showWindow(qv::Window& top, bool show) override { inner_->showWindow(top, show); }
  void raiseWindow(qv::Window& top) override { inner_->raiseWindow(top); }
  void setCloseCommand(qv::Window& top, bool offered) override {
    inner_->setCloseCommand(top, offered);
  }
  void setModalFor(qv::Window& box, qv::Window& owner) override { inner_->setModalFor(box, owner); }
  void present(qv::Window& top, cairo_surface_t* b, const std::vector<qv::DeviceRect>& d) override {
    inner_->present(top, b, d);
  }
  bool pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) override {
    return inner_->pumpInput(block, [&](const InputEvent& e) {
      input.push_back(e);
      sink(e);
    });
  }
  bool captureMouse(qv::Window& top, bool capture) override {
    return inner_->captureMouse(top, capture);
  }
  bool reportsLeave() const override { return true; }
  qv::Size screenSize() const override { return inner_->screenSize(); }
  void resizeWindow(qv::Window& top, qv::Size size) override { inner_->resizeWindow(top, size); }
  cairo_surface_t* newBackBuffer(int width, int height, double scale) override {
    return inner_->newBackBuffer(width, height, scale);
  }

 private:
  std::unique_ptr<qv::WaylandBackend> inner_;
};

// The window layer on the Wayland backend, connected to the compositor of the test; the
// input the backend delivered so far is in `input`.
struct Client {
  qv::WaylandBackend* backend = nullptr;
  RecordingBackend* recorder = nullptr;
  std::unique_ptr<qv::GuiContext> gui;
  std::vector<InputEvent>& input;

  explicit Client(double scale = 1) : input(make(scale)) {}
  ~Client() {
    gui.reset();
    qv::clearEndRequest();
  }

  // Takes what the compositor sent, without waiting, and presents what changed.
  void pump() { qv::dispatchPending(); }
  // Pumps until `done` holds, for at most three seconds.
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      pump();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Pumps for a fifth of a second: what follows from the last change has come.
  void settle() {
    for (int i = 0; i < 40; ++i) {
      pump();
      std::this_thread::sleep_for(5ms);
    }
  }
  // The input delivered since the last call, the compositor's scale changes left out.
  std::vector<InputEvent> take() {
    std::vector<InputEvent> got;
    for (const InputEvent& e : std::exchange(input, {}))
      if (e.kind != K::Scale) got.push_back(e);
    return got;
  }
  std::size_t count(K kind) const {
    return static_cast<std::size_t>(std::count_if(
        input.begin(), input.end(), [&](const InputEvent& e) { return e.kind == kind; }));
  }

  std::shared_ptr<qv::QvpDialog> dialog(const std::string& title, int w, int h, double colour,
                                        bool show = true) {
    auto d = qv::New<qv::QvpDialog>(nullptr, nullptr, qv::Value::array({0, 0}),
                                    qv::Value::array({w, h}));
    d->title = title;
    d->Create();
    d->DrawingArea()->SetColorBG(colour);
    if (show) d->Show();
    return d;
  }

 private:
  std::vector<InputEvent>& make(double scale) {
    auto b = std::make_unique<qv::WaylandBackend>(scale);
    backend = b.get();
    auto r = std::make_unique<RecordingBackend>(std::move(b));
    recorder = r.get();
    gui = std::make_unique<qv::GuiContext>(std::move(r));
    return recorder->input;
  }
};

// The back buffer's pixels of `w` as XRGB words, row by row.
std::vector<uint32_t> pixelsOf(qv::Window& w) {
  cairo_surface_t* s = qv::backBufferOf(w);
  cairo_surface_flush(s);
  const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto* data = cairo_image_surface_get_data(s);
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff);
  return out;
}

std::vector<uint32_t> withoutAlpha(std::vector<uint32_t> pixels) {
  for (auto& p : pixels) p &= 0xffffff;
  return pixels;
}

int buffersOf(FakeCompositor& c, int toplevel) {
  auto t = c.toplevels();
  return toplevel < static_cast<int>(t.size()) ? t[toplevel].buffers : 0;
}

// ---- what a compositor must offer, and the choice of backend -------------------------------

TEST(WaylandBackend, SaysWhatTheCompositorLacks) {
  struct Case {
    std::function<void(FakeCompositor::Globals&)> without;
    std::string problem;
  };
  const std::string offers = "the Wayland compositor qv-test-0 offers ";
  const std::vector<Case> cases = {
      {[](auto&) {}, ""},
      {[](auto& g) { g.seat = false; }, offers + "no seat (no keyboard or pointer)"},
      {[](auto& g) { g.shm = g.seat = false; },
       offers + "no shared memory (wl_shm), no seat (no keyboard or pointer)"},
      {[](auto& g) { g.xdgShell = false; }, offers + "no xdg-shell (xdg_wm_base)"},
      {[](auto& g) { g.compositor = false; }, offers + "no wl_compositor"},
  };
  for (const Case& c : cases) {
    FakeCompositor::Globals globals;
    c.without(globals);
    FakeCompositor compositor(globals);
    ASSERT_TRUE(compositor.ok());
    qv::WaylandBackend backend;
    EXPECT_EQ(backend.ok(), c.problem.empty()) << c.problem;
    EXPECT_EQ(backend.error(), c.problem);
  }
  FakeCompositor compositor;
  ScopedEnv absent("WAYLAND_DISPLAY", "qv-absent");
  qv::WaylandBackend backend;
  EXPECT_FALSE(backend.ok());
  EXPECT_EQ(backend.error().rfind("cannot connect to the Wayland compositor qv-absent: ", 0), 0u)
      << backend.error();
}

// A compositor with a seat is taken also when DISPLAY is set; one without is said in one
// line; a backend asked for by name that is not there gives no backend.
TEST(WaylandBackend, ChoosesTheCompositorAsTheRulesSay) {
  struct Case {
    bool seat;
    std::optional<std::string> display;
    qv::BackendChoice choice;
    std::string backend;  // the backend's name, or "" for none
    std::string why;
  };
  const std::string noSeat =
      "the Wayland compositor qv-test-0 offers no seat (no keyboard or pointer)";
  const std::vector<Case> cases = {
      {true, ":97", qv::BackendChoice::Any, "wayland", "wayland: qv-test-0"},
      {true, std::nullopt, qv::BackendChoice::Any, "wayland", "wayland: qv-test-0"},
      {false, std::nullopt, qv::BackendChoice::Any, "",
       noSeat + ", and there is no X display (DISPLAY is not set)"},
      {false, ":97", qv::BackendChoice::Wayland, "", noSeat},
      {true, std::nullopt, qv::BackendChoice::X11, "",
       "there is no X display (DISPLAY is not set)"},
      {true, ":97", qv::BackendChoice::Headless, "headless", "headless: asked for"},
  };
  for (const Case& c : cases) {
    FakeCompositor::Globals globals;
    globals.seat = c.seat;
    FakeCompositor compositor(globals);
    ScopedEnv display("DISPLAY", c.display);
    std::string why;
    auto b = qv::makeBackend(c.choice, &why);
    EXPECT_EQ(b ? b->name() : "", c.backend) << c.why;
    EXPECT_EQ(why, c.why);
  }
  FakeCompositor compositor;
  ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnv noX("DISPLAY", std::nullopt);
  std::string why;
  auto b = qv::makeBackend(qv::BackendChoice::Any, &why);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name(), "headless");
}

// ---- windows and presenting ---------------------------------------------------------------

// A toplevel with the title, the program's app id and a fixed size; a buffer of the back
// buffer's pixels, holding exactly its picture, shown through a viewport at the
// compositor's scale: the compositor's preferred scale (fractional) where it says one, else
// its output's; a scale the command line fixed draws that many pixels, which the
// compositor shows at its own (a larger window at 2 on an output at 1).
TEST(WaylandBackend, ShowsTheWindowAsAToplevelWithItsPixels) {
  struct Case {
    int outputScale;
    uint32_t preferred120;
    double fixed;  // 0: the compositor's
    int bufferW, viewportW;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 200, 200},   {2, 0, 0, 400, 200}, {1, 150, 0, 250, 200},
      {2, 180, 0, 300, 200}, {1, 0, 2, 400, 400}, {1, 150, 1.5, 300, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outputScale) + " " + std::to_string(c.preferred120) + " " +
                 std::to_string(c.fixed));
    FakeCompositor::Globals globals;
    globals.preferredScale = c.preferred120;
    FakeCompositor compositor(globals, c.outputScale);
    Client client(c.fixed);
    ASSERT_TRUE(client.backend->ok()) << client.backend->error();
    auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
    ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
    client.settle();
    const auto t = compositor.toplevels().at(0);
    EXPECT_EQ(t.title, "Probe");
    EXPECT_EQ(t.appId, program_invocation_short_name);
    EXPECT_EQ(t.bufferW, c.bufferW);
    EXPECT_EQ(t.bufferH, c.bufferW / 2);
    EXPECT_EQ(t.viewportW, c.viewportW);
    EXPECT_EQ(t.viewportH, c.viewportW / 2);
    EXPECT_EQ(t.buffers, 1) << "no frame at another scale first";
    EXPECT_TRUE(t.acked);
    EXPECT_EQ(withoutAlpha(t.pixels), pixelsOf(*d));
    EXPECT_EQ(client.backend->outputsOf(*d), std::vector<std::string>{"FAKE-1"});
  }
}

// A change of part of the window damages that part only, and the compositor's copy follows.
TEST(WaylandBackend, DamagesOnlyWhatChanged) {
  FakeCompositor compositor;
  Client client(2);
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  auto field = qv::New<qv::QvpStatic>(d->DrawingArea(), nullptr, qv::Value::array({10, 20}),
                                      qv::Value::array({30, 15}));
  field->Create();
  field->SetColorBG(rgb(0, 0, 255));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  client.settle();  // focus rings, late repaints
  const int before = buffersOf(compositor, 0);
  field->SetColorBG(rgb(0, 255, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > before; }));
  const auto t = compositor.toplevels().at(0);
  // The field lies at x 10..39 and rows 100 - 35 .. 100 - 21 from the top: doubled.
  const qv::DeviceRect field2{20, 2 * (100 - 35), 60, 30};
  ASSERT_FALSE(t.damage.empty());
  for (const qv::DeviceRect& r : t.damage)
    EXPECT_EQ(qv::intersect(r, field2), r) << r.x << "," << r.y;
  EXPECT_EQ(withoutAlpha(t.pixels), pixelsOf(*d));
}

// What /proc/self/maps names the mapping holding `address` by ("" for anonymous memory).
std::string mappingOf(const void* address) {
  std::FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return "?";
  char line[512];
  std::string name = "?";
  const auto a = reinterpret_cast<uintptr_t>(address);
  while (std::fgets(line, sizeof line, f)) {
    unsigned long start = 0, end = 0;
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2) continue;
    if (a < start || a >= end) continue;
    name = line + pathAt;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    break;
  }
  std::fclose(f);
  return name;
}

// At rest a window's picture takes the pages of the buffer the compositor was given, so
// that its pixels are in memory once; what is drawn afterwards, at rest and between rests,
// must look as it would have without: the same frames, after every change, as a client
// whose pictures keep pages of their own.
TEST(WaylandBackend, AtRestThePixelsAreHeldOnceAndLaterFramesAreUnchanged) {
  struct Run {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::string> mappings;  // of the picture, after each rest
  };
  auto run = [](bool share, double scale) {
    Run r;
    FakeCompositor compositor;
    Client client(scale);
    client.backend->atRest(30ms, share);
    auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
    std::vector<std::shared_ptr<qv::QvpStatic>> fields;
    for (int i = 0; i < 3; ++i) {
      fields.push_back(qv::New<qv::QvpStatic>(d->DrawingArea(), nullptr,
                                              qv::Value::array({10 + 60 * i, 20 + 10 * i}),
                                              qv::Value::array({40, 30})));
      fields.back()->Create();
    }
    EXPECT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
    client.settle();
    auto frame = [&] {
      const int before = buffersOf(compositor, 0);
      EXPECT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > before; }));
      const auto t = compositor.toplevels().at(0);
      EXPECT_EQ(withoutAlpha(t.pixels), pixelsOf(*d));
      r.frames.push_back(withoutAlpha(t.pixels));
    };
    auto rest = [&] {
      std::this_thread::sleep_for(40ms);
      for (int i = 0; i < 4; ++i) {
        client.pump();
        std::this_thread::sleep_for(5ms);
      }
      r.mappings.push_back(mappingOf(cairo_image_surface_get_data(qv::backBufferOf(*d))));
    };
    // Changes after a rest, changes without one, a change undone, the whole window.
    const std::vector<std::tuple<int, double, bool>> steps = {
        {0, rgb(0, 0, 255), true},    {1, rgb(0, 255, 0), true}, {2, rgb(9, 9, 9), false},
        {0, rgb(255, 0, 0), false},   {1, rgb(255, 0, 0), true}, {2, rgb(255, 0, 0), true},
        {-1, rgb(0, 128, 255), true}, {0, rgb(1, 2, 3), true},
    };
    for (const auto& [field, colour, restFirst] : steps) {
      if (restFirst) rest();
      if (field < 0)
        d->DrawingArea()->SetColorBG(colour);
      else
        fields[field]->SetColorBG(colour);
      frame();
    }
    rest();
    return r;
  };
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    const Run shared = run(true, scale);
    const Run apart = run(false, scale);
    ASSERT_EQ(shared.frames.size(), apart.frames.size());
    for (std::size_t i = 0; i < shared.frames.size(); ++i)
      EXPECT_TRUE(shared.frames[i] == apart.frames[i]) << "frame " << i;
    for (const std::string& m : shared.mappings)
      EXPECT_NE(m.find("memfd:window-buffer"), std::string::npos) << "at rest: " << m;
    for (const std::string& m : apart.mappings) EXPECT_EQ(m, "") << "kept apart: " << m;
  }
}

// While the compositor has not answered the last frame callback, changes gather and the
// loop goes on; the answer brings the latest picture.
TEST(WaylandBackend, PacesFramesOnFrameCallbacksWithoutWaiting) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  client.settle();
  compositor.holdFrames(true);
  const int before = buffersOf(compositor, 0);
  d->DrawingArea()->SetColorBG(rgb(0, 255, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return compositor.framesWaiting() == 1; }));
  d->DrawingArea()->SetColorBG(rgb(0, 0, 255));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) client.pump();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the loop waited";
  EXPECT_EQ(buffersOf(compositor, 0), before + 1);
  compositor.holdFrames(false);
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) == before + 2; }));
  EXPECT_EQ(withoutAlpha(compositor.toplevels().at(0).pixels), pixelsOf(*d));
}

TEST(WaylandBackend, MakesABoxTheChildOfItsOwner) {
  FakeCompositor compositor;
  Client client;
  auto owner = client.dialog("Owner", 200, 100, rgb(255, 0, 0));
  auto box = client.dialog("Box", 100, 50, rgb(240, 240, 240), false);
  client.backend->setModalFor(*box, *owner);
  box->Show();
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 1) > 0; }));
  const auto t = compositor.toplevels();
  EXPECT_EQ(t.at(0).parent, -1);
  EXPECT_EQ(t.at(1).parent, 0);
  EXPECT_EQ(t.at(1).title, "Box");
}

// ---- input --------------------------------------------------------------------------------

TEST(WaylandBackend, TakesThePointer) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  client.take();
  compositor.pointerEnter(0, 10.5, 20.75);
  compositor.pointerMotion(30.2, 40.9);
  compositor.pointerButton(BTN_LEFT, true);
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 3; }));
  EXPECT_TRUE(client.backend->captureMouse(*d, true)) << "held by the button";
  compositor.pointerMotion(-5, 250);  // outside, still held
  compositor.pointerButton(BTN_LEFT, false);
  compositor.pointerButton(BTN_RIGHT, true);
  compositor.pointerLeave();
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 7; }));
  EXPECT_FALSE(client.backend->captureMouse(*d, true)) << "nothing holds it";
  struct Expected {
    K kind;
    int x, y, button;
  };
  const std::vector<Expected> expected = {
      {K::Motion, 10, 20, 1},  {K::Motion, 30, 40, 1},    {K::ButtonDown, 30, 40, 1},
      {K::Motion, -5, 250, 1}, {K::ButtonUp, -5, 250, 1}, {K::ButtonDown, -5, 250, 3},
      {K::Leave, -5, 250, 1},
  };
  const auto got = client.take();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << i;
    EXPECT_EQ(got[i].window, d.get()) << i;
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
    EXPECT_EQ(got[i].button, expected[i].button) << i;
  }
  // Leaving from inside (another window over it): the column left of it stands for outside.
  compositor.pointerEnter(0, 50, 50);
  compositor.pointerLeave();
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 2; }));
  EXPECT_EQ(client.input.at(1).kind, K::Leave);
  EXPECT_EQ(client.input.at(1).x, -1);
}

// An Xcursor file: for each nominal size a square image of that size, every pixel
// 0xff0000SS (SS the size), its hotspot at (size / 4, size / 3); cut after `keep` bytes.
std::string cursorFile(const std::vector<uint32_t>& sizes, std::size_t keep = std::string::npos) {
  std::string out;
  const auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  out = "Xcur";
  word(16);
  word(0x10000);
  word(static_cast<uint32_t>(sizes.size()));
  uint32_t at = 16 + 12 * static_cast<uint32_t>(sizes.size());
  for (uint32_t size : sizes) {
    word(0xfffd0002);
    word(size);
    word(at);
    at += 36 + size * size * 4;
  }
  for (uint32_t size : sizes) {
    for (uint32_t v : {36u, 0xfffd0002u, size, 1u, size, size, size / 4, size / 3, 50u}) word(v);
    for (uint32_t p = 0; p < size * size; ++p) word(0xff000000u | size);
  }
  return out.substr(0, keep);
}

// Entering a window, the pointer takes the arrow of the user's cursor theme (XCURSOR_PATH,
// XCURSOR_THEME and the themes it inherits; "left_ptr", else "default") at the nominal size
// nearest the window's whole scale times XCURSOR_SIZE, set with the enter's serial (a
// compositor ignores any other), its hotspot the file's; a theme whose file cannot be read
// leaves wayland-cursor's own arrow, and a FIFO by the arrow's name is passed by. Entering
// again sets it again.
TEST(WaylandBackend, ShowsTheArrowOfTheUsersCursorTheme) {
  qv::test::TempDir icons("qv-icons");
  namespace fs = std::filesystem;
  for (const char* folder :
       {"qv-test/cursors", "qv-base/cursors", "qv-default/cursors", "qv-broken/cursors"})
    fs::create_directories(icons.path() / folder);
  icons.write("qv-test/index.theme", "[Icon Theme]\nInherits=qv-missing, qv-base\n");
  icons.write("qv-base/cursors/left_ptr", cursorFile({24, 48}));
  icons.write("qv-default/cursors/default", cursorFile({32, 56}));
  icons.write("qv-broken/cursors/left_ptr", cursorFile({24, 48}, 500));
  // A FIFO by the name of the theme's arrow: never opened (it would wait for a writer).
  fs::create_directories(icons.path() / "qv-fifo/cursors");
  ASSERT_EQ(mkfifo((icons.path() / "qv-fifo/cursors/left_ptr").c_str(), 0600), 0);
  icons.write("qv-fifo/cursors/default", cursorFile({24, 48}));
  ScopedEnv path("XCURSOR_PATH", icons.path().string());
  ScopedEnv size("XCURSOR_SIZE", "24");
  struct Case {
    const char* theme;
    int scale;
    int edge;  // of the image chosen; 0: wayland-cursor's own arrow
  };
  for (const Case c :
       {Case{"qv-test", 1, 24}, Case{"qv-test", 2, 48}, Case{"qv-default", 1, 32},
        Case{"qv-default", 2, 56}, Case{"qv-broken", 2, 0}, Case{"qv-fifo", 2, 48}}) {
    SCOPED_TRACE(std::string(c.theme) + " at " + std::to_string(c.scale));
    ScopedEnv theme("XCURSOR_THEME", c.theme);
    FakeCompositor::Globals globals;
    globals.fractionalScale = false;
    FakeCompositor compositor(globals, c.scale);
    Client client;
    auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
    ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
    EXPECT_EQ(compositor.cursor().sets, 0);
    for (int enter = 1; enter <= 2; ++enter) {
      compositor.pointerEnter(0, 10, 10);
      ASSERT_TRUE(client.pumpUntil([&] { return compositor.cursor().sets == enter; }));
      const FakeCompositor::Cursor got = compositor.cursor();
      EXPECT_TRUE(got.serialOfEnter);
      if (c.edge) {
        EXPECT_EQ(got.bufferW, c.edge);
        EXPECT_EQ(got.bufferH, c.edge);
        EXPECT_EQ(got.bufferScale, c.scale);
        EXPECT_EQ(got.hotspotX, c.edge / 4 / c.scale);
        EXPECT_EQ(got.hotspotY, c.edge / 3 / c.scale);
        EXPECT_EQ(got.firstPixel, 0xff000000u | static_cast<uint32_t>(c.edge));
      } else {
        EXPECT_GT(got.opaquePixels, 0) << "an arrow with no pixels";
        EXPECT_NE(got.bufferW, 48) << "the cut file's";
      }
      compositor.pointerLeave();
    }
  }
}

TEST(WaylandBackend, ReadsKeysThroughTheCompositorsKeymap) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  compositor.repeatInfo(0, 0);
  compositor.keyboardEnter(0);
  ASSERT_TRUE(client.pumpUntil([&] {
    for (auto& e : client.input)
      if (e.kind == K::FocusGained) return true;
    return false;
  }));
  client.take();
  struct Case {
    uint32_t key;
    bool shift;
    int code;
  };
  const std::vector<Case> cases = {
      {KEY_TAB, false, qv::key::kTab},
      {KEY_TAB, true, qv::key::kLeft},
      {KEY_ENTER, false, qv::key::kEnter},
      {KEY_KPENTER, false, qv::key::kEnter},
      {KEY_ESC, false, qv::key::kEscape},
      {KEY_SPACE, false, qv::key::kSpace},
      {KEY_LEFT, false, qv::key::kLeft},
      {KEY_RIGHT, false, qv::key::kRight},
      {KEY_UP, false, qv::key::kUp},
      {KEY_DOWN, false, qv::key::kDown},
      {KEY_A, false, 'a'},
      {KEY_A, true, 'a'},
  };
  for (const Case& c : cases) {
    compositor.modifiers(c.shift ? 1 : 0);  // Shift is the first modifier of the keymap
    compositor.key(c.key, true);
    compositor.key(c.key, false);
    ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 2; })) << c.key;
    const auto got = client.take();
    EXPECT_EQ(got[0].kind, K::Key) << c.key;
    EXPECT_EQ(got[0].key, c.code) << c.key;
    EXPECT_FALSE(got[0].repeat) << c.key;
    EXPECT_EQ(got[0].window, d.get());
    EXPECT_EQ(got[1].kind, K::KeyUp) << c.key;
  }
  compositor.modifiers(0);
  compositor.keyboardLeave();
  ASSERT_TRUE(client.pumpUntil([&] { return !client.input.empty(); }));
  EXPECT_EQ(client.input.at(0).kind, K::FocusLost);
}

// Repeat is the client's: at the compositor's rate after its delay, each flagged as a
// repeat; it stops when the key is let go or the window loses the keyboard. A key held down
// when the window got the keyboard is no fresh press.
TEST(WaylandBackend, RepeatsAHeldKeyFlaggedAsRepeats) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  compositor.repeatInfo(100, 40);
  compositor.keyboardEnter(0, {KEY_SPACE});
  compositor.key(KEY_TAB, true);
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 5; }));
  compositor.key(KEY_TAB, false);
  client.settle();
  const auto got = client.take();
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0].kind, K::FocusGained);
  EXPECT_EQ(got[1].kind, K::Key);
  EXPECT_FALSE(got[1].repeat);
  for (std::size_t i = 2; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, K::Key) << i;
    EXPECT_EQ(got[i].key, qv::key::kTab) << i;
    EXPECT_TRUE(got[i].repeat) << i;
  }
  EXPECT_EQ(got.back().kind, K::KeyUp);
  // Space was down when the window got the keyboard: pressed again, it is a repeat.
  compositor.repeatInfo(0, 0);
  compositor.key(KEY_SPACE, true);
  ASSERT_TRUE(client.pumpUntil([&] { return !client.input.empty(); }));
  EXPECT_TRUE(client.input.at(0).repeat);
}

// The loop's wait ends for the compositor's input, for an end asked for (a signal) and for
// work handed to the loop, each from another thread.
TEST(WaylandBackend, WaitEndsForInputAnEndAndLoopWork) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  compositor.keyboardEnter(0);
  client.pumpUntil([&] { return !client.input.empty(); });
  client.take();
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  qv::setLoopWork([] {}, wake);
  const std::vector<std::function<void()>> wakers = {
      [&] { compositor.key(KEY_TAB, true); },
      [] { qv::requestEnd(qv::EndRequest::Signal); },
      [&] {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
      },
  };
  for (std::size_t i = 0; i < wakers.size(); ++i) {
    std::thread later([&] {
      std::this_thread::sleep_for(50ms);
      wakers[i]();
    });
    const bool more =
        client.backend->pumpInput(true, [&](const InputEvent& e) { client.input.push_back(e); });
    later.join();
    EXPECT_TRUE(more) << i;
  }
  EXPECT_EQ(client.input.size(), 1u);
  qv::setLoopWork({}, -1);
  close(wake);
}

// ---- the compositor's scale at run time, and the zoom keys ---------------------------------

// The last buffer of toplevel `i`, its viewport and the window's scale, as one line.
std::string shownAs(FakeCompositor& c, int i, qv::Window& w) {
  const auto t = c.toplevels().at(i);
  char line[160];
  std::snprintf(line, sizeof line, "buffer %dx%d, viewport %dx%d, scale %.2f", t.bufferW, t.bufferH,
                t.viewportW, t.viewportH, qv::scaleOf(w));
  return line;
}

bool showsAs(Client& client, FakeCompositor& c, int i, qv::Window& w, const std::string& want) {
  return client.pumpUntil([&] { return shownAs(c, i, w) == want; });
}

// A new preferred scale draws the window and its open box afresh at it: a buffer of that
// scale's pixels, the same logical size as the viewport's destination, the same picture as
// the back buffer; the logical size stays.
TEST(WaylandScale, ANewPreferredScaleDrawsTheWindowsAfresh) {
  FakeCompositor compositor;
  Client client(0);
  auto d = client.dialog("Owner", 200, 100, rgb(255, 0, 0));
  auto box = client.dialog("Box", 100, 50, rgb(240, 240, 240), false);
  client.backend->setModalFor(*box, *d);
  box->Show();
  ASSERT_TRUE(showsAs(client, compositor, 0, *d, "buffer 200x100, viewport 200x100, scale 1.00"));
  for (auto [scale120, owner, inBox] :
       {std::tuple{150, "buffer 250x125, viewport 200x100, scale 1.25",
                   "buffer 125x63, viewport 100x50, scale 1.25"},
        std::tuple{240, "buffer 400x200, viewport 200x100, scale 2.00",
                   "buffer 200x100, viewport 100x50, scale 2.00"},
        std::tuple{120, "buffer 200x100, viewport 200x100, scale 1.00",
                   "buffer 100x50, viewport 100x50, scale 1.00"}}) {
    compositor.preferredScale(0, scale120);
    compositor.preferredScale(1, scale120);
    EXPECT_TRUE(showsAs(client, compositor, 0, *d, owner)) << shownAs(compositor, 0, *d);
    EXPECT_TRUE(showsAs(client, compositor, 1, *box, inBox)) << shownAs(compositor, 1, *box);
    client.settle();
    EXPECT_EQ(withoutAlpha(compositor.toplevels().at(0).pixels), pixelsOf(*d)) << scale120;
    EXPECT_EQ(d->CurrentSize().w, 200);
    EXPECT_EQ(client.backend->scale(), scale120 / 120.0);
  }
}

// Without fractional scale the outputs' integer scale counts: a move to an output of
// another scale, and a change of the output's scale, draw the window afresh.
TEST(WaylandScale, AMoveToAnOutputOfAnotherScale) {
  FakeCompositor::Globals globals;
  globals.fractionalScale = false;
  FakeCompositor compositor(globals);
  Client client(0);
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(showsAs(client, compositor, 0, *d, "buffer 200x100, viewport 200x100, scale 1.00"));
  compositor.addOutput(2);
  client.settle();
  compositor.moveToOutput(0, 1);
  EXPECT_TRUE(showsAs(client, compositor, 0, *d, "buffer 400x200, viewport 200x100, scale 2.00"))
      << shownAs(compositor, 0, *d);
  compositor.outputScale(1, 3);
  EXPECT_TRUE(showsAs(client, compositor, 0, *d, "buffer 600x300, viewport 200x100, scale 3.00"))
      << shownAs(compositor, 0, *d);
  compositor.moveToOutput(0, 0);
  EXPECT_TRUE(showsAs(client, compositor, 0, *d, "buffer 200x100, viewport 200x100, scale 1.00"))
      << shownAs(compositor, 0, *d);
  EXPECT_EQ(client.backend->outputsOf(*d), std::vector<std::string>{"FAKE-1"});
}

// A scale the command line fixed stays: the compositor's own only changes how large the
// window's pixels are shown.
TEST(WaylandScale, AFixedScaleStays) {
  FakeCompositor compositor;
  Client client(1.5);
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(showsAs(client, compositor, 0, *d, "buffer 300x150, viewport 300x150, scale 1.50"));
  compositor.preferredScale(0, 150);
  EXPECT_TRUE(showsAs(client, compositor, 0, *d, "buffer 300x150, viewport 240x120, scale 1.50"))
      << shownAs(compositor, 0, *d);
  EXPECT_EQ(client.count(K::Scale), 0u);
}

// Ctrl+Plus (also Ctrl+= and the keypad's plus), Ctrl+Minus and Ctrl+0 zoom: on an output
// at 1 the window grows on the screen, drawn at the next step; the keys are not passed on.
TEST(WaylandScale, TheZoomKeys) {
  FakeCompositor compositor;
  Client client(0);
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(showsAs(client, compositor, 0, *d, "buffer 200x100, viewport 200x100, scale 1.00"));
  compositor.repeatInfo(0, 0);
  compositor.keyboardEnter(0);
  const uint32_t kCtrl = 4, kCtrlShift = 5;  // Control is the keymap's third modifier
  struct Press {
    uint32_t mods, key;
    const char* shown;
  };
  for (const Press& p :
       {Press{kCtrl, KEY_EQUAL, "buffer 250x125, viewport 250x125, scale 1.25"},
        Press{kCtrlShift, KEY_EQUAL, "buffer 300x150, viewport 300x150, scale 1.50"},
        Press{kCtrl, KEY_KPPLUS, "buffer 350x175, viewport 350x175, scale 1.75"},
        Press{kCtrl, KEY_MINUS, "buffer 300x150, viewport 300x150, scale 1.50"},
        Press{kCtrl, KEY_0, "buffer 200x100, viewport 200x100, scale 1.00"},
        Press{kCtrl, KEY_MINUS, "buffer 200x100, viewport 200x100, scale 1.00"}}) {
    compositor.modifiers(p.mods);
    compositor.key(p.key, true);
    compositor.key(p.key, false);
    compositor.modifiers(0);
    EXPECT_TRUE(showsAs(client, compositor, 0, *d, p.shown)) << shownAs(compositor, 0, *d);
  }
  client.settle();
  EXPECT_EQ(client.count(K::Zoom), 6u);
  EXPECT_EQ(client.count(K::Key), 0u);
}

// Zoomed past its output, the window takes what the output holds: the top-left part of its
// picture, at its pixels, with input where that part shows it.
TEST(WaylandScale, AZoomPastTheOutputShowsWhatTheOutputHolds) {
  FakeCompositor compositor;  // one output of 1280 x 1024 at 1
  Client client(0);
  auto d = client.dialog("Probe", 800, 600, rgb(255, 0, 0));
  ASSERT_TRUE(showsAs(client, compositor, 0, *d, "buffer 800x600, viewport 800x600, scale 1.00"));
  compositor.keyboardEnter(0);
  compositor.modifiers(4);  // Control
  for (int i = 0; i < 4; ++i) {
    compositor.key(KEY_EQUAL, true);
    compositor.key(KEY_EQUAL, false);
  }
  EXPECT_TRUE(
      showsAs(client, compositor, 0, *d, "buffer 1600x1200, viewport 1280x1024, scale 2.00"))
      << shownAs(compositor, 0, *d);
  const auto t = compositor.toplevels().at(0);
  EXPECT_EQ(t.sourceW, 1280);
  EXPECT_EQ(t.sourceH, 1024);
  client.take();
  compositor.pointerEnter(0, 1000.5, 1000.5);
  ASSERT_TRUE(client.pumpUntil([&] { return client.count(K::Motion) > 0; }));
  EXPECT_EQ(client.input.back().x, 500);
  EXPECT_EQ(client.input.back().y, 500);
}

// ---- a compositor that misbehaves ----------------------------------------------------------

// The compositor ends the connection (a protocol error) or ends itself: one line, the
// program is asked to end as after a lost display, and nothing touches the connection again.
TEST(WaylandFaults, ALostConnectionIsOneLineAndAnEnd) {
  struct Case {
    std::function<void(FakeCompositor&)> fault;
    std::string why;  // a pattern
  };
  const std::vector<Case> cases = {
      {[](FakeCompositor& c) { c.protocolError(); },
       "protocol error 0 on wl_surface@[0-9]+: a fault of the test"},
      {[](FakeCompositor& c) { c.stop(); }, "(Broken pipe|Connection reset by peer)"},
  };
  for (const Case& c : cases) {
    FakeCompositor compositor;
    Client client;
    auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
    ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
    testing::internal::CaptureStderr();
    c.fault(compositor);
    const bool more = client.backend->pumpInput(true, [](const InputEvent&) {});
    d->DrawingArea()->SetColorBG(rgb(0, 0, 255));
    client.pump();
    d->Destroy();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(more);
    EXPECT_TRUE(client.backend->lost());
    EXPECT_EQ(qv::endRequested(), qv::EndRequest::DisplayLost);
    EXPECT_TRUE(std::regex_match(said, std::regex("Lost the connection to the Wayland compositor "
                                                  "qv-test-0 \\(" +
                                                  c.why +
                                                  "\\); the program "
                                                  "ends\n")))
        << said;
  }
}

// The whole program (the desktop probe of tests/e2e/desktop.sh) on a compositor that posts a
// protocol error on one of its objects or ends, with its main window alone or a box open
// (the box's own loop): the line naming what happened, the exit procedures, exit code 1,
// and no hang.

// The desktop probe as a child program on the compositor of the test (no X display, no
// session bus), run from a thread of the test; `args` and `env` are added to its launch.
class ProbeChild {
 public:
  explicit ProbeChild(std::vector<std::string> args = {},
                      const std::map<std::string, std::string>& env = {}) {
    qv::test::ChildLaunch launch;
    launch.program = QV_DESKTOP_PROBE;
    launch.args = std::move(args);
    launch.env = {{"DISPLAY", ""}, {"WAYLAND_SOCKET", ""}, {"DBUS_SESSION_BUS_ADDRESS", ""}};
    launch.env.insert(env.begin(), env.end());
    launch.timeoutSeconds = 20;
    thread_ = std::thread([this, launch] { outcome_ = qv::test::runChild(launch); });
  }
  ~ProbeChild() { end(); }
  ProbeChild(const ProbeChild&) = delete;
  ProbeChild& operator=(const ProbeChild&) = delete;

  // Waits for the child to end (within its 20 seconds) and gives what it did.
  const qv::test::ChildOutcome& end() {
    if (thread_.joinable()) thread_.join();
    return outcome_;
  }

 private:
  qv::test::ChildOutcome outcome_;
  std::thread thread_;
};

// Whether, within ten seconds, the client has `windows` toplevels and each committed a buffer.
bool shownWithin10s(FakeCompositor& compositor, std::size_t windows) {
  for (int i = 0; i < 1000; ++i) {
    const auto t = compositor.toplevels();
    if (t.size() == windows &&
        std::all_of(t.begin(), t.end(), [](const auto& w) { return w.buffers > 0; }))
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(WaylandFaults, AProgramEndsWithItsLineItsExitProceduresAndExitCode1) {
  struct Case {
    const char* name;
    bool box;
    std::function<void(FakeCompositor&)> fault;
    std::string why;  // a pattern
  };
  const std::vector<Case> cases = {
      {"a protocol error", false, [](FakeCompositor& c) { c.protocolError(); },
       "protocol error 0 on wl_surface@[0-9]+: a fault of the test"},
      {"a protocol error, a box open", true, [](FakeCompositor& c) { c.protocolError(); },
       "protocol error 0 on wl_surface@[0-9]+: a fault of the test"},
      {"the compositor ends, a box open", true, [](FakeCompositor& c) { c.stop(); },
       "(Broken pipe|Connection reset by peer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCompositor compositor;
    ProbeChild child(c.box ? std::vector<std::string>{"--box"} : std::vector<std::string>{});
    const bool shown = shownWithin10s(compositor, c.box ? 2 : 1);
    if (shown) c.fault(compositor);
    const qv::test::ChildOutcome& outcome = child.end();
    ASSERT_TRUE(shown) << outcome.out << outcome.err;
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.out.find("\nexit procedures ran\n"), std::string::npos) << outcome.out;
    EXPECT_TRUE(std::regex_match(outcome.err, std::regex("Lost the connection to the Wayland "
                                                         "compositor qv-test-0 \\(" +
                                                         c.why + "\\); the program ends\n")))
        << outcome.err;
  }
}

// QV_FRAME_LOG records each frame handed to the compositor, one line each: the wall clock in
// nanoseconds, "handed-over" and the window's title (this compositor tells no presentation
// times, so no frame is "shown"). A log that cannot be written is one line on stderr,
// and the window is shown all the same.
TEST(WaylandBackend, TheFrameLogRecordsEachFrameHandedOver) {
  qv::test::TempDir dir;
  struct Case {
    std::string log;
    bool writable;
  };
  for (const Case& c :
       {Case{(dir.path() / "frames.txt").string(), true}, Case{dir.path().string(), false}}) {
    SCOPED_TRACE(c.log);
    FakeCompositor compositor;
    const auto before = std::chrono::system_clock::now();
    ProbeChild child({}, {{"QV_FRAME_LOG", c.log}});
    const bool shown = shownWithin10s(compositor, 1);
    std::this_thread::sleep_for(200ms);
    const int frames = buffersOf(compositor, 0);
    if (shown) compositor.close(0);
    const qv::test::ChildOutcome& outcome = child.end();
    const auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(shown) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    if (!c.writable) {
      EXPECT_EQ(outcome.err, "QV_FRAME_LOG: " + c.log +
                                 " cannot be written (Is a directory); no frames are recorded\n");
      continue;
    }
    EXPECT_EQ(outcome.err, "");
    std::ifstream in(c.log);
    std::string line;
    int lines = 0;
    const auto ns = [](auto t) {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    while (std::getline(in, line)) {
      ++lines;
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, std::regex("([0-9]{19}) handed-over Desktop probe")))
          << line;
      const long long t = std::stoll(m[1]);
      EXPECT_TRUE(t >= ns(before) && t <= ns(after)) << line;
    }
    EXPECT_GE(lines, frames) << "a line for each frame the compositor took";
  }
}

// The output the window is on goes away: the window stays and is shown on as before.
TEST(WaylandFaults, AnOutputRemovedUnderTheWindow) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return !client.backend->outputsOf(*d).empty(); }));
  testing::internal::CaptureStderr();
  compositor.removeOutput();
  ASSERT_TRUE(client.pumpUntil([&] { return client.backend->outputsOf(*d).empty(); }));
  const int before = buffersOf(compositor, 0);
  d->DrawingArea()->SetColorBG(rgb(0, 255, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > before; }));
  EXPECT_EQ(withoutAlpha(compositor.toplevels().at(0).pixels), pixelsOf(*d));
  compositor.addOutput(2);
  client.settle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(client.backend->lost());
}

// The seat loses its pointer and keyboard (the window hears that the pointer left and the
// keyboard went) and gains them again later, working as before.
TEST(WaylandFaults, ASeatLosingAndRegainingItsDevices) {
  FakeCompositor compositor;
  Client client;
  auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
  ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
  compositor.pointerEnter(0, 10, 10);
  compositor.keyboardEnter(0);
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 2; }));
  client.take();
  compositor.capabilities(0);
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 2; }));
  auto got = client.take();
  EXPECT_EQ(got.at(0).kind, K::Leave);
  EXPECT_EQ(got.at(1).kind, K::FocusLost);
  compositor.capabilities(WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD);
  client.settle();
  compositor.pointerEnter(0, 20, 30);
  compositor.pointerButton(BTN_LEFT, true);
  compositor.keyboardEnter(0);
  compositor.key(KEY_ESC, true);
  ASSERT_TRUE(client.pumpUntil([&] { return client.input.size() >= 4; }));
  got = client.take();
  EXPECT_EQ(got.at(1).kind, K::ButtonDown);
  EXPECT_EQ(got.at(1).x, 20);
  EXPECT_EQ(got.at(3).kind, K::Key);
  EXPECT_EQ(got.at(3).key, qv::key::kEscape);
}

// A configure of no size (the client chooses) or of one no buffer could have: the window
// acknowledges it and keeps its own size.
TEST(WaylandFaults, ConfiguresOfNoSizeOrAnAbsurdOne) {
  for (auto size : {std::pair{0, 0}, std::pair{100000, 100000}, std::pair{-5, 7}}) {
    FakeCompositor compositor;
    Client client;
    auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
    ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
    testing::internal::CaptureStderr();
    compositor.configure(0, size.first, size.second);
    ASSERT_TRUE(client.pumpUntil([&] { return compositor.toplevels().at(0).acked; }));
    const int before = buffersOf(compositor, 0);
    d->DrawingArea()->SetColorBG(rgb(0, 0, 255));
    ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > before; }));
    const auto t = compositor.toplevels().at(0);
    EXPECT_EQ(t.bufferW, 200) << size.first;
    EXPECT_EQ(t.bufferH, 100) << size.first;
    EXPECT_EQ(withoutAlpha(t.pixels), pixelsOf(*d));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A keymap that cannot be read is said in one line; the keys then follow the default layout.
TEST(WaylandFaults, AKeymapThatCannotBeRead) {
  const std::string keymap = FakeCompositor::defaultKeymap();
  ASSERT_FALSE(keymap.empty());
  struct Case {
    uint32_t format;
    std::optional<std::string> text;
    uint32_t size;
    std::string why;
  };
  const std::vector<Case> cases = {
      {WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, keymap, 0,
       "it is in no format xkbcommon reads (format 0)"},
      // Mapped past the file's end, reading it would end the program.
      {WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap, 1 << 20,
       "its size (1048576 bytes) is not the file's"},
      {WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, std::string("xkb_keymap { nonsense"), 0,
       "xkbcommon cannot compile it"},
      {WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, std::nullopt, 4096,
       "its size (4096 bytes) is not the file's"},
  };
  for (const Case& c : cases) {
    FakeCompositor compositor;
    Client client;
    auto d = client.dialog("Probe", 200, 100, rgb(255, 0, 0));
    ASSERT_TRUE(client.pumpUntil([&] { return buffersOf(compositor, 0) > 0; }));
    testing::internal::CaptureStderr();
    compositor.keymap(c.format, c.text, c.size);
    compositor.keyboardEnter(0);
    compositor.key(KEY_TAB, true);
    const bool keyCame = client.pumpUntil([&] {
      for (auto& e : client.input)
        if (e.kind == K::Key) return true;
      return false;
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(keyCame) << c.why;
    EXPECT_EQ(
        said.rfind("The keymap of the Wayland compositor qv-test-0 cannot be read (" + c.why, 0),
        0u)
        << said;
    const std::string end = "); the keys follow the default layout\n";
    EXPECT_TRUE(said.size() > end.size() &&
                said.compare(said.size() - end.size(), end.size(), end) == 0)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    for (auto& e : client.input)
      if (e.kind == K::Key) {
        EXPECT_EQ(e.key, qv::key::kTab);
      }
  }
}

}  // namespace
