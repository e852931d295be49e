#!/usr/bin/env bash
# Builds the fuzz targets in the sanitizer build (clang: libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer; scripts/build.sh --sanitize, build-asan/ or $FUZZ_BUILD_DIR) and
# runs each for a while on its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default 30 seconds each, every target
#
# One process per target, FUZZ_JOBS at a time (1; the test command runs two), each the same
# as -jobs=1 -workers=1 without its logs.
# Targets: image (decodeImage: gdk-pixbuf's BMP and PNG loaders), font (parseCompoundName and
# QvpFont), script (parseScript), text (STR, PADL, MLCOUNT/MEMOLINE, VAR2CHAR, LineSplit).
# The seeds in fuzz/corpus/<target> are read, never written: new inputs go to
# build-asan/corpus/<target>. A crash leaves its input in build-asan/findings/<target>/ and
# fails the script; keep it as a regression case in fuzz/regressions/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(image font script text)
build=${FUZZ_BUILD_DIR:-$top/build-asan}
# The sanitizer build (clang, QV_FUZZ): only the fuzz targets are built here.
BUILD_DIR=$build BUILD_TARGETS="$(printf 'fuzz_%s ' "${targets[@]}")" \
  bash "$top/scripts/build.sh" --sanitize -DQV_WERROR=ON

# fuzz_one TARGET: runs it; its summary (or its failure) in $build/fuzz-TARGET.summary.
fuzz_one() {
  local t=$1 corpus="$build/corpus/$1" findings="$build/findings/$1" seeds=() leaks=1 asan
  mkdir -p "$corpus" "$findings"
  [ -d "$top/fuzz/corpus/$t" ] && seeds+=("$top/fuzz/corpus/$t")
  [ -d "$top/fuzz/regressions/$t" ] && seeds+=("$top/fuzz/regressions/$t")
  # Fontconfig keeps caches for the life of the process; LeakSanitizer would report them.
  [ "$t" = font ] && leaks=0
  # The BMP loader reserves a buffer of the size a header field claims (up to 4 GB) and
  # fills it only with the bytes it is given: address space, not memory, but the sanitizer
  # writes shadow memory for all of it. Here such a reservation fails, as it does on a
  # machine that does not overcommit memory, and the loader must take that in its stride.
  asan="detect_leaks=$leaks"
  [ "$t" = image ] && asan="$asan:allocator_may_return_null=1:max_allocation_size_mb=1024"
  {
    echo "-- fuzz $t for ${seconds}s"
    if ASAN_OPTIONS=$asan "$build/fuzz/fuzz_$t" -max_total_time="$seconds" \
        -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" 2>"$build/fuzz-$t.log"; then
      grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ *DONE' "$build/fuzz-$t.log" || true
    else
      echo "fuzz $t FAILED: see $build/fuzz-$t.log and $findings"
      tail -n 40 "$build/fuzz-$t.log"
      return 1
    fi
  } >"$build/fuzz-$t.summary" 2>&1
}

status=0
running=()
# finish: waits for the oldest run and prints its summary.
finish() {
  local t=${running[0]}
  running=("${running[@]:1}")
  if wait "${pids[$t]}"; then cat "$build/fuzz-$t.summary"; else cat "$build/fuzz-$t.summary" >&2; status=1; fi
}
declare -A pids
for t in "${targets[@]}"; do
  [ ${#running[@]} -lt "${FUZZ_JOBS:-1}" ] || finish
  fuzz_one "$t" &
  pids[$t]=$!
  running+=("$t")
done
while [ ${#running[@]} -gt 0 ]; do finish; done
exit $status
