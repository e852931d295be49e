#!/usr/bin/env bash
# The gallery on native Wayland: weston runs in the Xvfb through its X11 backend (its seat
# takes xdotool's input, a screenshot of its X window shows its output), and the gallery
# talks to it alone (SDL_VIDEODRIVER=wayland, no DISPLAY). At output scales 1 and 2:
#  - the window is drawn: its client area is 800 x 600 times the scale in device pixels and
#    equals the headless picture at that scale pixel for pixel (crisp, the bevel two pixels
#    wide at 2), with a title bar above it that libdecor draws;
#  - a click on "Color" turns the area green;
#  - a click on "Active Text" opens "Selected" in front of the window, a click on the
#    window meanwhile does nothing, and Enter answers the box;
#  - a drag of the title bar moves the window, its close button ends the gallery (exit 0);
#  - SIGTERM ends it with exit code 0, and the exit procedures run (the desktop probe says
#    so), with a box open too.
# At output scale 3 (more than the program draws at) the picture made at 2 is scaled up to
# the window's 2400 x 1800 pixels, and a click still lands on "Color". Then the faults: the compositor ending under the program (one line, exit procedures, exit
# code 1), and a compositor without a seat (weston's headless backend): one line and exit
# code 1 without an X display, the X display when there is one.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/gui/gui_desktop_probe weston compare convert
probe=$build/tests/gui/gui_desktop_probe
e2e_start_x 2800x2200x24
xdisplay=$DISPLAY

# Runs a program as a native Wayland client only: no X display to fall back on. Called in
# the background (&), it is the program itself that $! names.
wayland_only() { exec env -u DISPLAY SDL_VIDEODRIVER=wayland "$@"; }

shot() { import -window "$E2E_WESTON_WIN" "$1" 2>/dev/null || e2e_fail "no screenshot of weston"; }

# The client area: the bounding box of the gallery's background, red or the COLOUR given
# ("r,g,b"), "W H X Y" in device pixels.
find_area() {
  local box="" colour=${1:-255,0,0}
  for _ in $(seq 1 100); do
    shot "$work/find.png"
    box=$(convert "$work/find.png" -fill black +opaque "rgb($colour)" -format '%@' info: 2>/dev/null |
      sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')
    case "$box" in *" "*" "*" "*) ;; *) box="" ;; esac
    if [ -n "$box" ]; then
      set -- $box
      # The decoration's shadow blends into the outermost rows and columns above scale 1.
      if [ "$1" -ge $((800 * scale - scale)) ] && [ "$2" -ge $((600 * scale - scale)) ]; then
        echo "$box"
        return 0
      fi
    fi
    sleep 0.1
  done
  e2e_fail "scale $scale: no window of 800 x 600 with the background $colour (last seen: ${box:-none})"
}

# area_pixel LX LY: the colour at logical (LX, LY) from the client area's top-left corner.
area_pixel() { e2e_pixel "$E2E_WESTON_WIN" $((ax + $1 * scale)) $((ay + $2 * scale)); }

expect_area_pixel() {
  local got=""
  for _ in $(seq 1 50); do
    got=$(area_pixel "$1" "$2")
    [ "$got" = "$3" ] && return 0
    sleep 0.1
  done
  e2e_fail "scale $scale: $4: pixel ($1, $2) is $got, expected $3"
}

# Off weston's X window altogether. Weston's X11 backend takes the pointer's position when
# it enters the window and follows it by differences from then on, clamped at the output's
# edges (at scale 2 such a clamp leaves it off for good): every move into the window starts
# from outside. Until the pointer has once entered and left, weston shows its own pointer
# in the middle of the output: in and out first.
park_pointer() {
  xdotool mousemove --window "$E2E_WESTON_WIN" 1 1
  sleep 0.2
  xdotool mousemove 2799 2199
  sleep 0.2
}

click_area() {
  park_pointer
  xdotool mousemove --window "$E2E_WESTON_WIN" $((ax + $1 * scale)) $((ay + $2 * scale))
  sleep 0.3
  xdotool click 1
}

# Pixels of a box's background (240, 240, 240) in the client area.
box_grey() {
  shot "$work/grey.png"
  convert "$work/grey.png" -crop $((800 * scale))x$((600 * scale))+$ax+$ay +repage \
    -fill black +opaque 'rgb(240,240,240)' -fill white -opaque 'rgb(240,240,240)' \
    -format '%[fx:round(mean*w*h)]' info:
}

ended() { # CODE WHAT
  e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "scale $scale: $2: still running after 10 s"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = "$1" ] || e2e_fail "scale $scale: $2: exit code $E2E_EXIT, expected $1 ($(cat "$work/err.txt"))"
}

for scale in 1 2; do
  e2e_start_weston "$scale"
  e2e_focus "$E2E_WESTON_WIN"
  "$gallery" --headless --scale "$scale" --shot "$work/headless.png" >/dev/null ||
    e2e_fail "scale $scale: no headless picture"

  park_pointer
  wayland_only "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  area=$(find_area) || exit 1
  read -r aw ah ax ay <<<"$area"
  echo "scale $scale: client area ${aw}x${ah} at ($ax, $ay)"
  sleep 0.5
  shot "$work/window.png"
  # The whole client area, less its outermost pixel where libdecor's shadow may blend in.
  m=$scale
  convert "$work/window.png" -crop $((800 * scale - 2 * m))x$((600 * scale - 2 * m))+$((ax + m))+$((ay + m)) +repage "$work/inner.png"
  convert "$work/headless.png" -crop $((800 * scale - 2 * m))x$((600 * scale - 2 * m))+$m+$m +repage "$work/expected.png"
  diff=$(compare -metric AE "$work/inner.png" "$work/expected.png" null: 2>&1 || true)
  [ "$diff" = "0" ] || e2e_fail "scale $scale: the window differs from the headless picture in $diff pixels"
  # The title bar: libdecor's, above the client area, not weston's background.
  bar=$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 100 * scale)) $((ay - 4 * scale)))
  case "$bar" in 32,48,64 | 255,0,0 | "") e2e_fail "scale $scale: no title bar above the window ($bar)" ;; esac
  if [ "$scale" = 2 ]; then
    [ "$aw" -ge 1599 ] && [ "$aw" -le 1600 ] && [ "$ah" -ge 1199 ] && [ "$ah" -le 1200 ] ||
      e2e_fail "scale 2: the client area is ${aw}x${ah}, expected 1600x1200"
    # "Color"'s left bevel column, logical x = 200, is two device columns wide.
    left=$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 400)) $((ay + 760)))
    [ "$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 401)) $((ay + 760)))" = "$left" ] ||
      e2e_fail "scale 2: the bevel column is not two pixels wide"
    [ "$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 399)) $((ay + 760)))" != "$left" ] ||
      e2e_fail "scale 2: the bevel column is wider than two pixels"
  fi

  # "Color" at logical (200..300, 200..240) from the bottom: (250, 380) from the top.
  click_area 250 380
  expect_area_pixel 780 10 0,255,0 "a click on Color turns the area green"

  # "Active Text" opens "Selected" in front (the compositor places it over its owner):
  # the box's grey covers part of the client area. The window under it takes no click
  # meanwhile.
  before=$(box_grey)
  click_area 360 340
  for _ in $(seq 1 50); do [ "$(box_grey)" -gt $((before + 2000 * scale * scale)) ] && break; sleep 0.1; done
  [ "$(box_grey)" -gt $((before + 2000 * scale * scale)) ] || e2e_fail "scale $scale: no box in front of the window"
  grep -q "^box: gallery | Selected" "$work/out.txt" && e2e_fail "scale $scale: the box was answered at once"
  click_area 250 380
  sleep 0.5
  [ "$(area_pixel 780 10)" = "0,255,0" ] || e2e_fail "scale $scale: a click reached the window behind the box"
  # The box has the keyboard: weston gives it to the newest window.
  xdotool key Return
  for _ in $(seq 1 50); do grep -q "^box: gallery | Selected" "$work/out.txt" && break; sleep 0.1; done
  grep -q "^box: gallery | Selected |" "$work/out.txt" || e2e_fail "scale $scale: Enter did not answer the box: $(cat "$work/out.txt")"
  kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "scale $scale: the program ended with the box"

  # The title bar moves the window: a drag of (60, 40) device pixels.
  park_pointer
  xdotool mousemove --window "$E2E_WESTON_WIN" $((ax + 300 * scale)) $((ay - 12 * scale))
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  for _ in 1 2 3 4; do xdotool mousemove_relative -- 15 10; sleep 0.1; done
  xdotool mouseup 1
  park_pointer
  for _ in $(seq 1 50); do
    area=$(find_area 0,255,0) || exit 1
    read -r _ _ mx my <<<"$area"
    [ "$mx" != "$ax" ] && break
    sleep 0.1
  done
  [ $((mx - ax)) -ge 58 ] && [ $((mx - ax)) -le 62 ] && [ $((my - ay)) -ge 38 ] && [ $((my - ay)) -le 42 ] ||
    e2e_fail "scale $scale: a drag of the title bar by (60, 40) moved the window from ($ax, $ay) to ($mx, $my)"
  ax=$mx
  ay=$my

  kill -TERM "$E2E_APP_PID"
  ended 0 "SIGTERM"
  [ -s "$work/err.txt" ] && e2e_fail "scale $scale: the gallery said on standard error: $(cat "$work/err.txt")"

  # The title bar's close button is a close request: the gallery ends as when closed.
  park_pointer
  wayland_only "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  area=$(find_area) || exit 1
  read -r aw ah ax ay <<<"$area"
  click_area $((aw / scale - 16)) -12
  ended 0 "the close button"

  # The exit procedures, with a box open.
  wayland_only "$probe" --box >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  for _ in $(seq 1 100); do grep -q "^backend: " "$work/out.txt" && break; sleep 0.1; done
  grep -qx "backend: sdl: wayland" "$work/out.txt" || e2e_fail "scale $scale: the probe is not on Wayland: $(cat "$work/out.txt" "$work/err.txt")"
  sleep 1
  kill -TERM "$E2E_APP_PID"
  ended 0 "SIGTERM with a box open"
  grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "scale $scale: SIGTERM skipped the exit procedures"
  echo "scale $scale: drawn, clicked, box answered, SIGTERM ends it"
done

# ---- an output scale above 2 ----------------------------------------------------------------
scale=3
e2e_start_weston 3 x11-backend.so 900 700
park_pointer
wayland_only "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
area=$(find_area) || exit 1
read -r aw ah ax ay <<<"$area"
[ "$aw" -ge 2398 ] && [ "$aw" -le 2400 ] && [ "$ah" -ge 1798 ] && [ "$ah" -le 1800 ] ||
  e2e_fail "scale 3: the client area is ${aw}x${ah}, expected 2400x1800"
click_area 250 380
expect_area_pixel 780 10 0,255,0 "a click on Color turns the area green"
kill -TERM "$E2E_APP_PID"
ended 0 "SIGTERM"
echo "scale 3: ${aw}x${ah}, clicked"

# ---- the compositor ends under the program ------------------------------------------------
wayland_only "$probe" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
for _ in $(seq 1 100); do grep -q "^backend: " "$work/out.txt" && break; sleep 0.1; done
sleep 1
e2e_stop_weston
ended 1 "the compositor ended"
grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "a lost compositor skipped the exit procedures"
[ "$(wc -l <"$work/err.txt")" = 1 ] || e2e_fail "a lost compositor is not said in one line: $(cat "$work/err.txt")"
grep -q "^Lost the connection to the Wayland compositor wayland-e2e" "$work/err.txt" ||
  e2e_fail "a lost compositor is not said: $(cat "$work/err.txt")"
echo "lost compositor: $(cat "$work/err.txt")"

# ---- a compositor without a seat ----------------------------------------------------------
e2e_start_weston 1 headless-backend.so
wayland_only "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
ended 1 "a compositor without a seat"
[ "$(wc -l <"$work/err.txt")" = 1 ] || e2e_fail "no seat is not said in one line: $(cat "$work/err.txt")"
grep -q "offers no seat" "$work/err.txt" || e2e_fail "no seat is not said: $(cat "$work/err.txt")"
echo "no seat: $(cat "$work/err.txt")"
# With an X display the windows go there.
DISPLAY=$xdisplay SDL_VIDEODRIVER=wayland "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "no window on the X display after a compositor without a seat: $(cat "$work/err.txt")"
grep -q "offers no seat.*X display $xdisplay instead" "$work/err.txt" || e2e_fail "the fallback to X11 is not said: $(cat "$work/err.txt")"
kill -TERM "$E2E_APP_PID"
ended 0 "SIGTERM on the X display"
echo "wayland_window: ok"
