#!/usr/bin/env bash
# Sets up the machine, builds everything, and runs every test: one line per step, the tools'
# whole output in build/logs/ (setup.log, build.log, and test.log: ctest's whole output).
# ctest runs in parallel and ends with its own summary; the exit code is non-zero on any failure.
# Extra arguments go to CMake's configure step (e.g. -DDREADHOUSE_SANITIZE=ON). Under CI (CI set
# in the environment) a compiler warning in the project's own code fails the build.
#   JOBS=N   build and test with N parallel jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

setup_step "$LOG_DIR/setup.log" bash scripts/setup.sh
strict=()
[ -n "${CI:-}" ] && strict=(-DDREADHOUSE_WERROR=ON)
build_step "the game, its tests and benchmarks" "$LOG_DIR/build.log" bash scripts/build.sh "${strict[@]}" "$@"
echo "test: ctest in ${BUILD_DIR:-build}/ (its output is also in $LOG_DIR/test.log)"
cd "${BUILD_DIR:-build}"
# One line per test as it ends (the "Start" lines only go to the log), then ctest's summary.
ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 300 2>&1 | tee logs/test.log |
  grep --line-buffered -v -E '^ +Start +[0-9]+: '
