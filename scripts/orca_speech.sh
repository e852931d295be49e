#!/usr/bin/env bash
# What Orca, the desktop's screen reader, speaks while a user tabs through the gallery:
# Xvfb, a private D-Bus session, the AT-SPI registry, the gallery and Orca with its debug
# output; xdotool gives the focus to the window, presses Tab three times (to "Color"), Space,
# Shift+Tab twice (back to "Active Text") and Enter, which opens a box, answers the box with
# Enter and tabs on twice. After each key the script waits for what Orca says to it (up to
# ORCA_WAIT_SECONDS, 20), then prints Orca's speech lines; exit code 1 when an utterance
# did not come.
#   bash scripts/orca_speech.sh BUILD-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/harness/display.sh"
e2e_begin "${1:-}" orca
e2e_start_x
e2e_start_atspi
export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
wait_s=${ORCA_WAIT_SECONDS:-20}
"$gallery" >"$work/out.txt" 2>&1 &
E2E_APP_PID=$!
win=$(e2e_wait_window "A Test In Normal Qv") || e2e_fail "the window did not appear"
e2e_until 5 eval 'xwininfo -id "$win" 2>/dev/null | grep -q IsViewable' || true

# Orca's debug file, line-buffered (tests/harness/python/sitecustomize.py), shows each
# utterance as it is made. Orca alone on this private bus: no --replace, which would kill
# every other Orca of this user on the machine.
export ORCA_DEBUG_FILE=$work/orca.debug PYTHONPATH=$E2E_TOP/tests/harness/python
orca --debug-file="$ORCA_DEBUG_FILE" >"$work/orca.txt" 2>&1 &
ORCA_PID=$!
e2e_on_exit e2e_kill "$ORCA_PID"
started() { grep -q "Startup complete" "$ORCA_DEBUG_FILE" 2>/dev/null; }
e2e_until 60 started || e2e_fail "Orca did not start within 60 s: $(tail -n 5 "$work/orca.txt")"

spoken() { grep -c "SPEECH OUTPUT" "$ORCA_DEBUG_FILE" || true; }
# said_since N TEXT: Orca's speech after its first N lines holds TEXT.
said_since() { grep "SPEECH OUTPUT" "$ORCA_DEBUG_FILE" | tail -n +$(($1 + 1)) | grep -qF "'$2"; }
status=0
# press KEY TEXT...: presses KEY and waits until Orca has said each TEXT since.
press() {
  local key=$1 before t
  shift
  before=$(spoken)
  xdotool key "$key"
  for t in "$@"; do
    e2e_until "$wait_s" said_since "$before" "$t" ||
      { echo "orca_speech: after $key Orca did not say '$t' within $wait_s s" >&2; status=1; }
  done
}

e2e_focus "$win"
press Tab "Active Text push button."
press Tab "Active Text 90 push button."
press Tab "Color push button."
press space
press shift+Tab "Active Text 90 push button."
press shift+Tab "Active Text push button."
press Return "alert gallery." "Selected." "OK push button."
if [ -n "${ORCA_STACK:-}" ]; then
  gdb -p "$E2E_APP_PID" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^#|^Thread" | head -60
fi
box=$(e2e_wait_window gallery) || e2e_fail "Enter on Active Text opened no box"
e2e_focus "$box"
xdotool key Return
gone() { ! xdotool search --name "^gallery\$" >/dev/null 2>&1; }
e2e_until 10 gone || e2e_fail "Enter did not close the box"
e2e_focus "$win"
press Tab "Active Text 90 push button."
press Tab "Color push button."

kill -INT "$ORCA_PID" 2>/dev/null || true
e2e_until 5 eval '! kill -0 "$ORCA_PID" 2>/dev/null' || true
grep -E "SPEECH OUTPUT|speech.speak|^SPEAK" "$ORCA_DEBUG_FILE" | sed -e 's/^ *//' | uniq
exit $status
