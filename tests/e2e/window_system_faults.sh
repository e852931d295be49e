#!/usr/bin/env bash
# Faults of the window system, on a bare Xvfb or under openbox (E2E_WM=openbox):
#  - the gallery's window destroyed by another client: the program ends as after a close
#    request (else SIGTERM ends it), within a second, exit code 0;
#  - an open box destroyed by another client: it ends without a choice, the main window
#    takes input again, and SIGTERM ends the program within a second;
#  - an 8-bit display, where no drawing surface can be had: a clear error and a non-zero
#    exit code, never a black window;
#  - the main window moved (xdotool): a box opens centred on it, and Space answers it;
#  - a 640 x 480 screen, smaller than the window: the frame's top (the title bar) stays on
#    the screen.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool
echo "window_system_faults: window manager $E2E_WM"

start_gallery() {
  env --default-signal=INT "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  win=$(e2e_wait_window "A Test In Normal Qv") || { cat "$work/err.txt"; e2e_fail "the gallery did not appear"; }
}
# ends_within MS WHAT: the program ends within the limit with exit code 0.
ends_within() {
  e2e_exit_within "$E2E_APP_PID" "$1" || e2e_fail "$2: still running after $1 ms"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = 0 ] || { cat "$work/out.txt" "$work/err.txt"; e2e_fail "$2: exit code $E2E_EXIT"; }
  echo "$2: exit code 0 after $E2E_MS ms"
}

# ---- a 24-bit screen: windows destroyed by another client ----------------------------------
(
  e2e_start_x 1024x768x24
  start_gallery
  e2e_expect_pixel "$win" 780 10 255,0,0 "the gallery is drawn"
  "$E2E_WM_TOOL" destroy "$win" || e2e_fail "could not destroy the gallery's window"
  sleep 0.5
  kill -TERM "$E2E_APP_PID" 2>/dev/null || true
  ends_within 1000 "main window destroyed, then SIGTERM"
  grep -q "Quorvex Error Message" "$work/out.txt" && e2e_fail "an error was shown: $(cat "$work/out.txt")"

  start_gallery
  e2e_expect_pixel "$win" 780 10 255,0,0 "the gallery is drawn"
  e2e_focus "$win"
  xdotool mousemove --window "$win" 400 335
  sleep 0.2
  xdotool click 1
  box=$(e2e_wait_window "gallery") || e2e_fail "clicking Active Text opened no box"
  "$E2E_WM_TOOL" destroy "$box" || e2e_fail "could not destroy the box"
  for _ in $(seq 1 50); do grep -q "^box: " "$work/out.txt" && break; sleep 0.1; done
  grep -qx "box: gallery | Selected | OK -> 1" "$work/out.txt" ||
    e2e_fail "the box whose window is gone did not end: $(cat "$work/out.txt")"
  # The main window takes input again: a click on "Color" steps the background to green.
  xdotool mousemove --window "$win" 250 380
  sleep 0.2
  xdotool click 1
  e2e_expect_pixel "$win" 780 10 0,255,0 "after the box was destroyed the main window takes clicks"
  kill -TERM "$E2E_APP_PID"
  ends_within 1000 "box destroyed, then SIGTERM"
)

# ---- a box follows its owner's moves, and Space answers it ---------------------------------
(
  e2e_start_x 1024x768x24
  start_gallery
  e2e_expect_pixel "$win" 780 10 255,0,0 "the gallery is drawn"
  xdotool windowmove "$win" 120 60
  sleep 0.5
  e2e_focus "$win"
  xdotool mousemove --window "$win" 400 335
  sleep 0.2
  xdotool click 1
  box=$(e2e_wait_window "gallery") || e2e_fail "clicking Active Text opened no box"
  sleep 0.5
  centre() {  # the centre of a window's client area on the screen: "X Y"
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{printf "%d %d\n", x + w / 2, y + h / 2}'
  }
  read -r wx wy < <(centre "$win")
  read -r bx by < <(centre "$box")
  echo "moved window centred at $wx $wy, its box at $bx $by"
  dx=$((bx - wx)); dy=$((by - wy))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || e2e_fail "the box is not centred on the moved window: off by $dx, $dy"
  e2e_focus "$box"
  xdotool key space
  for _ in $(seq 1 50); do grep -q "^box: " "$work/out.txt" && break; sleep 0.1; done
  grep -qx "box: gallery | Selected | OK -> 1" "$work/out.txt" || e2e_fail "Space did not answer the box: $(cat "$work/out.txt")"
  kill -TERM "$E2E_APP_PID"
  ends_within 1000 "box answered with Space, SIGTERM"
)

# ---- an 8-bit screen ------------------------------------------------------------------------
(
  e2e_start_x 1024x768x8
  env --default-signal=INT "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  e2e_exit_within "$E2E_APP_PID" 20000 || e2e_fail "8-bit display: the program did not end"
  E2E_APP_PID=""
  [ "$E2E_EXIT" != 0 ] || e2e_fail "8-bit display: exit code 0: $(cat "$work/out.txt" "$work/err.txt")"
  grep -q "cannot be opened: the window has no drawing surface" "$work/out.txt" "$work/err.txt" ||
    e2e_fail "8-bit display: no clear error: $(cat "$work/out.txt" "$work/err.txt")"
  echo "8-bit display: exit code $E2E_EXIT; $(grep -h -m1 "no drawing surface" "$work/out.txt" "$work/err.txt")"
)

# ---- a screen smaller than the window ----------------------------------------------------------
(
  e2e_start_x 640x480x24
  start_gallery
  sleep 0.5
  read -r fx fy fw fh < <("$E2E_WM_TOOL" frame "$win")
  echo "640 x 480: frame $fx $fy ${fw}x$fh"
  [ "$fy" -ge 0 ] || e2e_fail "the frame's top lies above the screen: $fy"
  kill -TERM "$E2E_APP_PID"
  ends_within 1000 "640 x 480, SIGTERM"
)
echo "window_system_faults ($E2E_WM): ok"
