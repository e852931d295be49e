#!/usr/bin/env bash
# The long chaos storm, for a developer to run by hand: the sanitizer build of the gallery on
# a real window under Xvfb and openbox, with random input for CHAOS_SECONDS (600 unless
# set), boxes answered as they come, then the same checks as the test command's short storm.
# It prints the seed; CHAOS_SEED=N repeats a run's sequence of actions.
#
#   bash scripts/chaos.sh              # builds build-asan when it is missing
#   CHAOS_SEED=1234 bash scripts/chaos.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$top/build-asan/shell/gallery" ]; then
  bash "$top/scripts/build.sh" --sanitize
fi
CHAOS_SECONDS=${CHAOS_SECONDS:-600} E2E_WM=${E2E_WM:-openbox} \
  bash "$top/tests/chaos/storm.sh" "$top/build-asan"
