#!/usr/bin/env bash
# Installs the system packages the build, the tests and ./run need, when any is missing.
# Debian and Ubuntu package names; elsewhere it prints what to install by hand.
set -euo pipefail

# Real package names, not virtual ones: dpkg-query knows only what is installed under its own
# name, and a virtual name would send every run to apt-get.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  # The control server: Qt's HTTP server and WebSockets.
  qt6-httpserver-dev qt6-websockets-dev
  libbenchmark-dev
  xvfb xauth fonts-noto-cjk
  # Clicks through a real X server for the click-to-wire bench; the web panel's browser tests.
  xdotool python3-xlib chromium chromium-driver python3-selenium
  # The formatting check of CI.
  clang-format
  # The installation and the Debian package: man pages, package checks, desktop entry and
  # metainfo checks.
  help2man dpkg-dev file lintian desktop-file-utils appstream
)

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "This is not a Debian or Ubuntu system. Install by hand: a C++20 compiler, CMake 3.25,"
  echo "Ninja, Qt 6 (Core, Network, SerialPort, Widgets, Test), Google Benchmark and Xvfb."
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "Cannot install as a normal user without sudo. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
