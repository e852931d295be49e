// The connection to the compositor: its globals, the backend's start and end, the news that
// the compositor is gone, and the loop's wait (the display's socket, the key repeat timer,
// the end request and the work handed to the loop, all in one poll).
#include <errno.h>
#include <libdecor.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backend/frame_log.h"
#include "platform/backend/wayland.h"
#include "platform/backend/wayland_internal.h"
#include "platform/draw/gra.h"
#include "platform/draw/snap.h"
#include "platform/gui/app.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/sanitizer.h"
#include "presentation-time-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

namespace qv {

namespace wayland {

std::string displayName() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if (socket && *socket) return std::string("on the socket WAYLAND_SOCKET=") + socket;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

namespace {

// libwayland's own messages would be lines of their own beside ours (a protocol error
// comes as "wl_surface@15: error 0: MESSAGE"): the last one is kept, for our line to say.
std::string& lastLibraryMessage() {
  static std::string message;
  return message;
}

void onLibraryMessage(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string& m = lastLibraryMessage();
  m = text;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
}

}  // namespace

std::string failureOf(wl_display* d) {
  const int err = wl_display_get_error(d);
  if (err != EPROTO) return std::strerror(err ? err : EPIPE);
  const wl_interface* interface = nullptr;
  uint32_t id = 0;
  const uint32_t code = wl_display_get_protocol_error(d, &interface, &id);
  std::string why = "protocol error " + std::to_string(code) + " on " +
                    (interface ? interface->name : "an unknown object") + "@" + std::to_string(id);
  // The compositor's words for it, as libwayland logged them.
  const std::string& logged = lastLibraryMessage();
  const std::string mark = ": error " + std::to_string(code) + ": ";
  const std::size_t at = logged.find(mark);
  if (at != std::string::npos && at + mark.size() < logged.size())
    why += ": " + logged.substr(at + mark.size());
  return why;
}

WindowState* Connection::windowOf(wl_surface* s) const {
  if (!s) return nullptr;
  for (auto& w : windows)
    if (w->surface == s) return w.get();
  return nullptr;
}

WindowState* Connection::windowOf(const Window& top) const {
  for (auto& w : windows)
    if (w->top == &top) return w.get();
  return nullptr;
}

bool Connection::checkLost() {
  if (lost) return true;
  if (!display || wl_display_get_error(display) == 0) return false;
  lost = true;
  std::fprintf(stderr, "Lost the connection to the Wayland compositor %s (%s); the program ends\n",
               name.c_str(), failureOf(display).c_str());
  std::fflush(stderr);
  requestEnd(EndRequest::DisplayLost);
  return true;
}

void Connection::flush() {
  if (lost) return;
  // A full socket is sent on when the loop waits next; a closed one shows as a failed read
  // with the compositor's last words (its protocol error) still to be read.
  if (wl_display_flush(display) < 0 && errno != EAGAIN && errno != EPIPE) checkLost();
}

namespace {

// The versions we speak: what the listeners below and in the other files know.
constexpr uint32_t kCompositorVersion = 4;  // damage in buffer pixels
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kSeatVersion = 7;
constexpr uint32_t kOutputVersion = 4;

void onPresentationClock(void* data, wp_presentation*, uint32_t clock) {
  static_cast<Connection*>(data)->presentationClock = static_cast<clockid_t>(clock);
}

const wp_presentation_listener kPresentationListener = {onPresentationClock};

void onGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
              uint32_t version) {
  auto* c = static_cast<Connection*>(data);
  const std::string name = interface;
  if (name == wl_compositor_interface.name && !c->compositor) {
    c->compositor = static_cast<wl_compositor*>(wl_registry_bind(
        registry, id, &wl_compositor_interface, std::min(version, kCompositorVersion)));
  } else if (name == wl_shm_interface.name && !c->shm) {
    c->shm = static_cast<wl_shm*>(
        wl_registry_bind(registry, id, &wl_shm_interface, std::min(version, kShmVersion)));
  } else if (name == wp_viewporter_interface.name && !c->viewporter) {
    c->viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, id, &wp_viewporter_interface, 1));
  } else if (name == wp_fractional_scale_manager_v1_interface.name && !c->fractionalScale) {
    c->fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, id, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (name == wp_presentation_interface.name && !c->presentation && frameLogOn()) {
    c->presentation = static_cast<wp_presentation*>(
        wl_registry_bind(registry, id, &wp_presentation_interface, 1));
    wp_presentation_add_listener(c->presentation, &kPresentationListener, c);
  } else if (name == xdg_activation_v1_interface.name && !c->activation) {
    c->activation = static_cast<xdg_activation_v1*>(
        wl_registry_bind(registry, id, &xdg_activation_v1_interface, 1));
  } else if (name == "xdg_wm_base") {
    c->wmBase = true;
  } else if (name == wl_seat_interface.name && !c->seat) {
    addSeat(*c, id, std::min(version, kSeatVersion));
  } else if (name == wl_output_interface.name) {
    addOutput(*c, id, std::min(version, kOutputVersion));
  }
}

void onGlobalRemove(void* data, wl_registry*, uint32_t id) {
  auto* c = static_cast<Connection*>(data);
  if (removeOutput(*c, id)) return;
  if (c->seat && c->seat->globalName == id) {
    destroySeat(*c->seat);
    c->seat.reset();
  }
}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// libdecor's failures: the compositor lacks what it needs, or a frame was set up wrong.
void onDecorError(libdecor*, libdecor_error, const char* message) {
  std::fprintf(stderr, "The window decorations fail: %s\n", message ? message : "no reason given");
  std::fflush(stderr);
}

// libdecor keeps pointers to its interfaces, with room for members of later versions.
libdecor_interface decorInterface() {
  libdecor_interface i{};
  i.error = onDecorError;
  return i;
}

libdecor_interface kDecorInterface = decorInterface();

}  // namespace

}  // namespace wayland

using wayland::Connection;

WaylandBackend::WaylandBackend(double scale) : c_(std::make_unique<Connection>()) {
  Connection& c = *c_;
  c.name = wayland::displayName();
  wl_log_set_handler_client(wayland::onLibraryMessage);
  c.display = wl_display_connect(nullptr);
  if (!c.display) {
    error_ = "cannot connect to the Wayland compositor " + c.name + ": " + std::strerror(errno);
    return;
  }
  c.registry = wl_display_get_registry(c.display);
  wl_registry_add_listener(c.registry, &wayland::kRegistryListener, &c);
  auto noAnswer = [&] {
    error_ =
        "the Wayland compositor " + c.name + " does not answer: " + wayland::failureOf(c.display);
  };
  // The first round trip announces the globals. Before the answer is waited for, the font
  // system gets ready, which the first frame needs: KWin, for one, reads the program's
  // executable through before it answers a new client.
  wl_display_flush(c.display);
  startTextEngine();
  if (wl_display_roundtrip(c.display) < 0) {
    noAnswer();
    return;
  }
  std::vector<std::string> missing;
  if (!c.compositor) missing.push_back("no wl_compositor");
  if (!c.shm) missing.push_back("no shared memory (wl_shm)");
  if (!c.wmBase) missing.push_back("no xdg-shell (xdg_wm_base)");
  if (!c.seat) missing.push_back("no seat (no keyboard or pointer)");
  if (!missing.empty()) {
    for (std::size_t i = 0; i < missing.size(); ++i)
      error_ += (i == 0 ? "the Wayland compositor " + c.name + " offers " : ", ") + missing[i];
    return;
  }
  {
    // libdecor 0.1's cairo plugin keeps the cursor settings it reads over D-Bus for good.
    [[maybe_unused]] const LibraryLeaksIgnored libdecorKeeps;
    c.decor = libdecor_new(c.display, &wayland::kDecorInterface);
  }
  if (!c.decor) {
    error_ = "libdecor cannot start on the Wayland compositor " + c.name;
    return;
  }
  // The second brings what the bound globals say at once (the outputs' scale and size, the
  // seat's capabilities and keymap) and libdecor's own globals.
  if (wl_display_roundtrip(c.display) < 0) {
    noAnswer();
    return;
  }
  c.appId = program_invocation_short_name;
  c.idleFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  c.scaleFixed = scale >= kMinScale;
  c.scale = normalScale(c.scaleFixed ? scale : outputsScale(c));
  ok_ = true;
}

WaylandBackend::~WaylandBackend() {
  Connection& c = *c_;
  while (!c.windows.empty()) closeWindow(*c.windows.back()->top);
  if (c.seat) destroySeat(*c.seat);
  c.seat.reset();
  for (auto& o : c.outputs) wayland::destroyOutput(*o);
  c.outputs.clear();
  for (auto& a : c.activations) xdg_activation_token_v1_destroy(a->token);
  c.activations.clear();
  if (c.activation) xdg_activation_v1_destroy(c.activation);
  for (auto& p : c.presentations) wp_presentation_feedback_destroy(p->feedback);
  c.presentations.clear();
  if (c.presentation) wp_presentation_destroy(c.presentation);
  if (c.decor) libdecor_unref(c.decor);
  if (c.fractionalScale) wp_fractional_scale_manager_v1_destroy(c.fractionalScale);
  if (c.viewporter) wp_viewporter_destroy(c.viewporter);
  if (c.shm) wl_shm_destroy(c.shm);
  if (c.compositor) wl_compositor_destroy(c.compositor);
  if (c.registry) wl_registry_destroy(c.registry);
  if (c.display) {
    if (!c.lost) wl_display_flush(c.display);
    wl_display_disconnect(c.display);
  }
  if (c.idleFd >= 0) close(c.idleFd);
}

double WaylandBackend::scale() const { return c_->scale; }

bool WaylandBackend::lost() const { return c_->lost; }

namespace {

// Moves the queued input into `sink`; true when there was any.
bool deliver(Connection& c, const std::function<void(const InputEvent&)>& sink) {
  bool any = false;
  while (!c.events.empty()) {
    const InputEvent e = c.events.front();
    c.events.pop_front();
    sink(e);
    any = true;
  }
  return any;
}

// Runs the listeners of what has been read. False after a loss.
bool dispatchPending(Connection& c) {
  if (c.lost) return false;
  if (wl_display_dispatch_pending(c.display) < 0) return !c.checkLost();
  return true;
}

enum class Woken { Display, Loop, Lost };

// Sleeps until the compositor sends something, a key repeat comes due, the program is asked
// to end or work is handed to the loop; reads and dispatches what the compositor sent.
// libwayland's protocol for a reader beside other threads' readers: announce the read,
// dispatch what is queued meanwhile, flush, poll, then read or cancel.
Woken waitOnce(Connection& c) {
  wl_display* d = c.display;
  while (wl_display_prepare_read(d) != 0)
    if (wl_display_dispatch_pending(d) < 0) return c.checkLost() ? Woken::Lost : Woken::Display;
  if (!c.events.empty()) {
    wl_display_cancel_read(d);
    return Woken::Display;
  }
  short displayEvents = POLLIN;
  if (wl_display_flush(d) < 0) {
    if (errno == EAGAIN)
      displayEvents |= POLLOUT;
    else if (errno != EPIPE && c.checkLost()) {
      wl_display_cancel_read(d);
      return Woken::Lost;
    }
  }
  const int repeatFd = c.seat ? c.seat->repeatFd : -1;
  // Descriptors of -1 are left out by poll.
  pollfd fds[5] = {{wl_display_get_fd(d), displayEvents, 0},
                   {repeatFd, POLLIN, 0},
                   {endRequestFd(), POLLIN, 0},
                   {loopWakeFd(), POLLIN, 0},
                   {c.idleFd, POLLIN, 0}};
  if (::poll(fds, 5, -1) < 0) {
    wl_display_cancel_read(d);
    // A signal: the caller looks at the end request.
    return errno == EINTR ? Woken::Loop : (c.checkLost() ? Woken::Lost : Woken::Loop);
  }
  if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
    if (wl_display_read_events(d) < 0 && c.checkLost()) return Woken::Lost;
  } else {
    wl_display_cancel_read(d);
  }
  if (!dispatchPending(c)) return Woken::Lost;
  if (c.seat) wayland::takeRepeats(*c.seat);
  if (fds[4].revents) wayland::releaseIdleBuffers(c);
  return fds[2].revents || fds[3].revents ? Woken::Loop : Woken::Display;
}

}  // namespace

bool WaylandBackend::pumpInput(bool block, const std::function<void(const InputEvent&)>& sink) {
  Connection& c = *c_;
  if (!ok_ || c.lost) return false;
  // Reads what arrived without waiting: a read that would block returns at once.
  if (wl_display_prepare_read(c.display) == 0) {
    pollfd fd{wl_display_get_fd(c.display), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0) {
      if (wl_display_read_events(c.display) < 0 && c.checkLost()) return false;
    } else {
      wl_display_cancel_read(c.display);
    }
  }
  if (!dispatchPending(c)) return false;
  if (c.seat) wayland::takeRepeats(*c.seat);
  // A program that only ever looks without waiting (long work) comes to rest too.
  if (c.idleArmed) wayland::releaseIdleBuffers(c);
  bool any = deliver(c, sink);
  c.flush();
  if (!block || any) return !c.lost;
  // Nothing can come for a program without windows.
  if (c.windows.empty()) return false;
  while (!any) {
    if (endRequested() != EndRequest::NotAsked) break;
    const Woken why = waitOnce(c);
    any = deliver(c, sink);
    if (why != Woken::Display) break;
  }
  c.flush();
  return !c.lost;
}

}  // namespace qv
