#!/usr/bin/env bash
# The cost of the accessibility bridge on the real window under Xvfb: start to first frame
# (process start until the window shows its red drawing area), resident size and CPU time
# over 10 idle seconds, without a session bus (no bridge), with a private session bus and
# the AT-SPI registry but the bridge off (NO_AT_BRIDGE=1: what SDL itself does on a bus),
# and with the bridge connected. Runs alternate; medians are printed.
#   bash bench/a11y_cost.sh BUILD-DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: a11y_cost.sh BUILD-DIR [RUNS]}" && pwd)
runs=${2:-11}
source "$here/../tests/harness/display.sh"
e2e_begin "$build" tests/harness/wm_tool
e2e_start_x
e2e_start_atspi
BUS=$E2E_BUS_ADDRESS
sleep 1

median() { sort -n | awk '{a[NR]=$1} END{print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
cpu_ticks() { awk '{print $14 + $15}' /proc/$1/stat; }

one() {  # MODE: prints "first-frame-ms rss-kB idle-ticks"
  local start pid ms rss t0 t1
  start=$(date +%s%N)
  if [ "$1" = bridge ]; then
    DBUS_SESSION_BUS_ADDRESS=$BUS "$build/shell/gallery" >/dev/null 2>&1 &
  elif [ "$1" = bus ]; then
    NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=$BUS "$build/shell/gallery" >/dev/null 2>&1 &
  else
    env -u DBUS_SESSION_BUS_ADDRESS "$build/shell/gallery" >/dev/null 2>&1 &
  fi
  pid=$!
  ms=$("$E2E_WM_TOOL" first-frame "A Test In Normal Qv" "$start" 780 10 ff0000)
  sleep 2
  rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status)
  t0=$(cpu_ticks $pid)
  sleep "${IDLE_SECONDS:-10}"
  t1=$(cpu_ticks $pid)
  kill $pid
  wait $pid 2>/dev/null || true
  echo "$ms $rss $((t1 - t0))"
}

: >"$work/none.txt"
: >"$work/bus.txt"
: >"$work/bridge.txt"
for i in $(seq 1 "$runs"); do
  one none >>"$work/none.txt"
  one bus >>"$work/bus.txt"
  one bridge >>"$work/bridge.txt"
done
# none: no session bus; bus: a session bus, the bridge off (NO_AT_BRIDGE=1); bridge: on.
for mode in none bus bridge; do
  echo "$mode runs (first-frame-ms rss-kB idle-ticks): $(tr "\n" ";" <"$work/$mode.txt")"
  printf "%-7s first frame %s ms, resident %s kB, CPU over %s idle s: %s ticks (median of %s)\n" "$mode" \
    "$(cut -d' ' -f1 "$work/$mode.txt" | median)" "$(cut -d' ' -f2 "$work/$mode.txt" | median)" \
    "${IDLE_SECONDS:-10}" "$(cut -d' ' -f3 "$work/$mode.txt" | median)" "$runs"
done
