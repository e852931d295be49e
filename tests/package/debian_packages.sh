#!/usr/bin/env bash
# The Debian packages as a user gets them: scripts/package.sh builds and checks both
# (lintian, desktop-file-validate, appstreamcli); the program package, extracted into a
# temporary root, answers --version and draws its window headless with the picture of its
# installed sample, and holds what its desktop entry names; examples/ builds against the
# extracted development package and draws its dialog.
#   debian_packages.sh BUILD-DIR [CMAKE-ARGS...]   (the package build is BUILD-DIR/package-build)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/package/lib.sh"
package_begin "debian_packages.sh BUILD-DIR [CMAKE-ARGS...]" "${1:-}"
shift

# Debian's flags less -g (dpkg-buildflags' own way to take one out): the packages' binaries
# are stripped, so they are the same, and the build takes a third less time.
DEB_CXXFLAGS_STRIP=-g PACKAGE_BUILD_DIR="$build/package-build" \
  bash "$top/scripts/package.sh" "$work/debs" "$@" \
  >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "scripts/package.sh"; }
program=$(ls "$work"/debs/quorvex-gallery_*.deb)
development=$(ls "$work"/debs/libqvcontrols-dev_*.deb)

# Depends computed from the binary: the libraries the program links.
depends=$(dpkg-deb -f "$program" Depends)
for lib in libc6 libsdl2-2.0-0 libcairo2 libpango-1.0-0 libwayland-client0 libatk1.0-0; do
  grep -q "$lib" <<<"$depends" || fail "the program's Depends lack $lib: $depends"
done

root=$work/root
dpkg-deb -x "$program" "$root"
gallery=$root/usr/bin/gallery
[ "$("$gallery" --version)" = "gallery 1.0.0" ] || fail "usr/bin/gallery --version: $("$gallery" --version)"

# What the desktop entry names is there: the program, the icon at each size and the
# working folder with the sample picture.
entry=$(ls "$root"/usr/share/applications/*.desktop)
key() { sed -n "s/^$1=//p" "$entry"; }
# The menu starts it in a folder of the user's own: the entry's Path is read-only for users.
[ "$(key Exec)" = "gallery --user-folder" ] || fail "Exec=$(key Exec)"
sample=$(key Path)
[ "$sample" = /usr/share/quorvex-gallery ] || fail "Path=$sample"
[ -f "$root$sample/Files.bmp" ] || fail "no Files.bmp in the entry's Path $sample"
for size in 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$(key Icon).png
  [ -f "$icon" ] || fail "no ${size}px icon $(key Icon).png"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "$icon is not $size px"
done
[ -f "$root/usr/share/man/man1/gallery.1.gz" ] || fail "no manual page gallery(1)"

# Started as the desktop entry starts it: in its Path, headless here. The "From Name"
# button shows the sample's picture (many colours), the background is red.
(cd "$root$sample" && env -u DISPLAY -u WAYLAND_DISPLAY "$gallery" --shot "$work/shot.png") \
  >"$work/shot.log" 2>&1 || { cat "$work/shot.log" >&2; fail "usr/bin/gallery --shot"; }
! grep -qv '^shot: ' "$work/shot.log" || fail "it said more than its shot: $(cat "$work/shot.log")"
[ "$(identify -format '%wx%h' "$work/shot.png")" = 800x600 ] || fail "the shot is not 800 x 600"
[ "$(pixel "$work/shot.png" 780 590)" = 255,0,0 ] || fail "the background is not red"
# "From Name": 200 x 100 at {200, 50}; its picture inside the bevel, rows 450 to 550.
colours=$(convert "$work/shot.png" -crop 180x80+210+460 -format %k info:)
[ "$colours" -gt 100 ] || fail "no picture on \"From Name\" ($colours colours)"

# Debian's flags name the sources relative to the tree (-ffile-prefix-map): the error log's
# call stack still tells the program's routines from the platform's, as this build's does.
calls() {
  mkdir -p "$work/$1"
  cp "$build/resources/Files.bmp" "$work/$1/"
  printf 'answer 2\nanswer 6\n' >"$work/$1/run.txt"
  (cd "$work/$1" && "$2" --headless --inject-fault ShadowButton:Paint/GRABOX --script run.txt) \
    >/dev/null 2>&1 && fail "$2: the fault did not end the program"
  grep '^Called from' "$work/$1/QVXERROR.LOG" || fail "$2 wrote no call stack"
}
[ "$(calls packaged "$gallery")" = "$(calls built "$build/shell/gallery")" ] ||
  fail "the packaged gallery's call stack differs: $(calls packaged "$gallery")"

# The development package, extracted, builds the example with no standard of its own.
dpkg-deb -x "$development" "$work/dev"
build_example "$work/dev/usr" "$work/example"
check_example_shot "$work/example/hello_dialog" "$work"
echo "debian packages: built, checked, extracted and run"
