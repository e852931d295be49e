#!/usr/bin/env bash
# The gallery and a small probe on a desktop, with real input from xdotool, on a bare Xvfb
# or under openbox (E2E_WM=openbox; the test command runs both):
#  - placement: the frame, title bar included, lies on the screen with its lower-left
#    corner at the work area's (also beside a panel, under openbox);
#  - closing as a user does (Alt+F4 under openbox): exit code 0, nothing on stderr;
#  - a box opened, the main window clicked and sent a close request: the box stays in
#    front, is answered from the keyboard, and what it covered is shown again;
#  - a hover in a window without the focus: the capture is had, and leaving the window
#    takes the hover look away;
#  - SIGTERM, SIGINT and SIGHUP, idle and with a box open: exit code 0 within a second,
#    the exit procedures run;
#  - a window without a close command; an X protocol error the program survives; a window
#    that cannot be opened; a lost display.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool tests/gui/gui_desktop_probe
probe=$build/tests/gui/gui_desktop_probe
e2e_start_x
echo "desktop: window manager $E2E_WM"

# start PROGRAM ARGS...: runs it in the background with its output in out.txt and err.txt.
# A script's background jobs start with SIGINT ignored, which the program would respect
# (as under nohup): it gets the default back, as when started from a terminal.
start() {
  env --default-signal=INT "$@" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
}
start_gallery() {
  start "$gallery"
  win=$(e2e_wait_window "A Test In Normal Qv") || { cat "$work/err.txt"; e2e_fail "the gallery did not appear"; }
  e2e_expect_pixel "$win" 780 10 255,0,0 "the gallery is drawn"
}
start_probe() {
  start "$probe" "$@"
  pwin=$(e2e_wait_window "Desktop probe") || { cat "$work/err.txt"; e2e_fail "the probe did not appear"; }
  for _ in $(seq 1 50); do grep -q '^ready$' "$work/out.txt" && break; sleep 0.1; done
}
# ended CODE LIMIT-MS WHAT: the program ends within the limit with that exit code.
ended() {
  e2e_exit_within "$E2E_APP_PID" "$2" || e2e_fail "$3: still running after $2 ms"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = "$1" ] || { cat "$work/out.txt" "$work/err.txt"; e2e_fail "$3: exit code $E2E_EXIT, expected $1"; }
  echo "$3: exit code $E2E_EXIT after $E2E_MS ms"
}
quiet() {
  [ ! -s "$work/err.txt" ] || e2e_fail "$1: standard error is not empty: $(cat "$work/err.txt")"
  ! grep -qi "x error" "$work/out.txt" || e2e_fail "$1: X error text in the output: $(cat "$work/out.txt")"
}
click() {  # click WINDOW X Y, in its client pixels
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.15
  xdotool click 1
  sleep 0.15
}
focused() { printf '0x%x\n' "$(xdotool getwindowfocus)"; }

# ---- placement ---------------------------------------------------------------------------
start_gallery
read -r fx fy fw fh < <("$E2E_WM_TOOL" frame "$win")
read -r ax ay aw ah < <("$E2E_WM_TOOL" workarea)
echo "frame $fx $fy ${fw}x$fh, work area $ax $ay ${aw}x$ah"
[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1024 ] && [ $((fy + fh)) -le 768 ] ||
  e2e_fail "the frame does not lie on the screen"
[ "$fx" = "$ax" ] && [ $((fy + fh)) = $((ay + ah)) ] ||
  e2e_fail "the frame's lower-left corner is not the work area's"
[ "$E2E_WM" = none ] || [ "$fh" -gt 600 ] || e2e_fail "under a window manager the frame has a title bar"

# ---- closing as a user does --------------------------------------------------------------
e2e_close "$win"
ended 0 5000 "closed by the user"
quiet "closed by the user"

if [ "$E2E_WM" != none ]; then
  "$E2E_WM_TOOL" panel 40 >/dev/null &
  panel=$!
  for _ in $(seq 1 50); do
    [ "$("$E2E_WM_TOOL" workarea)" = "0 0 1024 728" ] && break
    sleep 0.1
  done
  [ "$("$E2E_WM_TOOL" workarea)" = "0 0 1024 728" ] || e2e_fail "the panel did not reserve its edge"
  start_gallery
  read -r fx fy fw fh < <("$E2E_WM_TOOL" frame "$win")
  [ "$fx" = 0 ] && [ $((fy + fh)) = 728 ] || e2e_fail "beside a panel the frame is at $fx $fy ${fw}x$fh"
  echo "beside a 40-pixel panel: frame $fx $fy ${fw}x$fh"
  e2e_close "$win"
  ended 0 5000 "closed beside the panel"
  kill "$panel"
  wait "$panel" 2>/dev/null || true
fi

# ---- a box stays in front of the window it blocks ---------------------------------------
start_gallery
click "$win" 360 340
box=$(e2e_wait_window "gallery") || e2e_fail "clicking Active Text opened no box"
click "$win" 700 50
"$E2E_WM_TOOL" above "$box" "$win" || e2e_fail "a click on the main window buried the box"
"$E2E_WM_TOOL" close "$win" >/dev/null
sleep 0.3
kill -0 "$E2E_APP_PID" || e2e_fail "a close request for the blocked window ended the program"
"$E2E_WM_TOOL" above "$box" "$win" || e2e_fail "after a close request for the main window the box is not in front"
[ "$(focused)" = "$(printf '0x%x' "$box")" ] || e2e_fail "the box does not have the keyboard focus"
xdotool key Return
e2e_until 5 grep -qx "box: gallery | Selected | OK -> 1" "$work/out.txt" ||
  e2e_fail "the box was not answered: $(cat "$work/out.txt")"
# The X server lost what the box covered: exactly that comes back.
e2e_expect_pixel "$win" 450 280 255,0,0 "the place the box covered is shown again"
e2e_close "$win"
ended 0 5000 "box answered, then closed"
quiet "box answered"

# ---- a hover in a window without the focus ----------------------------------------------
start_gallery
"$E2E_WM_TOOL" window "other window" 850 20 150 120 >"$work/other.txt" &
other_pid=$!
other=$(e2e_wait_window "other window") || e2e_fail "the other window did not appear"
e2e_focus "$other"
[ "$(focused)" = "$(printf '0x%x' "$other")" ] || e2e_fail "the other window did not take the focus"
xdotool mousemove --window "$win" 360 340
e2e_expect_pixel "$win" 420 330 0,0,128 "the hover look in a window without the focus"
xdotool mousemove --window "$win" 360 380   # off the caption, still in the window
e2e_expect_pixel "$win" 420 330 0,0,0 "the hover look ends when the pointer leaves the caption"
xdotool mousemove --window "$win" 360 340
e2e_expect_pixel "$win" 420 330 0,0,128 "the hover look again"
xdotool mousemove 1010 700                   # off the window altogether
e2e_expect_pixel "$win" 420 330 0,0,0 "the hover look ends when the pointer leaves the window"
[ "$(focused)" = "$(printf '0x%x' "$other")" ] || e2e_fail "the focus moved during the hover"
kill -TERM "$E2E_APP_PID"
ended 0 1000 "SIGTERM, idle"
quiet "hover without the focus"

start_probe
e2e_focus "$other"
xdotool mousemove --window "$pwin" 60 50
sleep 0.3
xdotool mousemove 1010 700
sleep 0.3
kill -HUP "$E2E_APP_PID"
ended 0 1000 "SIGHUP, idle"
cat "$work/out.txt"
grep -qx "hover: capture 1" "$work/out.txt" || e2e_fail "the hover field did not get the capture without the focus"
grep -qE "^hover: left at (-|[0-9]+ -)" "$work/out.txt" || e2e_fail "leaving the window gave no motion outside"
grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "SIGHUP skipped the exit procedures"
kill "$other_pid"
wait "$other_pid" 2>/dev/null || true

# ---- signals with a box open --------------------------------------------------------------
start_gallery
click "$win" 360 340
e2e_wait_window "gallery" >/dev/null || e2e_fail "no box"
kill -TERM "$E2E_APP_PID"
ended 0 1000 "SIGTERM with a box open"
quiet "SIGTERM with a box open"

start_probe --box
e2e_wait_window "Probe box" >/dev/null || e2e_fail "the probe's box did not appear"
kill -INT "$E2E_APP_PID"
ended 0 1000 "SIGINT with a box open"
grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "SIGINT skipped the exit procedures"
quiet "SIGINT with a box open"

# ---- no close command ----------------------------------------------------------------------
# The window manager is told (Motif hints: every function but closing); openbox offers
# its close command all the same, so the request that comes is not the user's to give.
start_probe --no-sysmenu
xprop -id "$pwin" _MOTIF_WM_HINTS | grep -q "= 0x3, 0x21," || e2e_fail "the close function is offered: $(xprop -id "$pwin" _MOTIF_WM_HINTS)"
e2e_close "$pwin"
sleep 0.5
kill -0 "$E2E_APP_PID" || e2e_fail "closing as a user does closed a window without a close command"
grep -q "^closed$" "$work/out.txt" && e2e_fail "the probe saw a close request"
kill -TERM "$E2E_APP_PID"
ended 0 1000 "SIGTERM, no close command"

# ---- an X protocol error -------------------------------------------------------------------
# The probe sends an event to a window it has closed: the error is reported in one line,
# naming the window, and the program goes on.
start_probe --x-error
for _ in $(seq 1 50); do grep -q "^sent to a closed window$" "$work/out.txt" && break; sleep 0.1; done
grep -q "^sent to a closed window$" "$work/out.txt" || e2e_fail "the probe sent nothing: $(cat "$work/out.txt" "$work/err.txt")"
kill -0 "$E2E_APP_PID" || e2e_fail "an X protocol error ended the program"
cat "$work/err.txt"
[ "$(wc -l <"$work/err.txt")" = 1 ] &&
  grep -q '^X error (the program goes on): BadWindow .*, request X_SendEvent, resource 0x[0-9a-f]* (the window "Short-lived", already closed)$' "$work/err.txt" ||
  e2e_fail "the X error was not reported as expected"
e2e_close "$pwin"
ended 0 5000 "closed after an X error"

# ---- a window that cannot be opened --------------------------------------------------------
# SDL then finds no visual for the window and refuses it.
SDL_VIDEO_X11_WINDOW_VISUALID=0x7777 "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
ended 1 10000 "a window that cannot be opened"
grep -q 'The window "A Test In Normal Qv" cannot be opened' "$work/err.txt" ||
  e2e_fail "no message about the window: $(cat "$work/err.txt")"
cat "$work/err.txt"

# ---- the display goes away ---------------------------------------------------------------
start_probe
kill "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID" 2>/dev/null || true
E2E_XVFB_PID=""
ended 1 5000 "the display lost"
[ "$(wc -l <"$work/err.txt")" = 1 ] && grep -q "^Lost the connection to the display" "$work/err.txt" ||
  e2e_fail "not one line about the lost display: $(cat "$work/err.txt")"
grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "the exit procedures did not run after the display was lost"
echo "desktop ($E2E_WM): ok"
