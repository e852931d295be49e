#!/usr/bin/env bash
# The test command, in two tiers.
#
#   bash scripts/test.sh           everything, as CI runs it (.ci/run)
#   bash scripts/test.sh --quick   while working: an incremental build, lint of what changed,
#                                  the unit, trace, pixel and differential tests
#
# The full tier sets up the machine, builds with gcc (warnings are errors), lints, runs the
# unit, trace, pixel and differential tests and the installed package's example, builds
# once more with clang under AddressSanitizer and UndefinedBehaviorSanitizer (the fuzz
# targets in the same build) and runs the same tests there, runs the end-to-end tests under
# Xvfb (bare and under openbox, side by side), a one-minute chaos storm on the real window
# of the sanitizer build, each fuzz target for 30 seconds and the headless tour under
# LeakSanitizer. Phases that wait more than they compute run beside one that computes. At
# the end a table gives each phase's wall time and the processor time it used; every
# phase's output is kept in build/test-logs/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tier=full
case "${1:-}" in
  "") ;;
  --quick) tier=quick ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
jobs=$(nproc)
logs=$top/build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.time "$logs"/*.times

# ---- phases ----------------------------------------------------------------------------------
# A phase runs a command with its output in $logs/NAME.log and its times in $logs/NAME.time:
# "START END CPU" (wall clock in ms since the epoch; user and system seconds of the phase's
# processes, children included). Called in a subshell of its own, so that `times` counts
# this phase's processes alone.
phase_run() {
  local name=$1 start
  shift
  start=$(date +%s%3N)
  local status=0
  ("$@") >"$logs/$name.log" 2>&1 || status=$?
  # `times` is read from a file: in a command substitution it would count that subshell.
  local cpu
  times >"$logs/$name.times"
  cpu=$(tail -n 1 "$logs/$name.times" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/);
                                   printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
  echo "$start $(date +%s%3N) $cpu" >"$logs/$name.time"
  return $status
}
phases=()
failed=()
# phase NAME COMMAND...: one phase, its output shown when it ends.
phase() {
  local name=$1
  phases+=("$name")
  echo "== $name"
  if (phase_run "$@"); then
    tail -n "${SHOW_LINES:-5}" "$logs/$name.log"
  else
    cat "$logs/$name.log"
    echo "== $name FAILED (log: $logs/$name.log)" >&2
    failed+=("$name")
    report
    exit 1
  fi
}
# beside NAME1 COMMAND1 -- NAME2 COMMAND2...: two phases at the same time.
beside() {
  local a=$1 b cmd_a=() cmd_b=() pid status_a=0 status_b=0
  shift
  while [ "$1" != -- ]; do cmd_a+=("$1"); shift; done
  shift
  b=$1
  shift
  cmd_b=("$@")
  phases+=("$a" "$b")
  echo "== $a, beside $b"
  (phase_run "$a" "${cmd_a[@]}") &
  pid=$!
  (phase_run "$b" "${cmd_b[@]}") || status_b=$?
  wait $pid || status_a=$?
  local n s
  for n in "$a" "$b"; do
    [ "$n" = "$a" ] && s=$status_a || s=$status_b
    echo "-- $n"
    if [ "$s" = 0 ]; then
      tail -n "${SHOW_LINES:-5}" "$logs/$n.log"
    else
      cat "$logs/$n.log"
      echo "== $n FAILED (log: $logs/$n.log)" >&2
      failed+=("$n")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    report
    exit 1
  fi
}
t0=$(date +%s%3N)
# The table: each phase's start (from the beginning), wall time and processor time.
report() {
  local n start end cpu total_cpu=0
  echo
  printf '%-22s %8s %8s %8s\n' phase start wall cpu
  for n in "${phases[@]}"; do
    [ -f "$logs/$n.time" ] || continue
    read -r start end cpu <"$logs/$n.time"
    total_cpu=$((total_cpu + cpu))
    printf '%-22s %8s %8s %8s\n' "$n" "$(mmss $(((start - t0) / 1000)))" \
      "$(mmss $(((end - start) / 1000)))" "$(mmss "$cpu")"
  done
  printf '%-22s %8s %8s %8s\n' "total ($tier)" "" "$(mmss $((($(date +%s%3N) - t0) / 1000)))" \
    "$(mmss "$total_cpu")"
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $jobs processors; logs in $logs"
}
mmss() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# ---- what the phases run ---------------------------------------------------------------------
ctest_in() {  # BUILD-DIR ARGS...: CTest with every processor, its failures in full
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@")
}
e2e() {
  # Bare and under openbox, each script with X servers of its own, four at a time: they
  # mostly wait for windows and pixels.
  ctest_in "$top/build" -L e2e -j"${E2E_JOBS:-4}"
}
chaos() {
  # A minute of seeded random input on the real window (sanitizer build, openbox); the seed
  # is printed. scripts/chaos.sh runs the same for ten minutes.
  E2E_WM=openbox CHAOS_SECONDS=60 bash "$top/tests/chaos/storm.sh" "$top/build-asan"
}
fuzz() {
  # Each fuzz target for 30 seconds on its seeds and kept findings, two at a time.
  FUZZ_JOBS=2 bash "$top/scripts/fuzz.sh" 30
}
sanitizer_tests() { ASAN_OPTIONS=detect_leaks=1 ctest_in "$top/build-asan" -LE e2e; }
leaks() {
  # The built-in tour of a run without a display, under LeakSanitizer.
  local tour
  tour=$(mktemp -d)
  cp "$top/build-asan/resources/Files.bmp" "$tour/"
  (cd "$tour" && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=1 \
    "$top/build-asan/shell/gallery")
  ls "$tour"/gallery-tour/*.png
  rm -rf "$tour"
}
changed_sources() {  # the C++ files changed against main (committed or not) and new ones
  local base
  base=$(git -C "$top" merge-base HEAD main 2>/dev/null || git -C "$top" rev-parse HEAD)
  {
    git -C "$top" diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    git -C "$top" ls-files --others --exclude-standard -- '*.cpp' '*.h'
  } | sort -u
}

# A compiler cache (set up by scripts/setup.sh) for every build folder configured from here
# on: it keeps the objects of earlier builds across branches and clean builds, and within
# one run it serves the package tests' shared-library build the objects of the first build.
use_ccache() {
  if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
    # Paths inside the tree hashed as relative ones, and the build folder left out of the
    # hash, so that a clone elsewhere hits the same objects (their debug information then
    # names the folder of the build that made them).
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    # The test programs compile with precompiled headers, which ccache takes only with these
    # (the header's content is still hashed); the headers generated during the build are
    # newer than the build's start.
    local sloppy=pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-$sloppy}
    # A miss takes the headers from the compiler's own dependency file (-MD) instead of a
    # run of the preprocessor: a fresh machine compiles everything once, at no extra cost.
    export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  fi
}

if [ "$tier" = quick ]; then
  use_ccache
  phase build bash "$top/scripts/build.sh" -DQV_WERROR=ON
  mapfile -t changed < <(changed_sources)
  if [ ${#changed[@]} -gt 0 ]; then
    phase lint bash "$top/scripts/lint.sh" "$top/build" "${changed[@]}"
  else
    echo "== lint: nothing changed against main"
  fi
  # The unit, trace, pixel and differential tests: not the end-to-end tests, not the
  # installed package.
  phase tests ctest_in "$top/build" -LE "e2e|package"
else
  phase setup bash "$top/scripts/setup.sh"
  use_ccache
  phase build bash "$top/scripts/build.sh" -DQV_WERROR=ON
  beside lint bash "$top/scripts/lint.sh" "$top/build" -- tests ctest_in "$top/build" -LE e2e
  beside e2e e2e -- "sanitizer build" bash "$top/scripts/build.sh" --sanitize -DQV_WERROR=ON
  phase "sanitizer tests" sanitizer_tests
  beside chaos chaos -- fuzz fuzz
  phase leaks leaks
fi
report
echo "all tests passed"
