#!/usr/bin/env bash
# A seeded random input storm on the real window under Xvfb (with the window manager
# E2E_WM names, openbox by default): pointer moves inside and outside the window, clicks,
# held and released buttons, wheel turns and keys, in bursts, with every box that comes up
# answered as it comes (Return, Escape, a click, or the keys that move between buttons).
# At the end the window must still answer a click on "Color", and standard error must hold
# no sanitizer report and no X error; closing the window must end the program with code 0.
#
#   bash tests/chaos/storm.sh BUILD-DIR        # CHAOS_SECONDS=60, a new seed each run
#   CHAOS_SEED=1234 CHAOS_SECONDS=600 bash tests/chaos/storm.sh build-asan
#
# The seed is printed first: the same seed gives the same sequence of actions (the program's
# timing, and so what each action meets, still varies from run to run).
here=$(cd "$(dirname "$0")" && pwd)
E2E_WM=${E2E_WM:-openbox}
source "$here/../harness/display.sh"
e2e_begin "${1:-}" tests/harness/wm_tool
seconds=${CHAOS_SECONDS:-60}
seed=${CHAOS_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "chaos storm: seed $seed, $seconds s, window manager $E2E_WM, $(basename "$build")"
RANDOM=$seed
e2e_start_x

# Leaks are reported at exit; the X and font libraries keep caches of their own for the
# life of the process, which LeakSanitizer cannot tell from leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
"$gallery" >out.txt 2>err.txt &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear: $(cat err.txt)"
e2e_expect_pixel "$win" 780 10 255,0,0 "the gallery is drawn"
rss() { awk '/^VmRSS:/{print $2}' "/proc/$E2E_APP_PID/status" 2>/dev/null || echo "?"; }
rss_start=$(rss)

keys=(Return Escape Tab Left Right Up Down space a z 1 shift+Tab ctrl+a BackSpace F1 Home)
actions=0
bursts=0
boxes=0
# A point in the window's client area, as arguments of xdotool: button actions stay on the
# window, since on the root window or a frame openbox reads them as its own commands
# (menus, another desktop, shading, moving the window), which would leave the gallery out
# of reach rather than test it.
# Sets `pt` (not a subshell: bash seeds RANDOM afresh in each, and the seed must decide all).
inside() { pt=(mousemove --window "$win" $((RANDOM % 800)) $((RANDOM % 600))); }

# One burst: up to 24 actions in one xdotool call, most of them on and around the controls.
burst() {
  local args=() n=$((RANDOM % 24 + 1)) i x y
  for ((i = 0; i < n; i++)); do
    case $((RANDOM % 10)) in
      0 | 1 | 2)
        if ((RANDOM % 3)); then
          inside
          args+=("${pt[@]}")
        else
          # Anywhere on the screen, in and out of the window (screen pixels).
          args+=(mousemove $((RANDOM % 1024)) $((RANDOM % 768)))
        fi
        ;;
      3 | 4)
        # The controls: Color button, the two active captions, the picture buttons.
        case $((RANDOM % 4)) in
          0) x=$((200 + RANDOM % 100)) y=$((360 + RANDOM % 40)) ;;
          1) x=$((340 + RANDOM % 120)) y=$((320 + RANDOM % 40)) ;;
          2) x=$((340 + RANDOM % 40)) y=$((150 + RANDOM % 120)) ;;
          *) x=$((200 + RANDOM % 480)) y=$((450 + RANDOM % 100)) ;;
        esac
        args+=(mousemove --window "$win" "$x" "$y" click 1)
        ;;
      5) inside && args+=("${pt[@]}" mousedown 1) ;;
      6) inside && args+=("${pt[@]}" mouseup 1) ;;
      7) inside && args+=("${pt[@]}" click $((RANDOM % 2 ? 4 : 5))) ;;
      8) args+=(key "${keys[RANDOM % ${#keys[@]}]}") ;;
      *) inside && args+=("${pt[@]}" click 3) ;;
    esac
    actions=$((actions + 1))
  done
  xdotool "${args[@]}" 2>/dev/null || true
  bursts=$((bursts + 1))
}

# Answers every box that is up: Return, Escape, a click on it, or Tab then Return.
answer_boxes() {
  local b
  for b in $(xdotool search --name '^gallery$' 2>/dev/null || true); do
    case $((RANDOM % 4)) in
      0) xdotool key --window "$b" Return 2>/dev/null || true ;;
      1) xdotool key --window "$b" Escape 2>/dev/null || true ;;
      2) xdotool mousemove --window "$b" $((RANDOM % 200)) $((RANDOM % 120)) click 1 2>/dev/null || true ;;
      *) xdotool key --window "$b" Tab Return 2>/dev/null || true ;;
    esac
    boxes=$((boxes + 1))
  done
}

alive() {
  kill -0 "$E2E_APP_PID" 2>/dev/null || {
    wait "$E2E_APP_PID" && code=0 || code=$?
    E2E_APP_PID=""
    e2e_fail "seed $seed: the program ended during the storm (exit code $code): $(tail -n 20 err.txt)"
  }
}

end=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end" ]; do
  burst
  answer_boxes
  alive
done
inside
xdotool "${pt[@]}" mouseup 1 2>/dev/null || true
rss_end=$(rss)

# Let every box close: keep answering with Return until none is left.
for _ in $(seq 1 50); do
  [ -z "$(xdotool search --name '^gallery$' 2>/dev/null || true)" ] && break
  for b in $(xdotool search --name '^gallery$' 2>/dev/null || true); do
    xdotool key --window "$b" Return 2>/dev/null || true
  done
  sleep 0.2
done
alive

# The window still answers a click: one click on "Color" takes the background one step.
# Each step is one of eight colours; the one before the click is read from the window.
e2e_focus "$win"
before=$(e2e_pixel "$win" 780 10)
xdotool mousemove --window "$win" 250 380 click 1
changed=""
for _ in $(seq 1 50); do
  now=$(e2e_pixel "$win" 780 10)
  [ -n "$now" ] && [ "$now" != "$before" ] && { changed=$now; break; }
  sleep 0.1
done
[ -n "$changed" ] || e2e_fail "seed $seed: after the storm a click on Color left the background at $before"
echo "after the storm a click on Color turned the background from $before to $changed"

e2e_close "$win"
e2e_exit_within "$E2E_APP_PID" 20000 || e2e_fail "seed $seed: the program did not end after a close"
E2E_APP_PID=""
if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|Undefined|Leak)" err.txt; then
  e2e_fail "seed $seed: a sanitizer report: $(head -n 40 err.txt)"
fi
grep -q "^X error" err.txt && e2e_fail "seed $seed: an X error: $(grep -m 3 '^X error' err.txt)"
[ "$E2E_EXIT" = 0 ] || e2e_fail "seed $seed: exit code $E2E_EXIT: $(tail -n 20 err.txt)"
shown=$(grep -c "^box: " out.txt || true)
echo "chaos storm ($E2E_WM, seed $seed): $actions actions in $bursts bursts over $seconds s, $shown boxes shown and answered, no sanitizer report, no X error, exit code 0; resident memory $rss_start kB at the start, $rss_end kB at the end"
