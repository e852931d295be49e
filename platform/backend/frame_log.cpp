#include "platform/backend/frame_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

}  // namespace

void noteFrameHandedOver(const std::string& title) {
  std::FILE* f = frameLog();
  if (!f) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // One write for each line: a reader never sees half of one.
  std::fprintf(f, "%lld%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec, title.c_str());
  std::fflush(f);
}

}  // namespace qv
