# shellcheck shell=bash
# KWin (Wayland) for a test: started headless on a virtual output, alone in folders of its
# own, with a private session bus, and stopped without leaving a process behind. Source it
# after display.sh, whose stack of cleanups it joins. KWIN_TOOL names the built kwin_tool
# (by default the one of e2e_begin's build).
#
#   kwin_start SCALE [WIDTH HEIGHT]   a virtual output of WIDTH x HEIGHT logical pixels
#                                     (1280 x 800) at SCALE (1, 1.25, 2, ...). Exports
#                                     WAYLAND_DISPLAY and XDG_RUNTIME_DIR (private, 0700) for
#                                     the programs under test; sets KWIN_PID, KWIN_BUS (the
#                                     private bus's address, not exported: the caller decides
#                                     who sees it) and KWIN_DIR (its log is $KWIN_DIR/kwin.log)
#   kwin_tool ARGS...                 kwin_tool on this compositor and its bus
#   kwin_kill                         kills the compositor at once (SIGKILL), as a crash ends it
#   kwin_stop                         ends the compositor, its bus and the seat's devices;
#                                     the shell that ran kwin_start runs it at exit too
#
# Each condition is waited for (the socket there, the bus name owned) rather than slept
# for; what does not come up is said in one line naming it, with the end of KWin's log.

# Stops whatever kwin_start had started, then fails the test in one line (at once: the
# cleanups at exit would say nothing of it).
kwin_fail() {
  kwin_stop
  e2e_fail "$@"
}

# The end of KWin's log, on one line.
kwin_log_tail() { tail -n 5 "$KWIN_DIR/kwin.log" 2>/dev/null | tr '\n' ' '; }

# Waits up to SECONDS for the shell command COND to succeed; fails naming WHAT when it does
# not, or when KWin ends meanwhile.
kwin_wait_for() {
  local seconds=$1 what=$2 cond=$3 i
  for i in $(seq 1 $((seconds * 10))); do
    eval "$cond" && return 0
    kill -0 "$KWIN_PID" 2>/dev/null || kwin_fail "KWin ended before $what came up: $(kwin_log_tail)"
    sleep 0.1
  done
  kwin_fail "KWin: $what did not come up within $seconds s (its log: $(kwin_log_tail))"
}

kwin_start() {
  local scale=${1:?usage: kwin_start SCALE [WIDTH HEIGHT]} width=${2:-1280} height=${3:-800}
  local binary socket=wayland-kwin
  KWIN_TOOL=${KWIN_TOOL:-${build:+$build/tests/harness/kwin_tool}}
  [ -x "${KWIN_TOOL:-}" ] ||
    kwin_fail "KWIN_TOOL does not name the built kwin_tool (${KWIN_TOOL:-unset})"
  binary=$(command -v kwin_wayland) ||
    kwin_fail "kwin_wayland is not installed (scripts/setup.sh installs kwin-wayland)"
  command -v dbus-daemon >/dev/null || kwin_fail "dbus-daemon is not installed"
  command -v gdbus >/dev/null || kwin_fail "gdbus is not installed (libglib2.0-bin)"
  kwin_stop
  # Once for each shell (a subshell runs only the cleanups it registered itself).
  if [ "${KWIN_STOP_OWNER:-}" != "$BASHPID" ]; then
    e2e_on_exit kwin_stop
    KWIN_STOP_OWNER=$BASHPID
  fi
  KWIN_DIR=$(mktemp -d /tmp/kwin.XXXXXX)
  mkdir -m 700 "$KWIN_DIR/home" "$KWIN_DIR/config" "$KWIN_DIR/runtime"
  # The installed binary carries a file capability (cap_sys_resource) that a container may
  # refuse to grant ("Operation not permitted"); a copy carries none.
  cp "$binary" "$KWIN_DIR/kwin_wayland" || kwin_fail "could not copy $binary"

  # A private session bus, in the foreground of a background job: it stays this shell's
  # child, so that nothing outlives the test, however it ends.
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$KWIN_DIR/bus" \
    >"$KWIN_DIR/dbus.log" 2>&1 &
  KWIN_BUS_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$KWIN_DIR/bus" ] && break
    kill -0 "$KWIN_BUS_PID" 2>/dev/null ||
      kwin_fail "the private D-Bus session did not start: $(cat "$KWIN_DIR/dbus.log")"
    sleep 0.1
  done
  KWIN_BUS=$(head -n 1 "$KWIN_DIR/bus")
  [ -n "$KWIN_BUS" ] || kwin_fail "the private D-Bus session gave no address within 10 s"

  (
    cd "$KWIN_DIR" || exit 1
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET \
      HOME="$KWIN_DIR/home" XDG_CONFIG_HOME="$KWIN_DIR/config" \
      XDG_DATA_HOME="$KWIN_DIR/home/.local/share" XDG_CACHE_HOME="$KWIN_DIR/home/.cache" \
      XDG_RUNTIME_DIR="$KWIN_DIR/runtime" DBUS_SESSION_BUS_ADDRESS="$KWIN_BUS" \
      KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
      "$KWIN_DIR/kwin_wayland" --virtual --width "$width" --height "$height" --scale "$scale" \
      --socket "$socket" --no-lockscreen --no-global-shortcuts --no-kactivities
  ) >"$KWIN_DIR/kwin.log" 2>&1 &
  KWIN_PID=$!
  kwin_wait_for 60 "its socket $socket" "[ -S '$KWIN_DIR/runtime/$socket' ]"
  kwin_wait_for 60 "its bus name org.kde.KWin.ScreenShot2" \
    "gdbus call --address '$KWIN_BUS' --dest org.freedesktop.DBus \
       --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner \
       org.kde.KWin.ScreenShot2 2>/dev/null | grep -q true"
  export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$KWIN_DIR/runtime

  # A pointer and a keyboard on the seat for the whole session, as a real seat has them.
  # exec: $! is the tool itself, which kwin_stop ends.
  (exec env DBUS_SESSION_BUS_ADDRESS="$KWIN_BUS" "$KWIN_TOOL" seat) >"$KWIN_DIR/seat.log" 2>&1 &
  KWIN_SEAT_PID=$!
  kwin_wait_for 10 "a pointer on its seat (kwin_tool seat)" \
    "grep -qx 'seat: ready' '$KWIN_DIR/seat.log' || ! kill -0 $KWIN_SEAT_PID 2>/dev/null"
  grep -qx 'seat: ready' "$KWIN_DIR/seat.log" ||
    kwin_fail "kwin_tool seat ended: $(cat "$KWIN_DIR/seat.log")"
}

kwin_tool() {
  DBUS_SESSION_BUS_ADDRESS=$KWIN_BUS WAYLAND_DISPLAY=wayland-kwin \
    XDG_RUNTIME_DIR=$KWIN_DIR/runtime "$KWIN_TOOL" "$@"
}

# Ends PID with SIGTERM, then SIGKILL after SECONDS, and reaps it.
kwin_end() {
  local pid=$1 seconds=$2 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

kwin_kill() {
  [ -n "${KWIN_PID:-}" ] || return 0
  kill -KILL "$KWIN_PID" 2>/dev/null || true
  { wait "$KWIN_PID"; } 2>/dev/null || true
  KWIN_PID=""
}

kwin_stop() {
  kwin_end "${KWIN_SEAT_PID:-}" 2
  kwin_end "${KWIN_PID:-}" 10
  kwin_end "${KWIN_BUS_PID:-}" 2
  KWIN_SEAT_PID="" KWIN_PID="" KWIN_BUS_PID=""
  [ -n "${KWIN_DIR:-}" ] && rm -rf "$KWIN_DIR"
  KWIN_DIR=""
}
