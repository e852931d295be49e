# Helpers of the package tests: sourced, never run.

fail() { echo "FAIL: $*" >&2; exit 1; }

# package_begin USAGE BUILD-DIR: sets `build` (BUILD-DIR made absolute; "usage: USAGE" when
# it is missing) and `work`, a fresh folder removed at exit.
package_begin() {
  build=$(cd "${2:?usage: $1}" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# pixel FILE X Y: "r,g,b" of one pixel of a PNG file (X, Y from the top-left corner)
pixel() {
  convert "$1" -crop 1x1+"$2"+"$3" -depth 8 txt:- | sed -n '2p' |
    sed -E 's/^[^(]*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1,\2,\3/' |
    awk -F, '{printf "%d,%d,%d\n", $1, $2, $3}'
}

# build_example PREFIX OUT-DIR: examples/ configured and built against the package
# installed (or extracted) in PREFIX, with no C++ standard set by the example itself.
build_example() {
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  cmake -S "$top/examples" -B "$2" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_BUILD_TYPE=Release \
    >"$2.configure.log" 2>&1 ||
    { cat "$2.configure.log" >&2; fail "configuring the example with find_package(QvControls) in $1"; }
  cmake --build "$2" >"$2.build.log" 2>&1 ||
    { cat "$2.build.log" >&2; fail "building the example against $1"; }
}

# check_example_shot PROGRAM WORK-DIR: runs the example headless with --shot and checks
# what a user would see: the dialog's size, its teal background, the magenta button and
# the caption "Click me".
check_example_shot() {
  local program=$1 shot
  shot="$2/$(basename "$program")-$RANDOM.png"
  (cd "$2" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" --shot "$shot") ||
    fail "$program --shot ended with exit code $?"
  [ "$(identify -format '%wx%h' "$shot")" = 320x200 ] || fail "$shot is not 320 x 200"
  # The background: teal. The button (140 x 44 at 20, 20 from the lower-left corner):
  # magenta shaded by its gradient. The caption "Click me" at (20, 120): more than one
  # colour there.
  [ "$(pixel "$shot" 300 10)" = 0,128,128 ] || fail "background is $(pixel "$shot" 300 10), not teal"
  local r g b colours
  IFS=, read -r r g b <<<"$(pixel "$shot" 40 165)"
  [ "$r" -gt $((g + 80)) ] && [ "$b" -gt $((g + 80)) ] || fail "button body is $r,$g,$b, not magenta"
  colours=$(convert "$shot" -crop 110x30+15+50 -format %k info:)
  [ "$colours" -gt 2 ] || fail "no caption where the ActiveText stands ($colours colours)"
}
