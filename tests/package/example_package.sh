#!/usr/bin/env bash
# Installs the build BUILD-DIR into a temporary prefix, builds examples/ against it twice
# (CMake's find_package with no C++ standard of its own, and pkg-config with no -std flag
# of its own), runs both headless and checks their picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/package/lib.sh"
package_begin "example_package.sh BUILD-DIR" "${1:-}"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
# Internal headers stay out of the installed package; the one header to start from is in.
for h in platform/gui/window_node.h platform/runtime/internal.h platform/backend/x11.h \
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
grep -qx 'Exec=gallery --user-folder' "$entry" || fail "the entry does not start it in the user's folder"

# Started as the entry starts it: in the sample's folder, which users cannot write, it moves
# to a folder of the user's own made with a copy of the sample, so that "From Name" shows the
# picture and the error log can be written; a picture of the user's own is kept; a folder
# that cannot be made is said, and the program works where it started.
desktop_start() {  # HOME, then gallery's options; output in $work/start.log
  (cd "$path" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$1" \
    "$work/prefix/bin/gallery" --user-folder "${@:2}") >"$work/start.log" 2>&1
}
picture_on_from_name() {  # "From Name": 200 x 100 at {200, 50}, its picture in rows 450-550
  [ "$(convert "$1" -crop 180x80+210+460 -format %k info:)" -gt 100 ]
}
folder=$work/home/.local/share/quorvex-gallery
desktop_start "$work/home" --shot "$work/user.png" || fail "the desktop start: $(cat "$work/start.log")"
cmp -s "$folder/Files.bmp" "$path/Files.bmp" || fail "no copy of the sample in $folder"
picture_on_from_name "$work/user.png" || fail "no picture on \"From Name\" after a desktop start"
printf 'answer 2\nanswer 6\n' >"$work/run.txt"
desktop_start "$work/home" --headless --inject-fault ShadowButton:Paint/GRABOX \
  --script "$work/run.txt" && fail "the injected fault did not end the program"
grep -q '^Called from ShadowButton:Paint' "$folder/QVXERROR.LOG" ||
  fail "no error log in the user's folder: $(cat "$work/start.log")"
cp "$work/user.png" "$folder/Files.bmp"
desktop_start "$work/home" --shot "$work/own.png" || fail "a start with a picture of the user's own"
cmp -s "$work/user.png" "$folder/Files.bmp" || fail "the user's own picture was replaced"
touch "$work/not-a-folder"
desktop_start "$work/not-a-folder" --shot "$work/here.png" ||
  fail "a start without a user folder: $(cat "$work/start.log")"
grep -q "^gallery: cannot work in $work/not-a-folder/.local/share/quorvex-gallery: .*; working in $path instead$" \
  "$work/start.log" || fail "the folder that cannot be made was not said: $(cat "$work/start.log")"
picture_on_from_name "$work/here.png" || fail "no picture where it started"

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
