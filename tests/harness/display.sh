# The project's X harness, sourced by the end-to-end scripts, the chaos storm, the Orca
# script and the benchmarks: a private Xvfb display (bare, or with a window manager when
# E2E_WM=openbox), weston inside it, a private D-Bus session with the AT-SPI registry,
# pixel reads of screenshots, waiting with a limit, and one stack of cleanups run at exit.
#
#   source "$(dirname "$0")/../harness/display.sh"
#   e2e_begin "${1:-}" xdotool tests/gui/gui_desktop_probe   # build, gallery, work folder
#   e2e_start_x                                             # DISPLAY, killed at exit
#   e2e_on_exit rm -f /tmp/my-file                          # anything else to undo
set -euo pipefail

E2E_WM=${E2E_WM:-none}
E2E_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- cleanups ------------------------------------------------------------------------------
# e2e_on_exit COMMAND...: runs COMMAND when this shell exits, after the program under test
# (E2E_APP_PID) has been ended; the latest registered runs first. A subshell runs only what
# it registered itself, so that ( e2e_start_x ... ) ends its own X server and nothing of
# its parent's. One EXIT trap for everything: scripts never set their own.
E2E_EXIT_CMDS=()
E2E_EXIT_OWNERS=()
e2e_on_exit() {
  E2E_EXIT_CMDS+=("$(printf '%q ' "$@")")
  E2E_EXIT_OWNERS+=("$BASHPID")
  trap e2e_run_exit EXIT
}

e2e_run_exit() {
  local i
  if [ -n "${E2E_APP_PID:-}" ]; then
    kill "$E2E_APP_PID" 2>/dev/null || true
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
  fi
  for ((i = ${#E2E_EXIT_CMDS[@]} - 1; i >= 0; i--)); do
    [ "${E2E_EXIT_OWNERS[i]}" = "$BASHPID" ] || continue
    eval "${E2E_EXIT_CMDS[i]}" >/dev/null 2>&1 || true
  done
  return 0
}
trap e2e_run_exit EXIT

# e2e_kill PID: ends a helper process (quietly; gone already is fine).
e2e_kill() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# ---- the start every script shares -------------------------------------------------------
# e2e_begin BUILD-DIR [NEED...]: sets `build` (absolute), `gallery`, E2E_WM_TOOL and `work`,
# a fresh folder holding the sample Files.bmp that becomes the current folder and is removed
# at exit. Each NEED is a command on PATH or, with a slash, a program of the build; one that
# is missing fails the test (scripts/setup.sh installs the commands).
e2e_begin() {
  [ -n "${1:-}" ] || e2e_fail "usage: $(basename "$0") BUILD-DIR"
  build=$(cd "$1" && pwd) || e2e_fail "no build folder $1"
  shift
  gallery=$build/shell/gallery
  E2E_WM_TOOL=$build/tests/harness/wm_tool
  e2e_need shell/gallery "$@"
  work=$(mktemp -d)
  e2e_on_exit rm -rf "$work"
  cp "$build/resources/Files.bmp" "$work/"
  cd "$work"
}

# e2e_need NEED...: as for e2e_begin.
e2e_need() {
  local n
  for n in "$@"; do
    case "$n" in
      */*) [ -x "$build/$n" ] || e2e_fail "$build/$n is not built" ;;
      *) command -v "$n" >/dev/null || e2e_fail "$n is not installed (scripts/setup.sh installs it)" ;;
    esac
  done
}

# ---- the X server --------------------------------------------------------------------------
# e2e_start_x [WxHxD]: a private Xvfb (1024x768x24 unless given) on a display number the
# server picks itself among the free ones (-displayfd), so that scripts running at the same
# time never meet on one display; sets DISPLAY and E2E_XVFB_PID and starts the window
# manager E2E_WM names. -noreset keeps the server (and the pointer) as it is between
# clients. Ended at exit, also when started in a subshell.
e2e_start_x() {
  local screen=${1:-1024x768x24} numbers
  e2e_need Xvfb xdpyinfo xdotool import
  numbers=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$numbers" >/dev/null 2>&1 &
  E2E_XVFB_PID=$!
  e2e_on_exit e2e_stop_x
  e2e_on_exit rm -f "$numbers"
  for _ in $(seq 1 100); do
    if grep -q '^[0-9]' "$numbers"; then
      export DISPLAY=:$(head -n 1 "$numbers")
      xdpyinfo >/dev/null 2>&1 && { e2e_start_wm; return 0; }
    fi
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || e2e_fail "Xvfb ended at once (screen $screen)"
    sleep 0.1
  done
  e2e_fail "Xvfb did not start within 10 s"
}

# e2e_stop_x: ends the window manager and the X server (a lost display, on purpose).
e2e_stop_x() {
  [ -z "${E2E_WM_PID:-}" ] || e2e_kill "$E2E_WM_PID"
  [ -z "${E2E_XVFB_PID:-}" ] || e2e_kill "$E2E_XVFB_PID"
  E2E_WM_PID=""
  E2E_XVFB_PID=""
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
  e2e_on_exit rm -f "$E2E_WM_LOG"
  openbox --sm-disable >"$E2E_WM_LOG" 2>&1 &
  E2E_WM_PID=$!
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  e2e_fail "openbox did not start: $(cat "$E2E_WM_LOG")"
}

# ---- weston --------------------------------------------------------------------------------
# e2e_stop_weston: ends the weston that e2e_start_weston started (a lost compositor).
e2e_stop_weston() {
  [ -n "${E2E_WESTON_PID:-}" ] || return 0
  kill "$E2E_WESTON_PID" 2>/dev/null || true
  wait "$E2E_WESTON_PID" 2>/dev/null || true
  E2E_WESTON_PID=""
}

# e2e_start_weston SCALE [BACKEND [WIDTH HEIGHT]]: weston in the X server as one X window
# through its X11 backend (its seat takes xdotool's input there, and a screenshot of its
# window shows its output), or with BACKEND headless-backend.so in memory only, without a
# seat. Sets WAYLAND_DISPLAY, XDG_RUNTIME_DIR (a private one, mode 0700), E2E_WESTON_PID
# and, with the X11 backend, E2E_WESTON_WIN. The output is 1280 x 1024 logical pixels (or
# WIDTH x HEIGHT), SCALE x as many device pixels; no panel, a plain background of 0x203040,
# no animations. Fails with weston's own words when it does not start. A weston started
# before is ended first; the last one is ended at exit.
e2e_start_weston() {
  local scale=$1 backend=${2:-x11-backend.so} width=${3:-1280} height=${4:-1024} socket dir
  e2e_need weston
  e2e_stop_weston
  dir=$(mktemp -d)
  chmod 700 "$dir"
  e2e_on_exit rm -rf "$dir"
  [ -n "${E2E_WESTON_STOP_SET:-}" ] || { e2e_on_exit e2e_stop_weston; E2E_WESTON_STOP_SET=1; }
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

# ---- accessibility ---------------------------------------------------------------------
# e2e_start_atspi [LOG]: a private D-Bus session and the accessibility bus beside it (the
# launcher starts the AT-SPI registry on it and names it on the X root window). Sets
# E2E_BUS_ADDRESS (not exported: the caller decides who sees the bus); both end at exit.
e2e_start_atspi() {
  local bus
  [ -x /usr/libexec/at-spi-bus-launcher ] ||
    e2e_fail "at-spi2-core is not installed (scripts/setup.sh installs it)"
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) ||
    e2e_fail "no D-Bus session"
  E2E_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
  E2E_BUS_PID=$(echo "$bus" | sed -n 2p)
  e2e_on_exit e2e_kill "$E2E_BUS_PID"
  DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS /usr/libexec/at-spi-bus-launcher \
    --launch-immediately >"${1:-/dev/null}" 2>&1 &
  E2E_ATSPI_PID=$!
  e2e_on_exit e2e_kill "$E2E_ATSPI_PID"
  for _ in $(seq 1 50); do
    xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: && return 0
    sleep 0.1
  done
  e2e_fail "the AT-SPI bus launcher did not name its bus on the root window within 5 s"
}

# ---- windows, input and pixels -----------------------------------------------------------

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

# e2e_press_new NAME KEYS...: waits for a window of that exact name other than the one it
# pressed keys in last (a box that follows another of the same name), gives it the focus
# and presses KEYS (if any). Sets E2E_PRESSED to the window (set it to "" to start afresh).
# Returns 1 when no such window appears within 10 s.
e2e_press_new() {
  local name=$1 box=""
  shift
  for _ in $(seq 1 100); do
    box=$(xdotool search --name "^$name\$" 2>/dev/null | grep -vx "${E2E_PRESSED:-none}" |
      head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || return 1
  E2E_PRESSED=$box
  e2e_focus_window "$box"
  [ $# = 0 ] || xdotool key "$@"
}

# e2e_pixel WINDOW X Y: the pixel's colour as "r,g,b" (0-255); empty when the window cannot
# be read (not mapped yet, or gone), which callers compare and report, never a silent exit.
# import waits for a click to choose a window when the one named is gone: limited to 10 s.
e2e_pixel() {
  { timeout 10 import -window "$1" -depth 8 -crop 1x1+"$2"+"$3" txt:- 2>/dev/null || true; } |
    sed -n '2p' | sed -E 's/^[^(]*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1,\2,\3/' |
    awk -F, '{printf "%d,%d,%d\n", $1, $2, $3}'
}

# e2e_expect_colour R,G,B WHAT COMMAND...: waits up to 5 s for COMMAND, a pixel reader, to
# print the colour; fails with "WHAT is <last colour>, expected R,G,B".
e2e_expect_colour() {
  local want=$1 what=$2 got=""
  shift 2
  for _ in $(seq 1 50); do
    got=$("$@")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  e2e_fail "$what is $got, expected $want"
}

# e2e_expect_pixel WINDOW X Y R,G,B WHAT: waits up to 5 s for the pixel to take the colour.
e2e_expect_pixel() { e2e_expect_colour "$4" "$5: pixel ($2, $3)" e2e_pixel "$1" "$2" "$3"; }

# e2e_logged_frame LOG EVENT TITLE: the time (nanoseconds since the epoch) of the first frame
# EVENT ("handed-over" or "shown") of the window TITLE in a frame log the program wrote
# (QV_FRAME_LOG: "TIME EVENT TITLE" a line); nothing when there is none.
e2e_logged_frame() {
  awk -v e="$2" -v t="$3" '$2 == e && substr($0, length($1 FS $2 FS) + 1) == t {print $1; exit}' \
    "$1" 2>/dev/null || true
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

# e2e_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds;
# returns 1 when it has not within SECONDS. A wait on a condition, never a fixed sleep.
e2e_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
