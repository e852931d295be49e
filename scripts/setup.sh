#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need; does nothing when
# every one is present.
#
#   bash scripts/setup.sh         everything: building, the demo, the tests and their tools
#   bash scripts/setup.sh demo    only what building and running the program needs
#
# It prints one line per step. The package manager's own output goes to a log
# (SETUP_LOG, build/setup.log unless set), whose path is said when a step fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Building and running the program: compiler, CMake, the libraries it is written on
# (X11, Wayland, drawing, text, images, accessibility) and the fonts its captions name.
program=(
  build-essential cmake pkg-config
  libsdl2-dev libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev zlib1g-dev fonts-liberation2
  libx11-dev libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev
  libdecor-0-plugin-1-cairo libatk1.0-dev libatk-bridge2.0-dev
)
# The tests and their tools: GoogleTest and Google Benchmark, X servers, window managers
# and compositors, screenshots, screen readers, Debian's package checkers, the manual
# page's renderer, clang for the sanitizers, fuzzing and lint, and a compiler cache.
tests=(
  ccache libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox
  weston kwin-wayland kwin-style-breeze plasma-wayland-protocols
  lintian desktop-file-utils appstream groff-base
  clang libclang-rt-14-dev clang-format clang-tidy
  at-spi2-core dbus python3-pyatspi orca
)
case "${1:-all}" in
  demo) packages=("${program[@]}") ;;
  all) packages=("${program[@]}" "${tests[@]}") ;;
  *) echo "usage: setup.sh [demo]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
log=${SETUP_LOG:-$top/build/setup.log}
mkdir -p "$(dirname "$log")"
: >"$log"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# step TEXT COMMAND...: one line on the terminal, the command's output in the log.
step() {
  local text=$1
  shift
  echo "setup: $text"
  echo "== $text" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: that failed; the package manager's output is in $log" >&2
    exit 1
  fi
}
step "updating the package lists" $SUDO apt-get update
step "installing ${#missing[@]} packages: ${missing[*]}" \
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done (the package manager's output is in $log)"
