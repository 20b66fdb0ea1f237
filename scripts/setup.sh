#!/usr/bin/env bash
# Installs every Debian package Dread House builds, runs or tests with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake pkg-config make ninja-build git python3
  # engine libraries
  libsdl2-dev libx11-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev libtinyobjloader-dev
  libbullet-dev librecast-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libstb-dev
  libspdlog-dev libfmt-dev libcli11-dev
  # tests and benchmarks; clang and its runtime for the libFuzzer targets (tests/fuzz)
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev clang libclang-rt-14-dev
  # a display for the window tests, and a font for the widgets
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core
  # taking the window away from under the game in the window tests
  xdotool
)

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "${#SUDO[@]}" -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "setup: ${#missing[@]} packages are missing (${missing[*]}); run this as root, or install sudo" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  echo "setup: installed ${#missing[@]} packages"
else
  echo "setup: every package is already installed"
fi
