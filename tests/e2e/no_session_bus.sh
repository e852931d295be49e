#!/usr/bin/env bash
# Runs on a fresh X server without a session bus leave no process behind: libdbus, which
# SDL loads, would otherwise autolaunch a dbus-daemon for the display (through dbus-launch)
# that outlives the program. Twenty runs of the real window, each ended by SIGTERM once the
# window is up; afterwards no dbus-daemon carries this display in its environment. Set
# E2E_BUS_RUNS for another number of runs.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}"
e2e_start_x

# The dbus-daemons whose environment names this display: the ones started for it.
daemons_here() {
  local pid
  for pid in $(pgrep -x dbus-daemon || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
  return 0
}
[ -z "$(daemons_here)" ] || e2e_fail "a dbus-daemon for $DISPLAY runs before the test"
before=$(pgrep -cx dbus-daemon || true)

runs=${E2E_BUS_RUNS:-20}
for i in $(seq 1 "$runs"); do
  env -u DBUS_SESSION_BUS_ADDRESS "$gallery" >out.txt 2>err.txt &
  E2E_APP_PID=$!
  e2e_wait_window "A Test In Normal Qv" >/dev/null || e2e_fail "run $i: no window: $(cat err.txt)"
  kill -TERM "$E2E_APP_PID"
  e2e_exit_within "$E2E_APP_PID" 10000 || e2e_fail "run $i: SIGTERM did not end the program"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = 0 ] || e2e_fail "run $i: exit code $E2E_EXIT: $(cat err.txt)"
done
sleep 0.5
left=$(daemons_here)
if [ -n "$left" ]; then
  for pid in $left; do kill "$pid" 2>/dev/null || true; done
  e2e_fail "$(echo $left | wc -w) dbus-daemon left running for $DISPLAY after $runs runs"
fi
echo "no_session_bus ($E2E_WM): $runs runs, no dbus-daemon left for $DISPLAY (dbus-daemons on the machine: $before before, $(pgrep -cx dbus-daemon || true) after)"
