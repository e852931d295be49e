#!/usr/bin/env bash
# Builds the Debian packages with CPack and checks them as Debian does: the program
# (quorvex-gallery) and the development package (libqvcontrols-dev) land in OUTDIR, with
# lintian's report of each beside it. Fails when lintian reports an error, or when
# desktop-file-validate or appstreamcli (without the network) finds fault with the
# program's desktop entry or AppStream metadata.
#
#   bash scripts/package.sh OUTDIR [CMAKE-ARGS...]
#
# The build is made in build-package/ (PACKAGE_BUILD_DIR) for the prefix /usr with Debian's
# build flags, without tests and benchmarks; CMAKE-ARGS go to its configuration.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: package.sh OUTDIR [CMAKE-ARGS...]}
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=${PACKAGE_BUILD_DIR:-$top/build-package}
fail() { echo "package: $*" >&2; exit 1; }

for tool in cpack dpkg-buildflags dpkg-shlibdeps strip lintian desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done

mkdir -p "$build"
build=$(cd "$build" && pwd)
echo "-- building in $build"
# Debian's compiler and linker flags, hardening included (stack protector, fortified
# functions, read-only relocations bound at start), as its own packages are built.
flags() { (cd "$top" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DBUILD_TESTING=OFF -DQV_BENCH=OFF -DQV_INSTALL=ON -DBUILD_SHARED_LIBS=OFF "$@" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; fail "cmake could not configure"; }
cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2; fail "the build failed (see $build/build.log)"; }

echo "-- cpack"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages") >"$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log" >&2; fail "cpack failed (see $build/cpack.log)"; }
mapfile -t debs < <(find "$build/packages" -maxdepth 1 -name '*.deb' | sort)
[ ${#debs[@]} -eq 2 ] || fail "cpack made ${#debs[@]} packages, not 2: ${debs[*]}"
rm -f "$out"/*.deb "$out"/*.lintian.txt
cp "${debs[@]}" "$out/"

status=0
for deb in "$out"/*.deb; do
  name=$(dpkg-deb -f "$deb" Package)
  echo "-- lintian $name"
  # Warnings are listed; an error fails the script.
  lintian --fail-on error --display-info --pedantic "$deb" >"$out/$name.lintian.txt" 2>&1 || status=1
  grep -E '^[EWI]: ' "$out/$name.lintian.txt" || echo "   no findings"
done
[ $status -eq 0 ] || fail "lintian reports errors (see $out/*.lintian.txt)"

# The desktop entry and the AppStream metadata as the program package installs them.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
program=$(ls "$out"/quorvex-gallery_*.deb)
dpkg-deb -x "$program" "$root"
echo "-- desktop-file-validate"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "the desktop entry is not valid"
echo "-- appstreamcli validate"
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the AppStream metadata is not valid"
echo "packages:"
for deb in "$out"/*.deb; do
  printf '  %s\n    Depends: %s\n' "$deb" "$(dpkg-deb -f "$deb" Depends)"
done
