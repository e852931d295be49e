#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need.
# Does nothing when every package is already present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev zlib1g-dev fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils imagemagick libx11-dev openbox
  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo
  weston kwin-wayland kwin-style-breeze plasma-wayland-protocols
  lintian desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format clang-tidy
  libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus python3-pyatspi orca
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
