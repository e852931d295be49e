#!/usr/bin/env bash
# The first run's scripts as a new user meets them, with the package manager stubbed:
# setup prints one line per step and keeps the package manager's output in its log, and
# names the log when a step fails; lint without a configured build says in one line what
# to run first.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/package/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every package missing; apt-get talks a lot and ends with APT_STUB_EXIT.
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nfor i in $(seq 1 200); do echo "Get:$i stub $*"; done\nexit ${APT_STUB_EXIT:-0}\n' \
  >"$work/bin/apt-get"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"  # as root: no sudo
chmod +x "$work"/bin/*
setup() { PATH="$work/bin:$PATH" SETUP_LOG="$work/setup.log" bash "$top/scripts/setup.sh" "$@"; }

setup demo >"$work/out.txt" 2>"$work/err.txt" || fail "setup demo failed: $(cat "$work/err.txt")"
[ "$(wc -l <"$work/out.txt")" -eq 3 ] || fail "setup printed more than its steps: $(cat "$work/out.txt")"
grep -q '^setup: updating the package lists$' "$work/out.txt" || fail "no line for the update"
grep -q '^setup: installing [0-9]* packages: build-essential ' "$work/out.txt" ||
  fail "no line for the install"
grep -q 'libsdl2-dev' "$work/out.txt" || fail "the demo's setup does not install SDL2"
! grep -q 'libgtest-dev' "$work/out.txt" || fail "the demo's setup installs the test packages"
[ ! -s "$work/err.txt" ] || fail "setup wrote to standard error: $(cat "$work/err.txt")"
[ "$(grep -c '^Get:' "$work/setup.log")" -eq 400 ] || fail "the log lacks the package manager's output"

# A step that fails: said in one line with the log's path, exit code 1.
if APT_STUB_EXIT=100 setup >"$work/out.txt" 2>"$work/err.txt"; then fail "a failed install passed"; fi
[ "$(wc -l <"$work/out.txt")" -eq 1 ] || fail "setup went on after a failed step: $(cat "$work/out.txt")"
[ "$(cat "$work/err.txt")" = "setup: that failed; the package manager's output is in $work/setup.log" ] ||
  fail "the failure was said as: $(cat "$work/err.txt")"
setup bogus 2>/dev/null && fail "setup took an unknown argument"

# lint with no configured build: one line naming the command to run first.
if bash "$top/scripts/lint.sh" "$work/nobuild" >"$work/out.txt" 2>"$work/err.txt"; then
  fail "lint passed without a build"
fi
[ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q 'run "bash scripts/build.sh" first' "$work/err.txt" ||
  fail "lint said: $(cat "$work/err.txt")"
echo "first run: setup's steps and log, lint without a build"
