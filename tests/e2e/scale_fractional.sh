#!/usr/bin/env bash
# The gallery at the fractional scales desktops set through Xft.dpi, under Xvfb: at 120, 144
# and 168 (1.25, 1.5, 1.75) the window is 800 x 600 times the scale, rounded, and shows the
# headless picture at that scale pixel for pixel; a click at the place of "Color" reaches
# it, and the picture after it is the headless one after the same click. Xft.dpi changed
# while the program runs (as desktops do when the user changes the setting): the window
# takes the new size and is drawn afresh, the colour it had kept. The zoom keys: Ctrl+Plus,
# Ctrl+= and the keypad's plus step every window up through 1.25, 1.5, 1.75, 2 ... 4, the
# picture the headless one at each step; Ctrl+Minus steps down; Ctrl+0 returns to the
# desktop's scale; at 4 the window is no larger than the screen.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool xrdb compare

# Scales in 120ths, as the program keeps them; a logical coordinate's device pixel edge.
steps_of_dpi() { echo $(($1 * 120 / 96)); }
edge() { echo $((($1 * $2 + 60) / 120)); }  # edge LOGICAL STEPS
geometry() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }
has_geometry() { [ "$(geometry "$1")" = "$2" ]; }
expect_geometry() {  # WINDOW STEPS: the window is 800 x 600 at that scale
  local want
  want="$(edge 800 "$2")x$(edge 600 "$2")"
  e2e_until 5 has_geometry "$1" "$want" || e2e_fail "the window is $(geometry "$1"), not $want"
}
# Shrunk to the screen, and no further: the window with the frame a window manager put
# around it takes the whole screen (3200 x 2400 at 4 would not fit).
fills_screen() { [ "$("$E2E_WM_TOOL" frame "$1" 2>/dev/null)" = "0 0 2048 1536" ]; }
# same_as_headless WINDOW STEPS NAME [SCRIPT-LINE...]: the window shows what the headless
# program shows at that scale after the script's lines (a shot when the queue is idle).
same_as_headless() {
  local win=$1 steps=$2 name=$3 scale n
  shift 3
  scale=$(awk -v n="$steps" 'BEGIN{printf "%.4f", n / 120}')
  printf '%s\n' "$@" "shot $name-headless.png" >"$name.txt"
  "$gallery" --scale "$scale" --script "$name.txt" >/dev/null ||
    e2e_fail "$name: the headless run failed"
  for _ in $(seq 1 30); do
    import -window "$win" "$name-x11.png" 2>/dev/null || true
    n=$({ compare -metric AE "$name-x11.png" "$name-headless.png" null: 2>&1 || true; } |
      cut -d' ' -f1)
    [ "$n" = 0 ] && return 0
    sleep 0.2
  done
  e2e_fail "$name: the window differs from the headless picture at $scale in $n pixels"
}
start_gallery() {
  "$gallery" >"$work/out.txt" 2>&1 &
  E2E_APP_PID=$!
  win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear"
}
close_gallery() {
  "$E2E_WM_TOOL" close "$win"
  e2e_wait_exit "$E2E_APP_PID" 10 || e2e_fail "the close request did not end the process"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = "0" ] || e2e_fail "exit code $E2E_EXIT after a close request"
}

e2e_start_x 2048x1536x24
away() { xdotool mousemove 2040 8; }  # the pointer on the screen, off the window

for dpi in 120 144 168; do
  steps=$(steps_of_dpi $dpi)
  echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
  away
  start_gallery
  expect_geometry "$win" "$steps"
  same_as_headless "$win" "$steps" "dpi$dpi"
  # "Color" spans logical (200..300, 360..400) from the top-left corner; the empty spot
  # (780, 10) ends the hover look.
  xdotool mousemove --window "$win" "$(edge 250 "$steps")" "$(edge 380 "$steps")" click 1
  xdotool mousemove --window "$win" "$(edge 780 "$steps")" "$(edge 10 "$steps")"
  same_as_headless "$win" "$steps" "dpi$dpi-click" "click 250 380" "move 780 10"
  echo "Xft.dpi $dpi: $(geometry "$win"), the headless picture, a click on Color"
  close_gallery
done

# Xft.dpi changes while the program runs: 120, then 168, then 144.
echo "Xft.dpi: 120" | xrdb -nocpp -merge
away
start_gallery
expect_geometry "$win" 150
xdotool mousemove --window "$win" "$(edge 250 150)" "$(edge 380 150)" click 1
away
for dpi in 168 144; do
  echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
  steps=$(steps_of_dpi $dpi)
  expect_geometry "$win" "$steps"
  same_as_headless "$win" "$steps" "changed$dpi" "click 250 380" "move 780 10"
  echo "Xft.dpi changed to $dpi while running: $(geometry "$win"), drawn afresh"
done

# The zoom keys, from the desktop's 1.5 (Xft.dpi 144).
e2e_focus "$win"
zoom() {  # KEYS STEPS
  xdotool key "$1"
  expect_geometry "$win" "$2"
  same_as_headless "$win" "$2" "zoom$2" "click 250 380" "move 780 10"
  echo "$1: $(geometry "$win")"
}
zoom ctrl+plus 210
zoom ctrl+equal 240
zoom ctrl+KP_Add 300
zoom ctrl+minus 240
zoom ctrl+0 180
zoom ctrl+minus 150
for _ in 1 2 3 4 5 6 7; do xdotool key ctrl+plus; done
e2e_until 5 fills_screen "$win" ||
  e2e_fail "at 4 the window is $(geometry "$win"), its frame $("$E2E_WM_TOOL" frame "$win"):" \
    "not the screen's 2048x1536"
echo "at 4: $(geometry "$win"), its frame $("$E2E_WM_TOOL" frame "$win")"
xdotool key ctrl+0
expect_geometry "$win" 180
close_gallery
if grep -qv '^box:' "$work/out.txt"; then e2e_fail "the program said: $(cat "$work/out.txt")"; fi
echo "scale_fractional: ok"
