// An end asked for from outside the program's own flow: termination signals and a lost
// display. The request is a flag plus one byte in a pipe, so that a signal handler can make
// it (both are async-signal-safe) and an event wait can sleep on the pipe beside its own
// input.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

std::atomic<int> requested{static_cast<int>(EndRequest::NotAsked)};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from signal handlers");

// The pipe is made once and kept for the life of the process: a handler may run at any
// moment, so its end must never be closed under it.
struct WakePipe {
  int read = -1, write = -1;
  WakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) read = fds[0], write = fds[1];
  }
};

WakePipe& wakePipe() {
  static WakePipe* p = new WakePipe;
  return *p;
}

// Made before any handler can run (startProgram installs the handlers later), so the
// handler only ever reads the descriptor.
const int kWakeWrite = wakePipe().write;

void drain() {
  char buf[64];
  while (::read(wakePipe().read, buf, sizeof buf) > 0) {
  }
}

}  // namespace

void requestEnd(EndRequest why) noexcept {
  int none = static_cast<int>(EndRequest::NotAsked);
  requested.compare_exchange_strong(none, static_cast<int>(why));
  if (kWakeWrite >= 0) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe is already readable: nothing is lost when this write fails.
    [[maybe_unused]] ssize_t n = ::write(kWakeWrite, &byte, 1);
    errno = saved;
  }
}

EndRequest endRequested() noexcept { return static_cast<EndRequest>(requested.load()); }

int endRequestFd() noexcept { return wakePipe().read; }

void honourEndRequest() {
  switch (endRequested()) {
    case EndRequest::NotAsked:
      return;
    case EndRequest::Signal:
      break;
    case EndRequest::DisplayLost:
      if (ERRORLEVEL() == 0) ERRORLEVEL(1);
      break;
  }
  _QUIT();
}

void clearEndRequest() noexcept {
  requested.store(static_cast<int>(EndRequest::NotAsked));
  drain();
}

}  // namespace qv
