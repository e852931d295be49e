#!/usr/bin/env bash
# The installed example as a screen reader meets it: BUILD-DIR installed into a temporary
# prefix, examples/ built against it, run on a private Xvfb with a D-Bus session and the
# AT-SPI registry; example_atspi.py finds its frame and its controls with their names and
# roles, and closes it through the "Close" control's click. The program then ends with
# exit code 0 and says nothing.
#   example_atspi.sh BUILD-DIR
set -euo pipefail
build=$(cd "${1:?usage: example_atspi.sh BUILD-DIR}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/harness/display.sh"
source "$top/tests/package/lib.sh"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is not installed (scripts/setup.sh)"
work=$(mktemp -d)
e2e_on_exit rm -rf "$work"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
build_example "$work/prefix" "$work/example"

e2e_start_x
e2e_start_atspi "$work/launcher.txt"
export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
"$work/example/hello_dialog" >"$work/out.txt" 2>"$work/err.txt" &
E2E_APP_PID=$!
e2e_wait_window "Hello, controls" >/dev/null || fail "the window did not appear: $(cat "$work/err.txt")"
/usr/bin/python3 "$top/tests/package/example_atspi.py" || fail "AT-SPI: $(cat "$work/err.txt")"
e2e_wait_exit "$E2E_APP_PID" 10 || fail "the click on 'Close' did not end the program"
E2E_APP_PID=""
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT: $(cat "$work/err.txt")"
[ ! -s "$work/err.txt" ] || fail "the example wrote to standard error: $(cat "$work/err.txt")"
echo "example under AT-SPI: its controls found by name and role, closed from a control"
