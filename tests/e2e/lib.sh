# Shared helpers of the end-to-end scripts: a private Xvfb display (bare, or with a window
# manager when E2E_WM=openbox), pixel reads of screenshots, waiting with a limit.
set -euo pipefail

E2E_WM=${E2E_WM:-none}

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display number and sets DISPLAY; with E2E_WM=openbox openbox
# manages its windows. -noreset keeps the server (and the pointer) as it is between
# clients. An argument WxHxD sets the screen (1024x768x24).
e2e_start_x() {
  command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 0; }
  local n screen=${1:-1024x768x24}
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -noreset -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    export DISPLAY=:$n
    for _ in $(seq 1 50); do
      if xdpyinfo >/dev/null 2>&1; then
        trap e2e_cleanup EXIT
        e2e_start_wm
        return 0
      fi
      sleep 0.1
    done
    kill $E2E_XVFB_PID 2>/dev/null || true
  done
  e2e_fail "could not start Xvfb"
}

# Starts the window manager E2E_WM names and waits until it manages the screen.
e2e_start_wm() {
  case "$E2E_WM" in
    none) return 0 ;;
    openbox) ;;
    *) e2e_fail "unknown window manager E2E_WM=$E2E_WM" ;;
  esac
  command -v openbox >/dev/null || e2e_fail "openbox is not installed (scripts/setup.sh installs it)"
  E2E_WM_LOG=$(mktemp)
  openbox --sm-disable >"$E2E_WM_LOG" 2>&1 &
  E2E_WM_PID=$!
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  e2e_fail "openbox did not start: $(cat "$E2E_WM_LOG")"
}

e2e_cleanup() {
  [ -n "${E2E_APP_PID:-}" ] && kill "$E2E_APP_PID" 2>/dev/null || true
  [ -n "${E2E_WM_PID:-}" ] && kill "$E2E_WM_PID" 2>/dev/null || true
  [ -n "${E2E_XVFB_PID:-}" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true
}

# e2e_focus WINDOW: gives WINDOW the keyboard focus, through the window manager if one runs.
e2e_focus() {
  if [ "$E2E_WM" = none ]; then
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  else
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
  fi
}

# e2e_close WINDOW: the user closes the window: Alt+F4 through the window manager, or,
# without one, the close request a close button would send.
e2e_close() {
  if [ "$E2E_WM" = none ]; then
    "$E2E_WM_TOOL" close "$1"
  else
    e2e_focus "$1"
    xdotool key alt+F4
  fi
}

# e2e_exit_within PID MILLISECONDS: waits for the child process to end; sets E2E_EXIT to
# its exit code and E2E_MS to how long it took. Fails when it is still running then.
e2e_exit_within() {
  local pid=$1 limit=$2 start now
  start=$(date +%s%N)
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s%N)
    [ $(((now - start) / 1000000)) -gt "$limit" ] && return 1
    sleep 0.01
  done
  E2E_MS=$((($(date +%s%N) - start) / 1000000))
  E2E_EXIT=0
  wait "$pid" || E2E_EXIT=$?
  return 0
}

# e2e_wait_window NAME: prints the id of the first window with that exact name.
e2e_wait_window() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# e2e_pixel WINDOW X Y: the pixel's colour as "r,g,b" (0-255).
e2e_pixel() {
  import -window "$1" -depth 8 -crop 1x1+"$2"+"$3" txt:- 2>/dev/null |
    sed -n '2p' | sed -E 's/^[^(]*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1,\2,\3/' |
    awk -F, '{printf "%d,%d,%d\n", $1, $2, $3}'
}

# e2e_expect_pixel WINDOW X Y R,G,B WHAT: waits up to 5 s for the pixel to take the colour.
e2e_expect_pixel() {
  local got=""
  for _ in $(seq 1 50); do
    got=$(e2e_pixel "$1" "$2" "$3")
    [ "$got" = "$4" ] && return 0
    sleep 0.1
  done
  e2e_fail "$5: pixel ($2, $3) is $got, expected $4"
}

# e2e_wait_exit PID SECONDS: waits for the process (a child of this shell, so call it
# without a subshell); sets E2E_EXIT to its exit code. Fails when it does not end in time.
e2e_wait_exit() {
  local pid=$1 limit=$2
  for _ in $(seq 1 $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  E2E_EXIT=0
  wait "$pid" || E2E_EXIT=$?
  return 0
}
