#include "platform/backend/frame_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// The file, opened on the first frame; null without QV_FRAME_LOG or after it failed.
std::FILE* frameLog() {
  static std::FILE* file = [] {
    const char* path = std::getenv("QV_FRAME_LOG");
    if (!path || !*path) return static_cast<std::FILE*>(nullptr);
    std::FILE* f = std::fopen(path, "ae");
    if (!f) {
      std::fprintf(stderr, "QV_FRAME_LOG: %s cannot be written (%s); no frames are recorded\n",
                   path, std::strerror(errno));
      std::fflush(stderr);
    }
    return f;
  }();
  return file;
}

long long nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void write(long long when, const char* event, const std::string& title) {
  std::FILE* f = frameLog();
  if (!f) return;
  // One write for each line: a reader never sees half of one.
  std::fprintf(f, "%lld %s %s\n", when, event, title.c_str());
  std::fflush(f);
}

}  // namespace

bool frameLogOn() { return frameLog() != nullptr; }

void noteFrameHandedOver(const std::string& title) {
  if (!frameLog()) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  write(nanoseconds(now), "handed-over", title);
}

void noteFrameShown(const std::string& title, clockid_t clock, const timespec& when) {
  if (!frameLog()) return;
  // The wall clock then: the wall clock now, less how long ago it was on its own clock.
  timespec wall{}, own{};
  clock_gettime(CLOCK_REALTIME, &wall);
  if (clock_gettime(clock, &own) != 0) {
    static bool said = false;
    if (!said) {
      std::fprintf(stderr,
                   "QV_FRAME_LOG: the compositor's clock %d cannot be read (%s); no frame is "
                   "recorded as shown\n",
                   static_cast<int>(clock), std::strerror(errno));
      std::fflush(stderr);
    }
    said = true;
    return;
  }
  write(nanoseconds(wall) - (nanoseconds(own) - nanoseconds(when)), "shown", title);
}

}  // namespace qv
