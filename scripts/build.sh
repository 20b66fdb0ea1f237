#!/usr/bin/env bash
# Configures and builds everything into build/ (the game is build/dreadhouse).
# Extra arguments go to CMake's configure step, e.g. -DDREADHOUSE_SANITIZE=ON.
#   BUILD_DIR=DIR      build there instead of build/
#   BUILD_TYPE=TYPE    CMake's build type (default RelWithDebInfo)
#   BUILD_TARGET=NAME  build only that target (play.sh builds only dreadhouse)
#   JOBS=N             N parallel jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
target=()
[ -n "${BUILD_TARGET:-}" ] && target=(--target "$BUILD_TARGET")
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" "${target[@]}"
