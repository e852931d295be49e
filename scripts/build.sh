#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR), tests and benchmarks included (also
# in a build folder the demo set up without them). Extra arguments go to cmake.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DBUILD_TESTING=ON -DQV_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
