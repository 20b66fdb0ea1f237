#!/usr/bin/env bash
# Sets up the machine, builds, and runs the game. Arguments go to dreadhouse
# (see ./build/dreadhouse --help). With none: the game in a window when there is a display,
# otherwise a headless play-through of the world test scene: items, locks, the boat, the win.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    set --
  else
    echo "play: no display (DISPLAY and WAYLAND_DISPLAY are unset); playing the escape script headless"
    set -- --headless --scene WorldTest --script tests/scripts/world_escape.txt
  fi
fi
exec ./build/dreadhouse "$@"
