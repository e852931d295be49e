#!/usr/bin/env bash
# Installs the build BUILD-DIR into a temporary prefix, builds examples/ against it twice
# (CMake's find_package, and pkg-config), runs both headless and checks their picture.
set -euo pipefail
build=$(cd "${1:?usage: example_package.sh BUILD-DIR}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
# Internal headers stay out of the installed package.
for h in platform/gui/detail.h platform/runtime/internal.h platform/backend/x11.h \
         platform/draw/text_context.h platform/draw/shape_cache.h; do
  [ ! -e "$work/prefix/include/qvcontrols/$h" ] || fail "internal header $h is installed"
done

cmake -S "$top/examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring the example with find_package(QvControls)"; }
cmake --build "$work/example" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "building the example"; }

pc=$(dirname "$(find "$work/prefix" -name qvcontrols.pc | head -n1)")
[ -f "$pc/qvcontrols.pc" ] || fail "no qvcontrols.pc installed"
flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs qvcontrols) || fail "pkg-config qvcontrols"
# shellcheck disable=SC2086
c++ -std=c++20 -O1 "$top/examples/hello_dialog.cpp" -o "$work/hello_pc" $flags ||
  fail "building the example with pkg-config"

# pixel FILE X Y: "r,g,b" of one pixel of a PNG file
pixel() {
  convert "$1" -crop 1x1+"$2"+"$3" -depth 8 txt:- | sed -n '2p' |
    sed -E 's/^[^(]*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1,\2,\3/' |
    awk -F, '{printf "%d,%d,%d\n", $1, $2, $3}'
}
for program in "$work/example/hello_dialog" "$work/hello_pc"; do
  shot="$work/$(basename "$program").png"
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" --shot "$shot") ||
    fail "$program --shot ended with exit code $?"
  [ "$(identify -format '%wx%h' "$shot")" = 320x200 ] || fail "$shot is not 320 x 200"
  # The background: teal. The button (140 x 44 at 20, 20 from the lower-left corner): magenta
  # shaded by its gradient. The caption "Click me" at (20, 120): more than one colour there.
  [ "$(pixel "$shot" 300 10)" = 0,128,128 ] || fail "background is $(pixel "$shot" 300 10), not teal"
  IFS=, read -r r g b <<<"$(pixel "$shot" 40 165)"
  [ "$r" -gt $((g + 80)) ] && [ "$b" -gt $((g + 80)) ] || fail "button body is $r,$g,$b, not magenta"
  colours=$(convert "$shot" -crop 110x30+15+50 -format %k info:)
  [ "$colours" -gt 2 ] || fail "no caption where the ActiveText stands ($colours colours)"
done
# A bad argument is refused in one line.
if "$work/example/hello_dialog" --bogus 2>"$work/err.txt"; then fail "a bad argument was accepted"; fi
grep -q usage "$work/err.txt" || fail "no usage line for a bad argument"
echo "example package: find_package and pkg-config builds drew the dialog"
