#!/usr/bin/env bash
# Sets up the machine, builds the game, and runs it: one line per step, the tools' whole output in
# build/logs/ (setup.log, build.log). Arguments go to dreadhouse (see build/dreadhouse --help).
# With none: the game in a window when there is a display, otherwise a headless demo: the world
# test scene played by tests/scripts/world_escape.txt (items, a lock, the boat, the win).
#   JOBS=N   build with N parallel jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

setup_step "$LOG_DIR/setup.log" bash scripts/setup.sh
build_step "${BUILD_DIR:-build}/dreadhouse" "$LOG_DIR/build.log" env BUILD_TARGET=dreadhouse bash scripts/build.sh
bin=${BUILD_DIR:-build}/dreadhouse

if [ "$#" -gt 0 ]; then
  echo "run: $bin $*"
  exec "$bin" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: $bin (the main menu, in a window)"
  exec "$bin"
fi
echo "run: no display here, so the headless demo: WorldTest played by tests/scripts/world_escape.txt, one line per event"
code=0
"$bin" --headless --scene WorldTest --script tests/scripts/world_escape.txt 2>&1 || code=$?
echo "No display here: this was the headless demo. On a desktop, \`bash scripts/play.sh\` opens the game in a window."
exit "$code"
