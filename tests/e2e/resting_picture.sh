#!/usr/bin/env bash
# Hover looks leave nothing behind: after the pointer has been over an active control and
# has come to rest on empty space, the window shows exactly the picture it showed at start
# (0 pixels differ). Headless through scripts, and in a real window under Xvfb with
# xdotool. Covered: hover and leave of each active control, jumps between neighbouring
# buttons, presses cancelled by leaving (also in one motion: a flick), and a stretch where the window system refuses
# the mouse capture (a button switched off by its sibling shows its normal look once the
# queue has drained).
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool compare convert

# Centres and left columns of the active controls, in client pixels.
#   Active Text 404,335 (left 350)   Active Text 90 362,181 (left 350)
#   Color 250,380 (left 200)          From Name 300,500 (left 200)   From Resource 575,500 (left 475)
rest="move 780 10"
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

cat >run.txt <<SCRIPT
$rest
shot start.png
move 404 335
$rest
shot active.png
move 362 181
$rest
shot active90.png
move 250 380
$rest
shot color.png
move 300 500
move 575 500
move 300 500
$rest
shot jumps.png
move 404 335
down
move 600 300
$rest
up
shot cancelled.png
move 400 335
down
move 700 300
up
$rest
shot flick.png
capture refuse
move 300 500
move 575 500
shot switched-off.png
move 475 500
$rest
shot refused.png
close
SCRIPT
"$gallery" --script run.txt >out.txt 2>err.txt || e2e_fail "script run failed: $(cat err.txt)"
for f in active active90 color jumps cancelled flick refused; do
  n=$(differ start.png "$f.png")
  [ "$n" = 0 ] || e2e_fail "headless: after '$f' $n pixels differ from the start"
done
# "From Name" (x 200..399, y 450..549) switched off by "From Resource" and repainted.
convert start.png -crop 200x100+200+450 +repage name-start.png
convert switched-off.png -crop 200x100+200+450 +repage name-off.png
n=$(differ name-start.png name-off.png)
[ "$n" = 0 ] || e2e_fail "headless: the switched-off button differs from its normal look in $n pixels"
echo "resting_picture: headless ok"

# The same in a real window.
e2e_start_x
"$gallery" >out-x.txt 2>&1 &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear"
e2e_expect_pixel "$win" 780 10 255,0,0 "the drawing area starts red"
to() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.2; }
shot() { sleep 0.3; import -window "$win" "$1"; }
to 780 10
shot x-start.png
for spot in "404 335" "362 181" "250 380" "300 500" "575 500"; do
  to $spot
  to 780 10
  shot x-after.png
  n=$(differ x-start.png x-after.png)
  [ "$n" = 0 ] || e2e_fail "real window: after hovering at $spot, $n pixels differ from the start"
done
to 300 500; to 575 500; to 300 500; to 780 10
shot x-after.png
n=$(differ x-start.png x-after.png)
[ "$n" = 0 ] || e2e_fail "real window: after jumps between neighbours, $n pixels differ from the start"
# A flick: "Active Text" pressed, left in one motion, released outside.
to 400 335
xdotool mousedown 1
sleep 0.2
xdotool mousemove --window "$win" 700 300 mouseup 1
sleep 0.2
to 780 10
shot x-after.png
n=$(differ x-start.png x-after.png)
[ "$n" = 0 ] || e2e_fail "real window: after a flick off Active Text, $n pixels differ from the start"
"$E2E_WM_TOOL" close "$win"
e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "the close request did not end the process"
E2E_APP_PID=""
echo "resting_picture: ok"
