// The desktop's session bus: whether there is one, and keeping libraries from starting one.
//
// Without DBUS_SESSION_BUS_ADDRESS, libdbus (which SDL loads for its screensaver and input
// method support, and which the accessibility bridge uses) "autolaunches" a bus: on X11 it
// runs dbus-launch, whose dbus-daemon outlives the program and is left behind on every new
// display. Pointing the variable at an address that connects nowhere makes every such
// connection fail at once instead.
#pragma once

namespace qv {

// Call before anything may connect to the session bus (before SDL_Init). When
// DBUS_SESSION_BUS_ADDRESS is unset or empty, sets it to the per-user bus socket
// ($XDG_RUNTIME_DIR/bus) when that socket exists, else to "disabled:". Later calls only
// answer. True when there is a session bus to use.
bool preventSessionBusAutolaunch();

// Whether there is a session bus to use (calls preventSessionBusAutolaunch first). A
// component that would talk to the bus asks this and does without it otherwise.
bool sessionBusAvailable();

// The address set when there is no bus: not a transport libdbus or GDBus can open.
inline constexpr const char* kNoSessionBus = "disabled:";

}  // namespace qv
