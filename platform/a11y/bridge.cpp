#include "platform/a11y/bridge.h"
#include "platform/runtime/session_bus.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/a11y/tree.h"
#include "platform/gui/access.h"
#include "platform/gui/app.h"

namespace qv::a11y {

namespace {

// ---- ATK's utility class: the root, the toolkit, and listeners on ATK's signals ---------

// ATK asks a class, not an object, for the root: the one tree of the program.
Tree* gTree = nullptr;

struct Listener {
  guint signal = 0;
  gulong hook = 0;
};
std::map<guint, Listener>& listeners() {
  static std::map<guint, Listener> m;
  return m;
}

AtkObject* utilRoot() { return gTree ? gTree->root() : nullptr; }
const gchar* utilToolkitName() { return "Quorvex"; }
const gchar* utilToolkitVersion() { return "1.0"; }

// An event type reads "toolkit:Type:signal[:detail]", e.g. "Gtk:AtkObject:state-change".
guint addGlobalListener(GSignalEmissionHook listener, const gchar* eventType) {
  std::vector<std::string> parts;
  std::stringstream in(eventType ? eventType : "");
  for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
  if (parts.size() < 3) return 0;
  GType type = g_type_from_name(parts[1].c_str());
  if (!type) return 0;
  // Signals of an interface are there once its default vtable is.
  if (G_TYPE_IS_INTERFACE(type))
    g_type_default_interface_ref(type);
  else
    g_type_class_ref(type);
  const guint signal = g_signal_lookup(parts[2].c_str(), type);
  if (!signal) return 0;
  const GQuark detail = parts.size() > 3 ? g_quark_from_string(parts[3].c_str()) : 0;
  const gulong hook =
      g_signal_add_emission_hook(signal, detail, listener, g_strdup(eventType), g_free);
  static guint next = 0;
  listeners()[++next] = Listener{signal, hook};
  return next;
}

void removeGlobalListener(guint id) {
  auto it = listeners().find(id);
  if (it == listeners().end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.hook);
  listeners().erase(it);
}

void overrideUtil() {
  auto* klass = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  klass->get_root = utilRoot;
  klass->get_toolkit_name = utilToolkitName;
  klass->get_toolkit_version = utilToolkitVersion;
  klass->add_global_event_listener = addGlobalListener;
  klass->remove_global_event_listener = removeGlobalListener;
}

// ---- GLib's main context inside the program's event loop ---------------------------------
//
// A helper thread waits on the context's descriptors with its timeout (holding the context,
// so that a source added meanwhile wakes it) and then wakes the event loop. The loop's
// thread dispatches what is ready and hands the wait back. Only the loop's thread runs
// GLib's callbacks, so everything the bridge asks of the windows happens on it; nothing
// polls on a timer, so an idle program sleeps.
class ContextPump {
 public:
  // The first wake comes after `delay`: the loop's thread then connects the bridge.
  ContextPump(GMainContext* context, std::chrono::milliseconds delay)
      : context_(context), delay_(delay) {
    stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~ContextPump() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
    wanted_.notify_all();
    thread_.join();
    ::close(stopFd_);
    ::close(wakeFd_);
  }

  // Readable when the loop's thread has work (dispatch drains it).
  int wakeFd() const { return wakeFd_; }

  // On the loop's thread: what is ready, then the next wait.
  void dispatch() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t drained = ::read(wakeFd_, &count, sizeof count);
    if (waiting()) return;  // woken for something else
    for (int i = 0; i < 64 && g_main_context_iteration(context_, FALSE); ++i) {
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handedBack_ = true;
    }
    wanted_.notify_all();
  }

 private:
  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
  }

  bool waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handedBack_;
  }

  void run() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wanted_.wait_for(lock, delay_, [this] { return stop_; })) return;
      handedBack_ = false;
    }
    wake();
    std::vector<GPollFD> fds(8);
    std::vector<pollfd> polled;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wanted_.wait(lock, [this] { return handedBack_ || stop_; });
        if (stop_) return;
      }
      while (!g_main_context_acquire(context_)) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wanted_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; })) return;
      }
      gint priority = 0, timeout = -1;
      g_main_context_prepare(context_, &priority);
      gint n = 0;
      while ((n = g_main_context_query(context_, priority, &timeout, fds.data(),
                                       static_cast<gint>(fds.size()))) >
             static_cast<gint>(fds.size()))
        fds.resize(static_cast<std::size_t>(n));
      polled.assign(1, pollfd{stopFd_, POLLIN, 0});
      for (gint i = 0; i < n; ++i)
        polled.push_back(pollfd{fds[i].fd, static_cast<short>(fds[i].events), 0});
      ::poll(polled.data(), polled.size(), timeout);
      g_main_context_release(context_);
      if (polled[0].revents) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        handedBack_ = false;
      }
      wake();
    }
  }

  GMainContext* context_;
  std::chrono::milliseconds delay_;
  int stopFd_ = -1;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::condition_variable wanted_;
  bool handedBack_ = true;  // the loop's thread is done: the helper may wait again
  bool stop_ = false;
  std::thread thread_;
};

class AtspiBridge : public Bridge {
 public:
  explicit AtspiBridge(const std::string& appName) : tree_(appName) {
    gTree = &tree_;
    overrideUtil();
    setAccessObserver([this](Window& w, AccessChange what) { tree_.changed(w, what); });
    // The bridge connects half a second after the start, once the first frame is out: its
    // D-Bus calls then delay no picture.
    pump_ = std::make_unique<ContextPump>(g_main_context_default(), std::chrono::milliseconds(500));
    setLoopWork([this] { work(); }, pump_->wakeFd());
  }
  ~AtspiBridge() override {
    setLoopWork({}, -1);
    setAccessObserver({});
    pump_.reset();
    if (connected_) atk_bridge_adaptor_cleanup();
    gTree = nullptr;
  }

 private:
  void work() {
    if (!connected_) {
      connected_ = true;
      g_set_prgname(tree_.appName().c_str());
      atk_bridge_adaptor_init(nullptr, nullptr);
    }
    pump_->dispatch();
  }

  Tree tree_;
  bool connected_ = false;
  std::unique_ptr<ContextPump> pump_;
};

}  // namespace

std::unique_ptr<Bridge> startBridge(const std::string& appName) {
  // Without a session bus there is nobody to tell, and none is started for it.
  if (!sessionBusAvailable()) return nullptr;
  // The desktop's switch for toolkits' bridges (GTK reads it too).
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::string(off) == "1") return nullptr;
  return std::make_unique<AtspiBridge>(appName);
}

}  // namespace qv::a11y
