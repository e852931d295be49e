#!/usr/bin/env bash
# Error reports that name the routine and the line that failed, in the real program. The
# gallery's test hook (--inject-fault) raises one runtime error inside a real control:
#   1. in a ShadowButton's Paint (its body box, GRABOX), when the window first paints;
#   2. in the lbUp of the Color button, where it runs its Activate callback, after a click.
# Each runs headless (the answers scripted) and on SDL under Xvfb, bare or with a window
# manager (real clicks and key presses): Escape (Cancel) on the error box, Return (Yes) on "Exit
# with LOG file", Return on the box that names the log. Checked: the dialog's first "Called
# from" line names the control's method with the line of the failing call (found in the
# source), the last names Main, exit code 1, and the log's "Called from" lines equal the
# dialog's, line by line.
# 3. A full disk (a 64 KB tmpfs, filled; as root only): the log cannot be written. The user
#    reads why in the system's words with the report, no empty log is left behind; in a
#    GUI run in the box, in text mode on the standard error output.
source "$(dirname "$0")/../harness/display.sh"
e2e_begin "${1:-}"
top=$E2E_TOP

# The line of the source file that holds the text (exactly one).
source_line() {
  local n
  n=$(grep -nF -- "$2" "$top/$1" | cut -d: -f1)
  [ "$(echo "$n" | wc -w)" = 1 ] || e2e_fail "\"$2\" is not on exactly one line of $1"
  echo "$n"
}
paint_line=$(source_line controls/ShadowButton.cpp "GRABOX(ps, Point{1, 2}, Point{s.w - 2, s.h - 2}, kGraOutlineFill, nRadius")
lbup_line=$(source_line controls/ActiveText.cpp "callback.call(args);")
main_line=$(source_line shell/Main.cpp "target->handleEvent(nEvent, mp1, mp2);")

# check_run NAME WORK EXPECTED-FIRST: the printed dialog against the source and the log.
check_run() {
  local name=$1 work=$2 first=$3 dialog
  dialog=$(grep -m1 "^box: Quorvex Error Message | Error TEST/1" "$work/out.txt") ||
    { cat "$work/out.txt"; e2e_fail "$name: no error dialog"; }
  # The text of "box: TITLE | TEXT | BUTTONS -> RESULT", its lines apart.
  echo "$dialog" | sed -e 's/^box: [^|]*| //' -e 's/ | [^|]*$//' | sed -e 's/\\n/\n/g' >"$work/dialog.txt"
  grep "^Called from " "$work/dialog.txt" >"$work/dialog-stack.txt"
  [ "$(head -n 1 "$work/dialog-stack.txt")" = "$first" ] ||
    e2e_fail "$name: the dialog's first level is \"$(head -n 1 "$work/dialog-stack.txt")\", expected \"$first\""
  [ "$(tail -n 1 "$work/dialog-stack.txt")" = "Called from Main($main_line)" ] ||
    e2e_fail "$name: the dialog's last level is \"$(tail -n 1 "$work/dialog-stack.txt")\""
  grep -q "^box: Quorvex Error Message | Exit with LOG file | Yes,No -> 6$" "$work/out.txt" ||
    e2e_fail "$name: \"Exit with LOG file\" was not answered Yes"
  grep -q "^box: gallery | Error log was written to the file QVXERROR.LOG | OK -> 1$" "$work/out.txt" ||
    e2e_fail "$name: the user was not told of the log"
  [ "$E2E_EXIT" = 1 ] || e2e_fail "$name: exit code $E2E_EXIT, expected 1"
  [ -s "$work/QVXERROR.LOG" ] || e2e_fail "$name: no QVXERROR.LOG"
  grep "^Called from " "$work/QVXERROR.LOG" >"$work/log-stack.txt"
  diff "$work/dialog-stack.txt" "$work/log-stack.txt" >/dev/null ||
    e2e_fail "$name: the log's call stack differs from the dialog's: $(diff "$work/dialog-stack.txt" "$work/log-stack.txt")"
  echo "== $name: the dialog"
  cat "$work/dialog.txt"
  echo "== $name: QVXERROR.LOG"
  cat "$work/QVXERROR.LOG"
}

new_work() {
  work=$(mktemp -d)
  cp "$build/resources/Files.bmp" "$work/"
}

# ---- headless ---------------------------------------------------------------------------
headless_run() {  # NAME FAULT FIRST [SCRIPT LINES...]
  local name=$1 fault=$2 first=$3
  shift 3
  new_work
  printf '%s\n' "$@" "answer 2" "answer 6" >"$work/run.txt"
  (cd "$work" && exec "$gallery" --headless --inject-fault "$fault" --script "$work/run.txt") >"$work/out.txt" 2>&1 &
  E2E_APP_PID=$!
  e2e_wait_exit "$E2E_APP_PID" 30 || e2e_fail "$name: the program did not end"
  E2E_APP_PID=""
  check_run "$name" "$work" "$first"
  rm -rf "$work"
}
headless_run "headless, Paint" "ShadowButton:Paint/GRABOX" "Called from ShadowButton:Paint($paint_line)"
headless_run "headless, lbUp" "ActiveText:lbUp/call" "Called from ActiveText:lbUp($lbup_line)" "click 250 380"

# ---- SDL under Xvfb, real input ---------------------------------------------------------
# Bare, or under the window manager E2E_WM names (the test command runs both).
e2e_start_x

# press NAME KEY: a new box of that name answered with KEY.
press() {
  e2e_press_new "$1" "$2" || { cat "$work/out.txt"; e2e_fail "the box \"$1\" did not appear"; }
}

sdl_run() {  # NAME FAULT FIRST CLICK(0/1)
  local name=$1 fault=$2 first=$3 click=$4 win
  new_work
  (cd "$work" && exec "$gallery" --inject-fault "$fault") >"$work/out.txt" 2>&1 &
  E2E_APP_PID=$!
  win=$(e2e_wait_window "A Test In Normal Qv") || { cat "$work/out.txt"; e2e_fail "$name: no window"; }
  if [ "$click" = 1 ]; then
    e2e_expect_pixel "$win" 780 10 255,0,0 "$name: the drawing area starts red"
    xdotool mousemove --window "$win" 250 380
    sleep 0.2
    xdotool click 1
  fi
  E2E_PRESSED=""
  press "Quorvex Error Message" Escape  # Cancel
  press "Quorvex Error Message" Return  # Yes: exit with the log
  press "gallery" Return                # the box that names the log
  e2e_wait_exit "$E2E_APP_PID" 20 || { cat "$work/out.txt"; e2e_fail "$name: the program did not end"; }
  E2E_APP_PID=""
  grep -q "^box: Quorvex Error Message | Error TEST/1" "$work/out.txt" || { cat "$work/out.txt"; e2e_fail "$name: no dialog"; }
  check_run "$name" "$work" "$first"
  rm -rf "$work"
}
sdl_run "SDL, Paint" "ShadowButton:Paint/GRABOX" "Called from ShadowButton:Paint($paint_line)" 0
sdl_run "SDL, lbUp" "ActiveText:lbUp/call" "Called from ActiveText:lbUp($lbup_line)" 1

# ---- a full disk --------------------------------------------------------------------------
disk=$(mktemp -d)
e2e_on_exit rmdir "$disk"
e2e_on_exit umount "$disk"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  echo "SKIP: a full disk needs root to mount a tmpfs"
else
  cp "$build/resources/Files.bmp" "$disk/" 2>/dev/null || true
  dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null || true
  [ "$(df --output=avail "$disk" | tail -n 1 | tr -d ' ')" = 0 ] || e2e_fail "the tmpfs is not full"
  why="No space left on device"  # the C library's text for ENOSPC

  printf '%s\n' "answer 2" "answer 6" >/tmp/error_callstack_full.txt
  (cd "$disk" && exec "$gallery" --headless --inject-fault "ShadowButton:Paint/GRABOX" \
    --script /tmp/error_callstack_full.txt) >/tmp/error_callstack_full.out 2>&1 &
  E2E_APP_PID=$!
  e2e_wait_exit "$E2E_APP_PID" 30 || e2e_fail "full disk, GUI: the program did not end"
  E2E_APP_PID=""
  told=$(grep "^box: gallery | The error log could not be written" /tmp/error_callstack_full.out || true)
  [ -n "$told" ] || { cat /tmp/error_callstack_full.out; e2e_fail "full disk, GUI: the user was not told"; }
  echo "== full disk, GUI: the box"
  echo "$told" | tr '\r' '\n'
  echo "$told" | grep -q "The error log could not be written to the file QVXERROR.LOG: $why;;Error TEST/1;" ||
    e2e_fail "full disk, GUI: the box does not say why, with the report"
  echo "$told" | grep -q ";Called from ShadowButton:Paint($paint_line);Called from Main($main_line) | OK" ||
    e2e_fail "full disk, GUI: the box lacks the call stack"
  grep -q "errors keep occurring" /tmp/error_callstack_full.out && e2e_fail "full disk, GUI: the handler recursed"
  [ "$E2E_EXIT" = 1 ] || e2e_fail "full disk, GUI: exit code $E2E_EXIT"
  ls "$disk"/QVXERROR.* >/dev/null 2>&1 && e2e_fail "full disk, GUI: a log was left behind"

  child=$build/tests/errors/errors_child
  if [ -x "$child" ]; then
    code=0
    (cd "$disk" && exec "$child" unrecoverable) >/tmp/error_callstack_text.out 2>/tmp/error_callstack_text.err || code=$?
    # The message starts a line of its own: a line feed and a carriage return come first.
    sed -i 's/\r//' /tmp/error_callstack_text.err
    [ "$code" = 1 ] || e2e_fail "full disk, text mode: exit code $code"
    grep -q "^The error log could not be written to the file QVXERROR.LOG: $why$" /tmp/error_callstack_text.err ||
      { cat /tmp/error_callstack_text.err; e2e_fail "full disk, text mode: standard error does not say why"; }
    grep -q "^oError:description  : Invalid font compound name" /tmp/error_callstack_text.err &&
      grep -q "^Called from ChildMain([0-9]*)$" /tmp/error_callstack_text.err ||
      e2e_fail "full disk, text mode: the report is not on standard error"
    ls "$disk"/QVXERROR.* >/dev/null 2>&1 && e2e_fail "full disk, text mode: a log was left behind"
    echo "== full disk, text mode: standard error"
    cat /tmp/error_callstack_text.err
  fi
  rm -f /tmp/error_callstack_full.txt /tmp/error_callstack_full.out /tmp/error_callstack_text.out /tmp/error_callstack_text.err
fi
echo "PASS: error_callstack"
