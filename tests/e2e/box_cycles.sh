#!/usr/bin/env bash
# Twenty runs of the gallery with real input: open the "Active Text" box, answer it with
# Return, close the window as a user does (Alt+F4 under openbox). Every run ends with exit
# code 0 and not one line on standard error: an X protocol error, which the program
# reports there, fails the test. Set E2E_CYCLES for more runs.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool
e2e_start_x

cycles=${E2E_CYCLES:-20}
for i in $(seq 1 "$cycles"); do
  "$gallery" >out.txt 2>err.txt &
  E2E_APP_PID=$!
  win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "run $i: no window"
  e2e_expect_pixel "$win" 780 10 255,0,0 "run $i: the gallery is drawn"
  xdotool mousemove --window "$win" 360 340
  sleep 0.1
  xdotool click 1
  box=$(e2e_wait_window "gallery") || e2e_fail "run $i: no box"
  e2e_expect_pixel "$box" 2 2 240,240,240 "run $i: the box is drawn"
  xdotool key Return
  for _ in $(seq 1 50); do grep -q "^box: " out.txt && break; sleep 0.1; done
  grep -qx "box: gallery | Selected | OK -> 1" out.txt || e2e_fail "run $i: the box was not answered: $(cat out.txt)"
  e2e_close "$win"
  e2e_exit_within "$E2E_APP_PID" 5000 || e2e_fail "run $i: the program did not end"
  E2E_APP_PID=""
  [ "$E2E_EXIT" = 0 ] || e2e_fail "run $i: exit code $E2E_EXIT: $(cat err.txt)"
  [ ! -s err.txt ] || e2e_fail "run $i: standard error: $(cat err.txt)"
done
echo "box_cycles ($E2E_WM): $cycles runs, exit code 0, nothing on standard error"
