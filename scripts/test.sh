#!/usr/bin/env bash
# Sets up, builds and runs every test: lint (formatting, clang-tidy), the unit, trace and
# pixel tests and the installed package's example (CTest), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the end-to-end tests under Xvfb (CTest's
# label e2e), bare and with openbox, a one-minute chaos storm on the real window, the fuzz
# targets, and the headless tour for leaks. Every build here treats warnings as errors.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

echo "== build"
bash "$top/scripts/build.sh" -DQV_WERROR=ON
echo "== lint"
bash "$top/scripts/lint.sh" "$top/build"
echo "== tests"
# Everything but the end-to-end tests, which run below, twice.
(cd "$top/build" && ctest --output-on-failure -j"$(nproc)" --timeout 300 -LE e2e)

echo "== sanitizer build and tests"
BUILD_DIR="$top/build-asan" BUILD_TYPE=Debug bash "$top/scripts/build.sh" -DQV_SANITIZE=ON -DQV_BENCH=OFF -DQV_WERROR=ON
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)" --timeout 600 -LE e2e)

echo "== end-to-end"
# Twice: on a bare X server, and under openbox as users have a window manager.
for wm in none openbox; do
  echo "-- window manager: $wm"
  (cd "$top/build" && E2E_WM=$wm ctest --output-on-failure -L e2e)
done

echo "== chaos"
# A minute of seeded random input on the real window (sanitizer build, openbox); the seed is
# printed. scripts/chaos.sh runs the same for ten minutes.
E2E_WM=openbox CHAOS_SECONDS=60 bash "$top/tests/chaos/storm.sh" "$top/build-asan"

echo "== fuzz"
# Each fuzz target for 30 seconds on its seeds and kept findings (clang, build-fuzz).
FUZZ_BUILD_JOBS="$(nproc)" bash "$top/scripts/fuzz.sh" 30

echo "== leaks"
# The built-in tour of a run without a display, under LeakSanitizer.
tour=$(mktemp -d)
cp "$top/build-asan/resources/Files.bmp" "$tour/"
(cd "$tour" && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=1 "$top/build-asan/shell/gallery" >/dev/null)
ls "$tour"/gallery-tour/*.png >/dev/null
rm -rf "$tour"
echo "all tests passed"
