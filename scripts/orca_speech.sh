#!/usr/bin/env bash
# What Orca, the desktop's screen reader, would speak while a user tabs through the gallery:
# Xvfb, a private D-Bus session, the AT-SPI registry, the gallery and Orca with its debug
# output; xdotool gives the focus to the window, presses Tab three times (to "Color"), Space,
# Shift+Tab twice (back to "Active Text") and Enter, which opens a box, answers the box with
# Enter and tabs on twice. Prints Orca's speech lines (Orca writes them as it ends).
#   bash scripts/orca_speech.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/../tests/harness/display.sh"
e2e_begin "${1:-}" orca
e2e_start_x
e2e_start_atspi
export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/shell/gallery" >"$work/out.txt" 2>&1 &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear"
for _ in $(seq 1 50); do
  xwininfo -id "$win" 2>/dev/null | grep -q IsViewable && break
  sleep 0.1
done
orca --replace --debug-file="$work/orca.debug" >"$work/orca.txt" 2>&1 &
ORCA_PID=$!
e2e_on_exit e2e_kill "$ORCA_PID"
sleep "${ORCA_START_SECONDS:-8}"
e2e_focus "$win"
sleep 2
for k in Tab Tab Tab; do xdotool key $k; sleep 1.5; done
xdotool key space
sleep 2
xdotool key shift+Tab shift+Tab
sleep 1.5
xdotool key Return
sleep "${ORCA_BOX_SECONDS:-3}"
if [ -n "${ORCA_STACK:-}" ]; then
  gdb -p $E2E_APP_PID -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^#|^Thread" | head -60
fi
box=$(xdotool search --name "^gallery$" | head -n 1 || true)
[ -n "$box" ] && { e2e_focus "$box"; sleep 1; xdotool key Return; sleep 2; }
e2e_focus "$win"
sleep 1
for k in Tab Tab; do xdotool key $k; sleep 1.5; done
# Orca writes its debug output when it ends.
kill -INT $ORCA_PID 2>/dev/null || true
for _ in $(seq 1 50); do kill -0 $ORCA_PID 2>/dev/null || break; sleep 0.1; done
grep -E "SPEECH OUTPUT|speech.speak|^SPEAK" "$work/orca.debug" | sed -e 's/^ *//' | uniq
echo "debug output: $work/orca.debug"
