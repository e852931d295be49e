// Accessibility on the Linux desktop: the ATK tree of the program's windows (tree.h) on
// the AT-SPI bridge, with GLib's main context run inside the program's event loop.
#pragma once

#include <memory>
#include <string>

namespace qv::a11y {

class Bridge {
 public:
  virtual ~Bridge() = default;
};

// Starts the bridge for the application `appName` when a D-Bus session bus is there to
// carry it (DBUS_SESSION_BUS_ADDRESS; no bus is ever started) and NO_AT_BRIDGE is not
// "1". Null, with nothing said and nothing waited for, otherwise. The bridge connects once the
// event loop first waits, after the first frame is shown; the object ends it.
std::unique_ptr<Bridge> startBridge(const std::string& appName);

}  // namespace qv::a11y
