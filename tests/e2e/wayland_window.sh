#!/usr/bin/env bash
# The gallery on Wayland through its own backend: weston runs in the Xvfb through its X11
# backend (its seat takes xdotool's input there, a screenshot of its X window shows its
# output). At output scales 1 and 2, each time bare (no DISPLAY) and with DISPLAY also set
# (the window must still go to weston, not to the X server):
#  - the window is drawn: its client area is 800 x 600 times the scale in device pixels and
#    equals the headless picture at that scale pixel for pixel (crisp, the bevel two pixels
#    wide at 2), with a title bar above it that libdecor draws; the frame log (QV_FRAME_LOG)
#    has its first frame handed over, and shown by weston's presentation time after that;
#  - after a rest (a second with no new frame, when the picture shares the buffer weston
#    holds), a hover is drawn and taken back, and the window equals the picture again;
#  - a click on "Color" turns the area green; so do Tab, Tab, Tab and Space;
#  - a click on "Active Text" opens "Selected" in front of the window, a click on the
#    window meanwhile does nothing, and Enter answers the box;
#  - the title bar's close button ends the gallery (exit 0), and the desktop probe's close
#    button ends it with its exit procedures;
#  - SIGTERM ends it with exit code 0, and the exit procedures run, with a box open too;
#  - no process maps an EGL, Mesa, LLVM or DRI library.
# Bare, a drag of the title bar moves the window. At output scale 3 the window is drawn at 3:
# 2400 x 1800 pixels equal to the headless picture at 3, and a click lands on "Color". Then the faults: the compositor killed under the program (one line, the
# exit procedures, exit code 1), bare and with DISPLAY set; and a compositor without a seat
# (weston's headless backend): one line and exit code 1 without an X display, the X display
# when there is one, and `--backend wayland` refuses it with exit code 1.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/gui/gui_desktop_probe weston compare convert
probe=$build/tests/gui/gui_desktop_probe
e2e_start_x 2800x2200x24
xdisplay=$DISPLAY

# Runs a program in the mode of the round: bare (no X display to fall back on) or with
# DISPLAY set as on a desktop with Xwayland. Called in the background (&), it is the
# program itself that $! names.
run() {
  if [ "$mode" = bare ]; then exec env -u DISPLAY "$@"; else exec env DISPLAY="$xdisplay" "$@"; fi
}

shot() { import -window "$E2E_WESTON_WIN" "$1" 2>/dev/null || e2e_fail "no screenshot of weston"; }

# The client area: the bounding box of a colour ("r,g,b", red unless given) at least W x H
# logical pixels large (800 x 600 unless given), "W H X Y" in device pixels.
find_area() {
  local box="" colour=${1:-255,0,0} w=${2:-800} h=${3:-600}
  for _ in $(seq 1 100); do
    shot "$work/find.png"
    box=$(convert "$work/find.png" -fill black +opaque "rgb($colour)" -format '%@' info: 2>/dev/null |
      sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')
    case "$box" in *" "*" "*" "*) ;; *) box="" ;; esac
    if [ -n "$box" ]; then
      set -- $box
      # The decoration's shadow blends into the outermost rows and columns above scale 1.
      if [ "$1" -ge $((w * scale - scale)) ] && [ "$2" -ge $((h * scale - scale)) ]; then
        echo "$box"
        return 0
      fi
    fi
    sleep 0.1
  done
  e2e_fail "$round: no window of $w x $h with the background $colour (last seen: ${box:-none})"
}

# area_pixel LX LY: the colour at logical (LX, LY) from the client area's top-left corner.
area_pixel() { e2e_pixel "$E2E_WESTON_WIN" $((ax + $1 * scale)) $((ay + $2 * scale)); }

# as_headless WHAT: the whole client area equals the headless picture, less its outermost
# pixel where libdecor's shadow may blend in.
as_headless() {
  local m=$scale diff
  shot "$work/window.png"
  convert "$work/window.png" -crop $((800 * scale - 2 * m))x$((600 * scale - 2 * m))+$((ax + m))+$((ay + m)) +repage "$work/inner.png"
  convert "$work/headless.png" -crop $((800 * scale - 2 * m))x$((600 * scale - 2 * m))+$m+$m +repage "$work/expected.png"
  diff=$(compare -metric AE "$work/inner.png" "$work/expected.png" null: 2>&1 || true)
  [ "$diff" = "0" ] || e2e_fail "$round: $1 differs from the headless picture in $diff pixels"
}

# at_rest: the window's pixels are held once: the picture is a private mapping of a window
# buffer's memory, and no buffer is mapped shared besides.
at_rest() {
  local maps
  maps=$(grep "memfd:window-buffer" "/proc/$E2E_APP_PID/maps" || true)
  grep -q " rw-p .*memfd:window-buffer" <<<"$maps" && ! grep -q " rw-s " <<<"$maps" ||
    e2e_fail "$round: at rest the window's pixels are not held once: ${maps:-no window buffer mapped}"
}

expect_area_pixel() { e2e_expect_colour "$3" "$round: $4: pixel ($1, $2)" area_pixel "$1" "$2"; }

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

# box_area: the bounding box of a box's grey client area on weston's output, "W H X Y" in
# device pixels; fails when there is none.
box_area() {
  local b
  shot "$work/box.png"
  b=$(convert "$work/box.png" -fill black +opaque 'rgb(240,240,240)' -format '%@' info: 2>/dev/null |
    sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')
  case "$b" in *" "*" "*" "*) ;; *) return 1 ;; esac
  set -- $b
  [ "$1" -ge $((100 * scale)) ] && [ "$2" -ge $((40 * scale)) ] || return 1
  echo "$b"
}

# drag X1 Y1 X2 Y2: the left button drags from one place of weston's output to another, in
# small steps (weston follows the pointer by its moves).
drag() {
  local i steps=12
  park_pointer
  xdotool mousemove --window "$E2E_WESTON_WIN" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  for i in $(seq 1 $steps); do
    xdotool mousemove --window "$E2E_WESTON_WIN" $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  park_pointer
}

ended() { # CODE WHAT
  e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "$round: $2: still running after 10 s"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = "$1" ] || e2e_fail "$round: $2: exit code $E2E_EXIT, expected $1 ($(cat "$work/err.txt"))"
}

quiet() { # WHAT
  [ -s "$work/err.txt" ] && e2e_fail "$round: $1: the program said on standard error: $(cat "$work/err.txt")"
  return 0
}

# Starts the gallery and finds its client area (aw ah ax ay).
start_gallery() {
  park_pointer
  rm -f "$work/frames.txt"
  QV_FRAME_LOG=$work/frames.txt run "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  area=$(find_area) || exit 1
  read -r aw ah ax ay <<<"$area"
}

# No GL anywhere: no EGL, GL, Mesa (GBM, glapi, the DRI drivers), LLVM or DRM library mapped.
no_gl() {
  local gl
  gl=$(awk '{print $6}' "/proc/$E2E_APP_PID/maps" | sort -u |
    grep -E '/lib(EGL|GL|GLX|GLES|OpenGL|gbm|glapi|wayland-egl|LLVM|drm)[^/]*\.so|/dri/|mesa' || true)
  [ -z "$gl" ] || e2e_fail "$round: GL libraries are loaded: $gl"
}

for scale in 1 2; do
  e2e_start_weston "$scale"
  e2e_focus "$E2E_WESTON_WIN"
  "$gallery" --headless --scale "$scale" --shot "$work/headless.png" >/dev/null ||
    e2e_fail "scale $scale: no headless picture"
  for mode in bare display; do
    round="scale $scale, $mode"
    start_gallery
    echo "$round: client area ${aw}x${ah} at ($ax, $ay)"
    no_gl
    if [ "$mode" = display ]; then
      xdotool search --name "^A Test In Normal Qv\$" >/dev/null 2>&1 &&
        e2e_fail "$round: the window went to the X server"
    fi
    sleep 0.5
    as_headless "the window"
    # The frame log: the first frame handed over, and shown by weston's own account after it.
    handed=$(e2e_logged_frame "$work/frames.txt" handed-over "A Test In Normal Qv")
    shown=$(e2e_logged_frame "$work/frames.txt" shown "A Test In Normal Qv")
    [ -n "$handed" ] && [ -n "$shown" ] && [ "$shown" -ge "$handed" ] &&
      [ $((shown - handed)) -lt 5000000000 ] ||
      e2e_fail "$round: the frame log lacks the first frame handed over, then shown: $(head -n 4 "$work/frames.txt")"
    # The title bar: libdecor's, above the client area, not weston's background.
    bar=$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 100 * scale)) $((ay - 4 * scale)))
    case "$bar" in 32,48,64 | 255,0,0 | "") e2e_fail "$round: no title bar above the window ($bar)" ;; esac
    if [ "$scale" = 2 ]; then
      [ "$aw" -ge 1599 ] && [ "$aw" -le 1600 ] && [ "$ah" -ge 1199 ] && [ "$ah" -le 1200 ] ||
        e2e_fail "$round: the client area is ${aw}x${ah}, expected 1600x1200"
      # "Color"'s left bevel column, logical x = 200, is two device columns wide.
      left=$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 400)) $((ay + 760)))
      [ "$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 401)) $((ay + 760)))" = "$left" ] ||
        e2e_fail "$round: the bevel column is not two pixels wide"
      [ "$(e2e_pixel "$E2E_WESTON_WIN" $((ax + 399)) $((ay + 760)))" != "$left" ] ||
        e2e_fail "$round: the bevel column is wider than two pixels"
    fi

    # After a second with no new frame the window is at rest, and its picture shares the
    # pages of the buffer weston holds: a hover drawn after that, and taken back after
    # another rest, leaves every pixel as it was.
    sleep 1.2
    at_rest
    park_pointer
    xdotool mousemove --window "$E2E_WESTON_WIN" $((ax + 360 * scale)) $((ay + 340 * scale))
    expect_area_pixel 420 330 0,0,128 "the hover look after a rest"
    sleep 1.2
    park_pointer
    expect_area_pixel 420 330 0,0,0 "the hover look taken back"
    sleep 1.2
    at_rest
    as_headless "after a hover and two rests, the window"

    # "Color" at logical (200..300, 200..240) from the bottom: (250, 380) from the top.
    click_area 250 380
    expect_area_pixel 780 10 0,255,0 "a click on Color turns the area green"
    kill -TERM "$E2E_APP_PID"
    ended 0 "SIGTERM"
    quiet "SIGTERM"

    # The keyboard: weston gives the new window the focus.
    start_gallery
    park_pointer
    xdotool key --delay 150 Tab Tab Tab
    sleep 0.3
    xdotool key space
    expect_area_pixel 780 10 0,255,0 "Tab, Tab, Tab and Space turn the area green"

    # "Active Text" opens "Selected" in front of its owner. Weston places a new window
    # where it likes (its own random sequence), over the owner or not: the box is dragged
    # by its title bar over the owner, where the box's grey then covers part of the client
    # area. The window under it takes no click meanwhile.
    before=$(box_grey)
    click_area 360 340
    for _ in $(seq 1 50); do box=$(box_area) && break; sleep 0.1; done
    [ -n "$box" ] || e2e_fail "$round: no box appeared"
    read -r bw bh bx by <<<"$box"
    drag $((bx + bw / 2)) $((by - 10 * scale)) $((ax + 200 * scale + bw / 2)) $((ay + 30 * scale))
    for _ in $(seq 1 50); do [ "$(box_grey)" -gt $((before + 2000 * scale * scale)) ] && break; sleep 0.1; done
    [ "$(box_grey)" -gt $((before + 2000 * scale * scale)) ] || e2e_fail "$round: the box is not in front of the window"
    grep -q "^box: gallery | Selected" "$work/out.txt" && e2e_fail "$round: the box was answered at once"
    click_area 250 380
    sleep 0.5
    [ "$(area_pixel 780 10)" = "0,255,0" ] || e2e_fail "$round: a click reached the window behind the box"
    # The box has the keyboard: weston gives it to the newest window.
    xdotool key Return
    for _ in $(seq 1 50); do grep -q "^box: gallery | Selected" "$work/out.txt" && break; sleep 0.1; done
    grep -q "^box: gallery | Selected |" "$work/out.txt" || e2e_fail "$round: Enter did not answer the box: $(cat "$work/out.txt")"
    kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "$round: the program ended with the box"

    if [ "$mode" = bare ]; then
      # The title bar moves the window: a drag of (60, 40) device pixels.
      drag $((ax + 300 * scale)) $((ay - 12 * scale)) $((ax + 300 * scale + 60)) $((ay - 12 * scale + 40))
      for _ in $(seq 1 50); do
        area=$(find_area 0,255,0 800 100) || exit 1
        read -r _ _ mx my <<<"$area"
        [ "$mx" != "$ax" ] && break
        sleep 0.1
      done
      [ $((mx - ax)) -ge 58 ] && [ $((mx - ax)) -le 62 ] && [ $((my - ay)) -ge 38 ] && [ $((my - ay)) -le 42 ] ||
        e2e_fail "$round: a drag of the title bar by (60, 40) moved the window from ($ax, $ay) to ($mx, $my)"
      ax=$mx
      ay=$my
    fi

    # The title bar's close button is a close request: the gallery ends as when closed.
    click_area $((aw / scale - 16)) -12
    ended 0 "the close button"
    quiet "the close button"

    # The exit procedures after the close button: the probe's window, a green area of
    # 320 x 200 with its fields.
    park_pointer
    run "$probe" >"$work/out.txt" 2>"$work/err.txt" &
    E2E_APP_PID=$!
    area=$(find_area 0,255,0 320 200) || exit 1
    read -r aw ah ax ay <<<"$area"
    grep -qx "backend: wayland: wayland-e2e" "$work/out.txt" || e2e_fail "$round: the probe is not on Wayland: $(cat "$work/out.txt" "$work/err.txt")"
    click_area $((aw / scale - 16)) -12
    ended 0 "the probe's close button"
    grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "$round: the close button skipped the exit procedures"

    # The exit procedures after SIGTERM, with a box open.
    run "$probe" --box >"$work/out.txt" 2>"$work/err.txt" &
    E2E_APP_PID=$!
    for _ in $(seq 1 100); do grep -q "^ready" "$work/out.txt" && break; sleep 0.1; done
    sleep 1
    kill -TERM "$E2E_APP_PID"
    ended 0 "SIGTERM with a box open"
    grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "$round: SIGTERM skipped the exit procedures"
    quiet "SIGTERM with a box open"
    echo "$round: drawn, clicked, keys, box answered, closed, SIGTERM ends it"
  done
done

# ---- an output at scale 3 -------------------------------------------------------------------
scale=3
mode=bare
round="scale 3"
e2e_start_weston 3 x11-backend.so 900 700
"$gallery" --headless --scale 3 --shot "$work/headless.png" >/dev/null || e2e_fail "scale 3: no headless picture"
start_gallery
[ "$aw" -ge 2398 ] && [ "$aw" -le 2400 ] && [ "$ah" -ge 1798 ] && [ "$ah" -le 1800 ] ||
  e2e_fail "scale 3: the client area is ${aw}x${ah}, expected 2400x1800"
sleep 0.5
shot "$work/window.png"
convert "$work/window.png" -crop 2394x1794+$((ax + 3))+$((ay + 3)) +repage "$work/inner.png"
convert "$work/headless.png" -crop 2394x1794+3+3 +repage "$work/expected.png"
diff=$(compare -metric AE "$work/inner.png" "$work/expected.png" null: 2>&1 || true)
[ "$diff" = "0" ] || e2e_fail "scale 3: the window differs from the headless picture in $diff pixels"
click_area 250 380
expect_area_pixel 780 10 0,255,0 "a click on Color turns the area green"
kill -TERM "$E2E_APP_PID"
ended 0 "SIGTERM"
echo "scale 3: ${aw}x${ah}, clicked"

# ---- the compositor killed under the program ------------------------------------------------
scale=1
for mode in bare display; do
  round="lost compositor, $mode"
  e2e_start_weston 1
  run "$probe" >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
  for _ in $(seq 1 100); do grep -q "^ready" "$work/out.txt" && break; sleep 0.1; done
  sleep 1
  kill -KILL "$E2E_WESTON_PID"
  wait "$E2E_WESTON_PID" 2>/dev/null || true
  E2E_WESTON_PID=""
  ended 1 "the compositor was killed"
  grep -qx "exit procedures ran" "$work/out.txt" || e2e_fail "$round: the exit procedures did not run"
  [ "$(wc -l <"$work/err.txt")" = 1 ] || e2e_fail "$round: not said in one line: $(cat "$work/err.txt")"
  grep -q "^Lost the connection to the Wayland compositor wayland-e2e (.*); the program ends$" "$work/err.txt" ||
    e2e_fail "$round: not said: $(cat "$work/err.txt")"
  echo "$round: $(cat "$work/err.txt")"
done

# ---- a compositor without a seat ----------------------------------------------------------
round="no seat"
e2e_start_weston 1 headless-backend.so
env -u DISPLAY "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
ended 1 "a compositor without a seat"
[ "$(wc -l <"$work/err.txt")" = 1 ] || e2e_fail "no seat is not said in one line: $(cat "$work/err.txt")"
grep -q "offers no seat" "$work/err.txt" || e2e_fail "no seat is not said: $(cat "$work/err.txt")"
echo "no seat: $(cat "$work/err.txt")"
# Asked for by name, it is not there either.
DISPLAY=$xdisplay "$gallery" --backend wayland >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
ended 1 "--backend wayland and a compositor without a seat"
grep -qx "gallery: the Wayland compositor wayland-e2e offers no seat (no keyboard or pointer)" "$work/err.txt" ||
  e2e_fail "--backend wayland: $(cat "$work/err.txt")"
# With an X display the windows go there.
DISPLAY=$xdisplay "$gallery" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "no window on the X display after a compositor without a seat: $(cat "$work/err.txt")"
grep -q "offers no seat.*X display $xdisplay instead" "$work/err.txt" || e2e_fail "the fallback to X11 is not said: $(cat "$work/err.txt")"
kill -TERM "$E2E_APP_PID"
ended 0 "SIGTERM on the X display"
echo "wayland_window: ok"
