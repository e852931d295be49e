#!/usr/bin/env bash
# The gallery natively under KWin (Wayland), headless on a virtual output at SCALE (see
# tests/harness/kwin.sh), with input through the compositor's fake-input protocol and
# screenshots at device resolution (kwin_tool):
#  - the window is round(800 x SCALE) x round(600 x SCALE) device pixels and equals the
#    headless picture at that scale pixel for pixel, under KWin's own title bar (Breeze);
#  - a click on "Color" turns the background green; Tab x3 then Space does the same;
#  - a click on "Active Text" opens "Selected" in front of its owner (KWin stacks it above
#    and gives it the focus, and its pixels cover the owner's), a click on the owner
#    meanwhile does nothing, and Enter answers it;
#  - the compositor's close request ends the gallery (exit 0) and the desktop probe with its
#    exit procedures; SIGTERM ends the gallery with exit code 0;
#  - with DISPLAY also set, the window is on KWin, not on the X server;
#  - the compositor killed under the program: one line, the exit procedures, exit code 1.
# At a fractional SCALE, Ctrl+Plus grows the window to the next step of the zoom.
#
#   kwin_window.sh BUILD-DIR SCALE
source "$(dirname "$0")/../harness/display.sh"
source "$(dirname "$0")/../harness/kwin.sh"
scale=${2:?usage: kwin_window.sh BUILD-DIR SCALE}
e2e_begin "${1:-}" tests/gui/gui_desktop_probe tests/harness/kwin_tool kwin_wayland convert \
  compare
probe=$build/tests/gui/gui_desktop_probe
fail() { e2e_fail "scale $scale: $*"; }

# An X server beside the compositor, for the check that the window does not go there.
e2e_start_x 1024x768x24
xdisplay=$DISPLAY
unset DISPLAY
kwin_start "$scale"

# Device pixels of a logical length: round(L x SCALE).
dev() { awk -v l="$1" -v s="$scale" 'BEGIN { printf "%d\n", l * s + 0.5 }'; }
# The logical coordinate of a device one: D / SCALE.
logical() { awk -v d="$1" -v s="$scale" 'BEGIN { printf "%.4f\n", d / s }'; }
ww=$(dev 800)
wh=$(dev 600)

# No X display, no session bus: Wayland alone.
wayland_only() {
  exec env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS --default-signal=INT "$@"
}
start_gallery() {
  # The pointer off where the window opens: earlier clicks leave it over "Color" (whose
  # hover look would then differ from the headless picture).
  kwin_tool move 1 1 || fail "kwin_tool could not move the pointer"
  wayland_only "$gallery" --backend wayland >"$work/out.txt" 2>"$work/err.txt" &
  E2E_APP_PID=$!
}

shot() { kwin_tool shot "$1" || fail "no screenshot from KWin"; }
# shot_pixel FILE X Y: "r,g,b" of a device pixel of a screenshot.
shot_pixel() {
  convert "$1" -crop 1x1+"$2"+"$3" -depth 8 txt:- 2>/dev/null | sed -n 2p |
    sed -E 's/^[^(]*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1,\2,\3/'
}
# The gallery's client area in the workspace: the bounding box of its background colour
# ("r,g,b", red unless given) once it is the window's size (ww x wh); sets aw ah ax ay in
# device pixels. With "cut", a window whose lower part lies below the screen's edge (a
# compositor keeps a window where it is when it grows) counts with what is on the screen.
find_area() {
  local colour=${1:-255,0,0} cut=${2:-} box="" bw bh
  for _ in $(seq 1 100); do
    shot "$work/find.png"
    box=$(convert "$work/find.png" -fill black +opaque "rgb($colour)" -format '%@' info: \
      2>/dev/null | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')
    case "$box" in "$ww $wh "*) read -r aw ah ax ay <<<"$box" && return 0 ;; esac
    if [ -n "$cut" ] && [ -n "$box" ]; then
      read -r bw bh _ _ <<<"$box"
      local height
      height=$(identify -format '%h' "$work/find.png")
      if [ "$bw" = "$ww" ] && [ "$bh" -lt "$wh" ]; then
        read -r aw ah ax ay <<<"$box"
        [ $((ay + ah)) -ge $((height - 1)) ] && return 0
      fi
    fi
    sleep 0.1
  done
  fail "no window of ${ww}x$wh with the background $colour (last seen: ${box:-none})"
}
# area_pixel LX LY: the colour at logical (LX, LY) from the client area's top-left corner.
area_pixel() {
  shot "$work/pixel.png"
  shot_pixel "$work/pixel.png" $((ax + $(dev "$1"))) $((ay + $(dev "$2")))
}
expect_area_pixel() { # LX LY R,G,B WHAT
  e2e_expect_colour "$3" "scale $scale: $4: pixel ($1, $2)" area_pixel "$1" "$2"
}
# click_area LX LY: a click at logical (LX, LY) from the client area's top-left corner.
click_area() {
  kwin_tool click "$(logical $((ax + $(dev "$1"))))" "$(logical $((ay + $(dev "$2"))))" ||
    fail "kwin_tool could not click"
}
# The compositor's line for a window of that caption: "X Y W H ACTIVE TRANSIENT PID CAPTION".
kwin_window() {
  kwin_tool windows | awk -v c="$1" '{ l = $0; $1 = $2 = $3 = $4 = $5 = $6 = $7 = ""
                                       sub(/^ +/, ""); if ($0 == c) print l }'
}
wait_kwin_window() { # CAPTION WHAT
  for _ in $(seq 1 100); do
    [ -n "$(kwin_window "$1")" ] && return 0
    sleep 0.1
  done
  fail "$2: KWin has no window \"$1\": $(kwin_tool windows)"
}
ended() { # CODE WHAT
  e2e_wait_exit "$E2E_APP_PID" 10 || fail "$2: still running after 10 s"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = "$1" ] ||
    fail "$2: exit code $E2E_EXIT, expected $1 ($(cat "$work/err.txt"))"
}
# same_as_headless SCALE WHAT: the client area equals the headless picture at SCALE, waited
# for until the window has settled.
same_as_headless() {
  local s=$1 diff=""
  "$gallery" --headless --scale "$s" --shot "$work/headless-$s.png" >/dev/null ||
    fail "no headless picture at $s"
  for _ in $(seq 1 30); do
    shot "$work/window.png"
    convert "$work/window.png" -crop "$aw"x"$ah"+"$ax"+"$ay" +repage "$work/area.png"
    # Where the window reaches past the screen, the part on it.
    convert "$work/headless-$s.png" -crop "$aw"x"$ah"+0+0 +repage "$work/expected.png"
    diff=$(compare -metric AE "$work/area.png" "$work/expected.png" null: 2>&1 || true)
    [ "$diff" = 0 ] && return 0
    sleep 0.2
  done
  fail "$2: the window differs from the headless picture at $s in $diff pixels"
}

# ---- drawn, clicked, a box ------------------------------------------------------------------
start_gallery
wait_kwin_window "A Test In Normal Qv" "the gallery"
find_area
echo "scale $scale: client area ${aw}x$ah at ($ax, $ay)"
frame=$(kwin_window "A Test In Normal Qv")
read -r fx fy fw fh _ <<<"$frame"
# The frame KWin keeps for the window holds the area, and KWin's title bar above it: KWin
# offers decorations of its own (xdg-decoration), and the program takes them.
awk -v s="$scale" -v fx="$fx" -v fy="$fy" -v fw="$fw" -v fh="$fh" -v ax="$ax" -v ay="$ay" \
  -v aw="$aw" -v ah="$ah" 'BEGIN { exit !(ax >= fx * s - 1 && ay >= fy * s - 1 &&
    ax + aw <= (fx + fw) * s + 1 && ay + ah <= (fy + fh) * s + 1) }' ||
  fail "the red area ${aw}x$ah+$ax+$ay is not in KWin's frame $fx $fy $fw $fh"
awk -v s="$scale" -v fy="$fy" -v ay="$ay" 'BEGIN { exit !(ay - fy * s >= 10 * s) }' ||
  fail "no title bar of KWin's above the window: frame $fx $fy $fw $fh, area at ($ax, $ay)"
same_as_headless "$scale" "as drawn"

# "Color" at logical (200..300, 200..240) from the bottom: (250, 380) from the top.
click_area 250 380
expect_area_pixel 780 10 0,255,0 "a click on Color turns the background green"

# "Active Text" opens "Selected": a window of its own, which KWin stacks above its owner
# and gives the focus, and whose pixels cover part of the owner.
box_answers() { grep -c "^box: gallery | Selected | OK -> 1$" "$work/out.txt" || true; }
open_box() {
  click_area 360 340
  wait_kwin_window gallery "a click on Active Text"
  kwin_tool windows >"$work/windows.txt"
  owner_line=$(grep -n " A Test In Normal Qv$" "$work/windows.txt" | cut -d: -f1)
  box_line=$(grep -n " gallery$" "$work/windows.txt" | cut -d: -f1)
  read -r bx by bw bh bactive btransient _ <<<"$(sed -n "${box_line}p" "$work/windows.txt")"
  [ -n "$box_line" ] && [ -n "$owner_line" ] && [ "$box_line" -gt "$owner_line" ] &&
    [ "$bactive" = active ] && [ "$btransient" = transient ] ||
    fail "the box is not a focused child above its owner: $(tr '\n' ';' <"$work/windows.txt")"
  answers=$(box_answers)
  sleep 0.3
  [ "$(box_answers)" = "$answers" ] || fail "the box was answered at once"
  # The box's frame shows its grey (240, 240, 240) for the most part, not the owner's green.
  shot "$work/box.png"
  grey=$(convert "$work/box.png" -crop "$(dev "$bw")x$(dev "$bh")+$(dev "$bx")+$(dev "$by")" \
    +repage -fill black +opaque 'rgb(240,240,240)' -fill white -opaque 'rgb(240,240,240)' \
    -format '%[fx:round(mean*100)]' info:)
  [ "$grey" -ge 50 ] || fail "the box's frame is ${grey}% its grey: the box is not in front"
}
answer_box() { # WHAT
  kwin_tool key Return
  for _ in $(seq 1 50); do [ "$(box_answers)" -gt "$answers" ] && break; sleep 0.1; done
  [ "$(box_answers)" -gt "$answers" ] ||
    fail "$1: Enter did not answer the box (windows: $(kwin_tool windows | tr '\n' ';'))"
  for _ in $(seq 1 50); do [ -z "$(kwin_window gallery)" ] && break; sleep 0.1; done
  [ -z "$(kwin_window gallery)" ] || fail "$1: the box stayed after Enter"
  kill -0 "$E2E_APP_PID" 2>/dev/null || fail "$1: the program ended with the box"
}
open_box
answer_box "the box"
# The owner takes no click while the box is open ("Color" lies outside the box), and the
# keyboard stays the box's: as on X11, where the program hands the focus back to the box.
open_box
click_area 250 380
sleep 0.5
[ "$(area_pixel 780 10)" = 0,255,0 ] || fail "a click reached the window behind the box"
answer_box "after a click on its owner"

kill -TERM "$E2E_APP_PID"
ended 0 "SIGTERM"
[ -s "$work/err.txt" ] && fail "the gallery said on standard error: $(cat "$work/err.txt")"
echo "scale $scale: equal to the headless picture, clicked, box answered, SIGTERM ends it"

# ---- the keyboard, the close request -------------------------------------------------------
start_gallery
wait_kwin_window "A Test In Normal Qv" "the gallery again"
find_area
if awk -v s="$scale" 'BEGIN { exit !(s != int(s)) }'; then
  # Ctrl+Plus: the next step of the zoom, the window grown and drawn afresh at that scale;
  # Ctrl+0: the desktop's scale again.
  next=$(awk -v s="$scale" 'BEGIN { n = split("1 1.25 1.5 1.75 2 2.5 3 4", step, " ")
    for (i = 1; i <= n; ++i) if (step[i] > s + 0.001) { print step[i]; exit } }')
  kwin_tool key ctrl+plus
  ww=$(awk -v n="$next" 'BEGIN { printf "%d\n", 800 * n + 0.5 }')
  wh=$(awk -v n="$next" 'BEGIN { printf "%d\n", 600 * n + 0.5 }')
  # KWin keeps the window where it was: grown, its lower part may reach past the screen.
  find_area 255,0,0 cut
  read -r _ _ fw fh _ <<<"$(kwin_window "A Test In Normal Qv")"
  awk -v s="$scale" -v fw="$fw" -v fh="$fh" -v ww="$ww" -v wh="$wh" \
    'BEGIN { exit !(fw * s >= ww - 1 && fw * s <= ww + 1 && fh * s >= wh) }' ||
    fail "Ctrl+Plus: KWin's frame is ${fw}x$fh, for a client area of ${ww}x$wh"
  same_as_headless "$next" "Ctrl+Plus"
  echo "scale $scale: Ctrl+Plus grows the window to ${ww}x$wh ($ah rows on the screen), drawn at $next"
  kwin_tool key ctrl+0
  ww=$(dev 800)
  wh=$(dev 600)
  find_area
fi
kwin_tool key Tab Tab Tab space
expect_area_pixel 780 10 0,255,0 "Tab x3 then Space turns the background green"
kwin_tool close "A Test In Normal Qv" || fail "no close request"
ended 0 "the close request"
[ -s "$work/err.txt" ] && fail "the gallery said on standard error: $(cat "$work/err.txt")"

# The probe's exit procedure says when it ran.
wayland_only "$probe" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
wait_kwin_window "Desktop probe" "the desktop probe"
kwin_tool close "Desktop probe"
ended 0 "the close request to the probe"
grep -qx "exit procedures ran" "$work/out.txt" ||
  fail "the close request skipped the exit procedures"
echo "scale $scale: Tab x3 Space clicks, the close request ends it with its exit procedures"

# ---- DISPLAY set too: the compositor is taken -----------------------------------------------
kwin_tool move 1 1 || fail "kwin_tool could not move the pointer"
env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$xdisplay" "$gallery" >"$work/out.txt" \
  2>"$work/err.txt" &
E2E_APP_PID=$!
wait_kwin_window "A Test In Normal Qv" "with DISPLAY set"
[ -z "$(DISPLAY=$xdisplay xdotool search --name "^A Test In Normal Qv\$" 2>/dev/null)" ] ||
  fail "with DISPLAY set, a window went to the X server"
find_area
same_as_headless "$scale" "with DISPLAY set"
kill -TERM "$E2E_APP_PID"
ended 0 "SIGTERM with DISPLAY set"
echo "scale $scale: with DISPLAY set, the window is on KWin"

# ---- the compositor killed under the program ------------------------------------------------
wayland_only "$probe" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
wait_kwin_window "Desktop probe" "the desktop probe"
kwin_kill
ended 1 "the compositor killed"
grep -qx "exit procedures ran" "$work/out.txt" ||
  fail "a killed compositor skipped the exit procedures"
[ "$(wc -l <"$work/err.txt")" = 1 ] ||
  fail "a killed compositor is not said in one line: $(cat "$work/err.txt")"
grep -q "^Lost the connection to the Wayland compositor wayland-kwin" "$work/err.txt" ||
  fail "a killed compositor is not said: $(cat "$work/err.txt")"
echo "scale $scale: killed compositor: $(cat "$work/err.txt")"
kwin_stop
echo "kwin_window $scale: ok"
