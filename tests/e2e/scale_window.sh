#!/usr/bin/env bash
# The gallery on a desktop of double density under Xvfb: with "Xft.dpi: 192" in the X
# resources (loaded by xrdb) and no --scale, the window is 1600 x 1200 pixels, shows the
# gallery at twice the size, and a click at the doubled position of "Color" reaches the
# button. Also: --scale 2 --shot writes a picture of 1600 x 1200, and --scale 1 overrides
# the desktop.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool xrdb identify

png_size() { identify -format '%wx%h' "$1" 2>/dev/null; }
"$gallery" --scale 2 --shot s2.png >/dev/null || e2e_fail "--scale 2 --shot failed"
[ "$(png_size s2.png)" = "1600x1200" ] || e2e_fail "the shot at scale 2 is $(png_size s2.png)"
for wrong in 5 0.5 1,5 1.5x "" -2; do
  "$gallery" --scale "$wrong" --shot wrong.png 2>err.txt && e2e_fail "--scale '$wrong' was accepted"
  [ "$?" = 2 ] || e2e_fail "--scale '$wrong' did not end with exit code 2"
  grep -q "the scale must be a number from 1 to 4\|needs a value" err.txt ||
    e2e_fail "no word on the scale '$wrong': $(cat err.txt)"
done

e2e_start_x 2048x1536x24
echo "Xft.dpi: 192" | xrdb -nocpp -merge
xrdb -query | grep -q "^Xft.dpi:[[:space:]]*192" || e2e_fail "xrdb did not take Xft.dpi"

"$gallery" >"$work/out.txt" 2>&1 &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear"
geometry=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "1600x1200" ] || e2e_fail "window size is $geometry, expected 1600x1200"
echo "window $win, $geometry"

# Logical (780, 10) is the drawing area's background: buffer pixels (1560, 20) and (1561, 21).
e2e_expect_pixel "$win" 1560 20 255,0,0 "the drawing area starts red"
e2e_expect_pixel "$win" 1561 21 255,0,0 "the drawing area starts red"
# "Color" lies at logical (200..300, 200..240) from the bottom: (250, 380) from the top, doubled.
xdotool mousemove --window "$win" 500 760
sleep 0.2
xdotool click 1
e2e_expect_pixel "$win" 1560 20 0,255,0 "a click at the doubled position of Color turns it green"
# The button's left bevel column, logical x = 200, is two screen columns wide.
left=$(e2e_pixel "$win" 400 760)
[ "$(e2e_pixel "$win" 401 760)" = "$left" ] || e2e_fail "the bevel column is not two pixels wide"
[ "$left" != "0,255,0" ] || e2e_fail "no bevel at the button's left edge"

"$E2E_WM_TOOL" close "$win"
e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "the close request did not end the process"
E2E_APP_PID=""
[ "$E2E_EXIT" = "0" ] || e2e_fail "exit code $E2E_EXIT after a close request"

# --scale 1 wins over the desktop's setting.
"$gallery" --scale 1 >/dev/null 2>&1 &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear with --scale 1"
geometry=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "800x600" ] || e2e_fail "with --scale 1 the window is $geometry"
"$E2E_WM_TOOL" close "$win"
e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "the close request did not end the process"
E2E_APP_PID=""
echo "scale_window: ok"
