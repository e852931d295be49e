#!/usr/bin/env bash
# The KWin harness itself (tests/harness/kwin.sh and kwin_tool), without a program under test:
#  - at output scale 1.25 the workspace's screenshot has the device resolution, 1600 x 1000;
#  - kwin_tool's refusals: an unknown key (exit 2), a caption no window has (exit 3), each
#    said in one line;
#  - kwin_stop leaves no process and no folder behind;
#  - a KWin that ends at once is said in one line with its own words, and leaves nothing.
#
#   kwin_harness.sh BUILD-DIR
source "$(dirname "$0")/../harness/display.sh"
source "$(dirname "$0")/../harness/kwin.sh"
e2e_begin "${1:-}" tests/harness/kwin_tool kwin_wayland identify

# gone PID... : none of the processes is there any more.
gone() {
  local pid
  for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 1; done
  return 0
}

kwin_start 1.25
kwin_tool shot "$work/shot.png" || e2e_fail "no screenshot"
size=$(identify -format '%wx%h' "$work/shot.png")
[ "$size" = 1600x1000 ] || e2e_fail "the screenshot at 1.25 is $size, expected 1600x1000"

code=0
kwin_tool key ctrl+nosuchkey 2>"$work/err.txt" || code=$?
[ "$code" = 2 ] && [ "$(cat "$work/err.txt")" = 'kwin_tool: no key is named "nosuchkey"'\
' (see the comment at the top of kwin_tool.cpp)' ] ||
  e2e_fail "an unknown key: exit $code, $(cat "$work/err.txt")"
code=0
kwin_tool close "No such window" 2>"$work/err.txt" || code=$?
[ "$code" = 3 ] &&
  [ "$(cat "$work/err.txt")" = 'kwin_tool: no window "No such window" on the compositor' ] ||
  e2e_fail "closing a window that is not there: exit $code, $(cat "$work/err.txt")"

pids=("$KWIN_PID" "$KWIN_BUS_PID" "$KWIN_SEAT_PID")
dir=$KWIN_DIR
kwin_stop
gone "${pids[@]}" || e2e_fail "kwin_stop left a process: $(ps -o pid,cmd -p "${pids[*]// /,}")"
[ ! -e "$dir" ] || e2e_fail "kwin_stop left $dir"
echo "kwin harness: 1600x1000 at 1.25, refusals said, stopped cleanly"

# A kwin_wayland that ends at once, in place of the real one.
mkdir "$work/bin"
printf '#!/bin/sh\necho "kwin_wayland: cannot open the virtual output" >&2\nexit 1\n' \
  >"$work/bin/kwin_wayland"
chmod +x "$work/bin/kwin_wayland"
folders() { find /tmp -maxdepth 1 -name "kwin.*" | sort | tr "\n" " "; }
buses() { pgrep -c -f "^dbus-daemon --session --nofork --nopidfile --print-address=3$" || true; }
before="$(buses) $(folders)"
code=0
(PATH="$work/bin:$PATH" kwin_start 1) 2>"$work/err.txt" || code=$?
[ "$code" = 1 ] && [ "$(wc -l <"$work/err.txt")" = 1 ] &&
  grep -q "^FAIL: KWin ended before its socket wayland-kwin came up: kwin_wayland: cannot open" \
    "$work/err.txt" || e2e_fail "a KWin that ends at once: exit $code, $(cat "$work/err.txt")"
after="$(buses) $(folders)"
[ "$after" = "$before" ] ||
  e2e_fail "a KWin that ended at once left its bus or folder: before $before, after $after"
echo "kwin harness: $(cat "$work/err.txt")"
echo "kwin_harness: ok"
