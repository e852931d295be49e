#!/usr/bin/env bash
# Configures and builds. Extra arguments go to cmake.
#
#   scripts/build.sh [CMAKE-ARGS...]              into build/ (or $BUILD_DIR), tests and
#       benchmarks included (also in a build folder the demo set up without them)
#   scripts/build.sh --sanitize [CMAKE-ARGS...]   clang with AddressSanitizer and
#       UndefinedBehaviorSanitizer into build-asan/ (or $BUILD_DIR), the fuzz targets
#       included (QV_FUZZ): one build serves the sanitizer tests and the fuzzers
#
# BUILD_TARGETS="a b" builds only those targets; BUILD_TYPE sets the build type.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
args=()
if [ "${1:-}" = --sanitize ]; then
  shift
  build=${BUILD_DIR:-$top/build-asan}
  # The compiler is chosen when a folder is first configured: one made with another
  # compiler starts afresh.
  # (The Wayland protocol code is C: both compilers are clang, as the fuzzers' flags need.)
  cache=$build/CMakeCache.txt
  if [ -f "$cache" ] && ! { grep -q "^CMAKE_CXX_COMPILER:.*clang" "$cache" &&
    grep -q "^CMAKE_C_COMPILER:.*clang" "$cache"; }; then
    echo "build: $build was configured with another compiler than clang; configuring it afresh"
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  # -O1: the sanitizers' own advice, and the fuzzers' speed. Line tables are all the
  # sanitizers' reports need for file and line (full debug information took a third of
  # the build's time).
  args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
        -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1"
        -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1"
        -DQV_SANITIZE=ON -DQV_FUZZ=ON -DBUILD_TESTING=ON -DQV_BENCH=OFF)
else
  build=${BUILD_DIR:-$top/build}
  # Debug information of level 1 (functions and line tables: backtraces and profiles name
  # file and line) in place of full: a third less compile time. BUILD_TYPE=Debug gives all.
  args=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DBUILD_TESTING=ON -DQV_BENCH=ON
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
cmake -S "$top" -B "$build" "${args[@]}" "$@" >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
# Programs the build runs (the resource generator, test discovery) may run under the
# sanitizers; the generator's leaks at exit are not the program's.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} cmake --build "$build" -j"$(nproc)" "${targets[@]}"
