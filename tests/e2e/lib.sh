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

# e2e_start_weston SCALE [BACKEND [WIDTH HEIGHT]]: weston in the X server as one X window through its X11
# backend (its seat takes xdotool's input there, and a screenshot of its window shows its
# output), or with BACKEND headless-backend.so in memory only, without a seat. Sets
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR (a private one, mode 0700), E2E_WESTON_PID and, with the
# X11 backend, E2E_WESTON_WIN. The output is 1280 x 1024 logical pixels (or WIDTH x HEIGHT), SCALE x as many
# device pixels; no panel, a plain background of 0x203040, no animations. Fails with
# weston's own words when it does not start.
e2e_stop_weston() {
  [ -n "${E2E_WESTON_PID:-}" ] || return 0
  kill "$E2E_WESTON_PID" 2>/dev/null || true
  wait "$E2E_WESTON_PID" 2>/dev/null || true
  E2E_WESTON_PID=""
}

e2e_start_weston() {
  local scale=$1 backend=${2:-x11-backend.so} width=${3:-1280} height=${4:-1024} socket dir
  command -v weston >/dev/null || e2e_fail "weston is not installed (scripts/setup.sh installs it)"
  e2e_stop_weston
  dir=$(mktemp -d)
  chmod 700 "$dir"
  E2E_WESTON_DIRS="${E2E_WESTON_DIRS:-} $dir"
  export XDG_RUNTIME_DIR=$dir
  socket=wayland-e2e
  cat >"$dir/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff203040
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
INI
  local size=(--width=$((width * scale)) --height=$((height * scale)))
  [ "$backend" = x11-backend.so ] && size=(--width="$width" --height="$height")
  weston --backend="$backend" --use-pixman "${size[@]}" --scale="$scale" --socket="$socket" \
    --config="$dir/weston.ini" --log="$dir/weston.log" >"$dir/weston.out" 2>&1 &
  E2E_WESTON_PID=$!
  for _ in $(seq 1 100); do
    if ! kill -0 "$E2E_WESTON_PID" 2>/dev/null; then
      e2e_fail "weston ($backend, scale $scale) ended at once: $(tail -n 5 "$dir/weston.log" "$dir/weston.out" 2>/dev/null)"
    fi
    if [ -S "$dir/$socket" ] && grep -q "launching '.*weston-desktop-shell'" "$dir/weston.log" 2>/dev/null; then
      export WAYLAND_DISPLAY=$socket
      E2E_WESTON_WIN=""
      [ "$backend" = x11-backend.so ] || return 0
      for _ in $(seq 1 100); do
        E2E_WESTON_WIN=$(xdotool search --class "^Weston Compositor\$" 2>/dev/null | tail -n 1 || true)
        [ -n "$E2E_WESTON_WIN" ] && return 0
        sleep 0.1
      done
      e2e_fail "weston's window did not appear: $(tail -n 5 "$dir/weston.log")"
    fi
    sleep 0.1
  done
  e2e_fail "weston did not start within 10 s: $(tail -n 5 "$dir/weston.log" "$dir/weston.out" 2>/dev/null)"
}

e2e_cleanup() {
  [ -n "${E2E_APP_PID:-}" ] && kill "$E2E_APP_PID" 2>/dev/null || true
  [ -n "${E2E_ATSPI_PID:-}" ] && kill "$E2E_ATSPI_PID" 2>/dev/null || true
  [ -n "${E2E_BUS_PID:-}" ] && kill "$E2E_BUS_PID" 2>/dev/null || true
  e2e_stop_weston
  local d
  for d in ${E2E_WESTON_DIRS:-}; do rm -rf "$d"; done
  [ -n "${E2E_WM_PID:-}" ] && kill "$E2E_WM_PID" 2>/dev/null || true
  [ -n "${E2E_XVFB_PID:-}" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true
}

# e2e_start_atspi [LOG]: a private D-Bus session and the accessibility bus beside it (the
# launcher starts the AT-SPI registry on it and names it on the X root window). Sets
# E2E_BUS_ADDRESS (not exported: the caller decides who sees the bus); e2e_cleanup ends both.
e2e_start_atspi() {
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) ||
    e2e_fail "no D-Bus session"
  E2E_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
  E2E_BUS_PID=$(echo "$bus" | sed -n 2p)
  DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS /usr/libexec/at-spi-bus-launcher \
    --launch-immediately >"${1:-/dev/null}" 2>&1 &
  E2E_ATSPI_PID=$!
  for _ in $(seq 1 50); do
    xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: && return 0
    sleep 0.1
  done
}

# e2e_focus WINDOW: gives WINDOW the keyboard focus, through the window manager if one runs.
e2e_focus() {
  if [ "$E2E_WM" = none ]; then
    e2e_focus_window "$1"
  else
    e2e_focus_with windowactivate "$1"
  fi
}

# e2e_focus_window WINDOW: the input focus straight to WINDOW (XSetInputFocus), also under
# a window manager.
e2e_focus_window() { e2e_focus_with windowfocus "$1"; }

# e2e_focus_with COMMAND WINDOW: xdotool's COMMAND once WINDOW is viewable; a window just
# found by its name may not be mapped yet, and focusing it then is an X error (BadMatch).
# Tried for a few seconds before the test fails.
e2e_focus_with() {
  local i
  for i in $(seq 1 50); do
    xwininfo -id "$2" 2>/dev/null | grep -q IsViewable && break
    sleep 0.1
  done
  for i in $(seq 1 20); do
    xdotool "$1" --sync "$2" 2>/dev/null && return 0
    xdotool "$1" "$2" 2>/dev/null && return 0
    sleep 0.2
  done
  e2e_fail "xdotool $1 could not give the window $2 the focus"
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
