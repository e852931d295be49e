// The file functions: whether a file is there, and erasing one.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/runtime.h"

namespace qv {

bool FILE(const std::string& name, CallSite where) {
  calledFrom(where, __func__);
  // A name with a NUL in it names no file (the system would see only its first part).
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int FERASE(const std::string& name, CallSite where) {
  calledFrom(where, __func__);
  if (name.empty() || name.find('\0') != std::string::npos) return -1;
  return ::unlink(name.c_str()) == 0 ? 0 : -1;
}

}  // namespace qv
