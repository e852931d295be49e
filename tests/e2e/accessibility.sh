#!/usr/bin/env bash
# The gallery as a screen reader meets it: under Xvfb with a private D-Bus session and the
# AT-SPI registry, an AT-SPI client (python3-pyatspi, atspi_check.py) finds the application,
# the frame, the panel and the nine controls (names, roles, states, extents), runs "click"
# on "Color" (green, and the caption's name "Color 2") and on "Active Text" (an alert
# "Selected" answered through its button), and sees focus events for Tab from xdotool while
# Space steps the colour. Then the keyboard alone (no bus): three Tabs and Space turn the
# background green and the focus ring shows. Without a session bus the program starts as
# before and says nothing. An argument after BUILD-DIR runs at that scale (2: the extents
# are screen pixels).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/display.sh"
e2e_begin "${1:-}"
scale=${2:-1}
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || e2e_fail "python3-pyatspi is not installed (scripts/setup.sh)"
if [ "$scale" = 2 ]; then e2e_start_x 2048x1536x24; else e2e_start_x; fi

# A private session bus with the AT-SPI registry.
e2e_start_atspi "$work/launcher.txt"
export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS

# Focus once the window is mapped (a window found by its name may not be yet).
focus_when_viewable() {
  for _ in $(seq 1 50); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && break
    sleep 0.1
  done
  e2e_focus "$1"
}
"$gallery" --scale "$scale" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear: $(cat "$work/err.txt")"
focus_when_viewable "$win"
check() { /usr/bin/python3 "$here/atspi_check.py" "$win" "$work/out.txt" "$1" "$scale" || e2e_fail "AT-SPI step $1"; }
check tree
check click
check box
focus_when_viewable "$win"
check keys
"$E2E_WM_TOOL" close "$win"
e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "the close request did not end the process"
E2E_APP_PID=""
[ "$E2E_EXIT" = "0" ] || e2e_fail "exit code $E2E_EXIT: $(cat "$work/err.txt")"
[ -s "$work/err.txt" ] && e2e_fail "the program wrote to standard error: $(cat "$work/err.txt")"

# Without a session bus: no message and the same program.
unset DBUS_SESSION_BUS_ADDRESS
"$gallery" --scale "$scale" >"$work/out2.txt" 2>"$work/err2.txt" &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear without a bus"
focus_when_viewable "$win"
e2e_expect_pixel "$win" $((780 * scale)) $((10 * scale)) 255,0,0 "the drawing area starts red"
xdotool key --delay 150 Tab Tab Tab
sleep 0.3
# The focus ring around "Color" (200, 200 up from the lower-left, 100 x 40): its dotted
# top edge one pixel above the button.
ring_row=$(((600 - 240 - 1) * scale))
ring=$(import -window "$win" -depth 8 -crop $((102 * scale))x1+$((199 * scale))+$ring_row txt:- 2>/dev/null |
  grep -c -E "#000000|#FFFFFF" || true)
[ "$ring" -ge $((50 * scale)) ] || e2e_fail "no focus ring above 'Color' after three Tabs ($ring ring pixels)"
xdotool key space
e2e_expect_pixel "$win" $((780 * scale)) $((10 * scale)) 0,255,0 "Tab, Tab, Tab, Space turns it green"
"$E2E_WM_TOOL" close "$win"
e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "the close request did not end the process"
E2E_APP_PID=""
[ "$E2E_EXIT" = "0" ] || e2e_fail "exit code $E2E_EXIT without a bus"
[ -s "$work/err2.txt" ] && e2e_fail "without a bus the program said: $(cat "$work/err2.txt")"
echo "accessibility: ok"
