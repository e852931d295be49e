// The look at a Wayland compositor before SDL is let near it, against a compositor of our
// own that announces only the globals a case gives it: one without a seat (SDL 2.26 crashes
// there) is refused in words, and without an X display there is then no backend at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wayland-server.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/select.h"
#include "platform/backend/wayland.h"

namespace {

// xdg-shell is no part of libwayland: a global needs no more than its name.
const wl_interface kXdgWmBase = {"xdg_wm_base", 1, 0, nullptr, 0, nullptr};

void bindNothing(wl_client*, void*, uint32_t, uint32_t) {}

// Sets an environment variable (or removes it, for nullopt) for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A compositor in a thread of the test, listening in a private runtime directory as
// "qv-test-0" and announcing `globals`.
class FakeCompositor {
 public:
  explicit FakeCompositor(const std::vector<const wl_interface*>& globals) {
    char dir[] = "/tmp/qv-wayland-XXXXXX";
    dir_ = ::mkdtemp(dir);
    runtime_.emplace("XDG_RUNTIME_DIR", dir_);
    display_.emplace("WAYLAND_DISPLAY", "qv-test-0");
    server_ = wl_display_create();
    ok_ = server_ && wl_display_add_socket(server_, "qv-test-0") == 0;
    for (const wl_interface* i : globals) wl_global_create(server_, i, 1, nullptr, bindNothing);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(server_);
      while (!stop_) {
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(server_);
      }
    });
  }
  ~FakeCompositor() {
    stop_ = true;
    thread_.join();
    // A client whose hang-up the loop has not seen yet is still connected.
    wl_display_destroy_clients(server_);
    wl_display_destroy(server_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  bool ok() const { return ok_; }

 private:
  std::string dir_;
  std::optional<ScopedEnv> runtime_, display_;
  wl_display* server_ = nullptr;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const std::vector<const wl_interface*> kComplete = {&wl_compositor_interface, &wl_shm_interface,
                                                    &kXdgWmBase, &wl_seat_interface};

TEST(WaylandProbe, SaysWhatTheCompositorLacks) {
  struct Case {
    std::vector<const wl_interface*> globals;
    std::string problem;
  };
  const std::string name = "the Wayland compositor qv-test-0 offers ";
  const std::vector<Case> cases = {
      {kComplete, ""},
      {{&wl_compositor_interface, &wl_shm_interface, &kXdgWmBase},
       name + "no seat (no keyboard or pointer)"},
      {{&wl_compositor_interface, &kXdgWmBase},
       name + "no shared memory (wl_shm), no seat (no keyboard or pointer)"},
      {{&wl_compositor_interface, &wl_shm_interface, &wl_seat_interface},
       name + "no xdg-shell (xdg_wm_base)"},
  };
  for (const Case& c : cases) {
    FakeCompositor compositor(c.globals);
    ASSERT_TRUE(compositor.ok());
    EXPECT_EQ(qv::wayland::probeCompositor(), c.problem);
  }
}

TEST(WaylandProbe, SaysWhenNoCompositorListens) {
  FakeCompositor compositor(kComplete);
  ScopedEnv absent("WAYLAND_DISPLAY", "qv-absent");
  const std::string problem = qv::wayland::probeCompositor();
  EXPECT_EQ(problem.rfind("cannot connect to the Wayland compositor qv-absent: ", 0), 0u)
      << problem;
}

// Without an X display to turn to, a compositor without a seat leaves no backend, and the
// reason is one line; SDL is never started on it.
TEST(WaylandProbe, NoSeatAndNoXDisplayGiveNoBackendAndOneLine) {
  FakeCompositor compositor({&wl_compositor_interface, &wl_shm_interface, &kXdgWmBase});
  ScopedEnv noX("DISPLAY", std::nullopt);
  ScopedEnv anyDriver("SDL_VIDEODRIVER", std::nullopt);
  std::string why;
  auto backend = qv::makeDefaultBackend(false, &why);
  EXPECT_EQ(backend, nullptr);
  EXPECT_EQ(why,
            "the Wayland compositor qv-test-0 offers no seat (no keyboard or pointer), and "
            "there is no X display (DISPLAY is not set)");
  EXPECT_EQ(why.find('\n'), std::string::npos);
}

}  // namespace
