#!/usr/bin/env bash
# The shared-library build: BUILD-DIR/shared-build is configured with BUILD_SHARED_LIBS=ON
# and installed into a temporary prefix; every library carries its SONAME
# (libqv_NAME.so.MAJOR), the installed gallery runs from them, and examples/ links against
# them and draws its dialog headless.
#   shared_libraries.sh BUILD-DIR [CMAKE-ARGS...]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/package/lib.sh"
package_begin "shared_libraries.sh BUILD-DIR [CMAKE-ARGS...]" "${1:-}"
shift
shared=$build/shared-build

cmake -S "$top" -B "$shared" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DQV_BENCH=OFF "$@" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configuring the shared build"; }
cmake --build "$shared" -j"$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; fail "building the shared libraries"; }
cmake --install "$shared" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "installing the shared build"; }

major=$(sed -nE 's/^project\(.* VERSION ([0-9]+)\..*/\1/p' "$top/CMakeLists.txt")
libs=$(find "$work/prefix" -name 'libqv_*.so' | sort)
[ "$(wc -l <<<"$libs")" -ge 9 ] || fail "fewer shared libraries than nine: $libs"
for so in $libs; do
  name=$(basename "$so")
  soname=$(readelf -d "$so" | sed -nE 's/.*Library soname: \[(.*)\]/\1/p')
  [ "$soname" = "$name.$major" ] || fail "$name has the SONAME '$soname', not $name.$major"
  [ -e "$(dirname "$so")/$soname" ] || fail "$soname is not installed beside $name"
done
[ -z "$(find "$work/prefix" -name 'libqv_*.a')" ] || fail "static libraries in the shared install"

# The installed program runs from the installed libraries.
gallery=$work/prefix/bin/gallery
# (Read whole before grep: grep -q leaving early would fail the pipe under pipefail.)
loads=$(ldd "$gallery")
grep -q "$work/prefix/.*libqv_runtime.so.$major" <<<"$loads" ||
  fail "the installed gallery does not load the installed libqv_runtime: $(grep qv_ <<<"$loads")"
[ "$("$gallery" --version)" = "gallery 1.0.0" ] || fail "the installed gallery's --version"

build_example "$work/prefix" "$work/example"
needed=$(readelf -d "$work/example/hello_dialog")
grep -q "libqv_controls.so.$major" <<<"$needed" ||
  fail "the example is not linked with libqv_controls.so.$major"
check_example_shot "$work/example/hello_dialog" "$work"
echo "shared libraries: $(wc -l <<<"$libs") with SONAMEs; the gallery and the example run from them"
