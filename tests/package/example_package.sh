#!/usr/bin/env bash
# Installs the build BUILD-DIR into a temporary prefix, builds examples/ against it twice
# (CMake's find_package with no C++ standard of its own, and pkg-config with no -std flag
# of its own), runs both headless and checks their picture.
set -euo pipefail
build=$(cd "${1:?usage: example_package.sh BUILD-DIR}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/package/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
# Internal headers stay out of the installed package; the one header to start from is in.
for h in platform/gui/detail.h platform/runtime/internal.h platform/backend/x11.h \
         platform/draw/text_context.h platform/draw/shape_cache.h platform/a11y/tree.h; do
  [ ! -e "$work/prefix/include/qvcontrols/$h" ] || fail "internal header $h is installed"
done
[ -f "$work/prefix/include/qvcontrols/qvcontrols.h" ] || fail "qvcontrols.h is not installed"

# The program as a desktop application under this prefix: its entry starts it in the
# folder of the installed sample, wherever the prefix lies.
[ -x "$work/prefix/bin/gallery" ] || fail "no bin/gallery installed"
entry=$(ls "$work"/prefix/share/applications/*.desktop) || fail "no desktop entry installed"
path=$(sed -n 's/^Path=//p' "$entry")
[ "$path" = "$work/prefix/share/quorvex-gallery" ] || fail "the entry's Path is $path"
[ -f "$path/Files.bmp" ] || fail "no Files.bmp in the entry's Path"
desktop-file-validate "$entry" || fail "the installed desktop entry is not valid"

build_example "$work/prefix" "$work/example"

pc=$(dirname "$(find "$work/prefix" -name qvcontrols.pc | head -n1)")
[ -f "$pc/qvcontrols.pc" ] || fail "no qvcontrols.pc installed"
flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs qvcontrols) || fail "pkg-config qvcontrols"
# shellcheck disable=SC2086
c++ -O1 "$top/examples/hello_dialog.cpp" -o "$work/hello_pc" $flags ||
  fail "building the example with pkg-config"

for program in "$work/example/hello_dialog" "$work/hello_pc"; do
  check_example_shot "$program" "$work"
done
# A bad argument is refused in one line.
if "$work/example/hello_dialog" --bogus 2>"$work/err.txt"; then fail "a bad argument was accepted"; fi
grep -q usage "$work/err.txt" || fail "no usage line for a bad argument"
echo "example package: find_package and pkg-config builds drew the dialog"
