#include "platform/runtime/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

bool preventSessionBusAutolaunch() {
  static const bool available = [] {
    const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (given && *given) return std::strcmp(given, kNoSessionBus) != 0;
    // The per-user bus that a systemd (or elogind) session provides: libdbus would find it
    // by itself, but only after trying the autolaunch it is compiled to prefer.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
      const std::string socket = std::string(runtime) + "/bus";
      struct stat st {};
      if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
          socket.find_first_of(",;=") == std::string::npos) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
        return true;
      }
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
    return false;
  }();
  return available;
}

bool sessionBusAvailable() { return preventSessionBusAutolaunch(); }

}  // namespace qv
