#!/usr/bin/env bash
# Sets up, builds and runs the gallery. On a display it opens the window; without one it
# runs the built-in headless tour and prints the paths of the screenshots it wrote.
#
# It installs only what building and running the program needs, and builds only the
# program and its sample picture, into build/: no tests and no benchmarks (a build
# folder that has them keeps them, and scripts/build.sh builds them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
bash "$top/scripts/setup.sh" demo
configure=()
# A fresh build folder is set up without the tests and benchmarks, whose libraries the
# demo's setup does not install.
[ -f "$build/CMakeCache.txt" ] || configure=(-DBUILD_TESTING=OFF -DQV_BENCH=OFF)
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
echo "demo: building the gallery in $build"
mkdir -p "$build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${configure[@]}" \
  >"$build/demo-configure.log" 2>&1 || { cat "$build/demo-configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target gallery sample_files >"$build/demo-build.log" 2>&1 ||
  { tail -n 40 "$build/demo-build.log" >&2; echo "demo: the build failed (see $build/demo-build.log)" >&2; exit 1; }
# The gallery reads "Files.bmp" from its working directory: run it beside the sample.
cd "$build/resources"
exec "$build/shell/gallery" "$@"
