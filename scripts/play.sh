#!/usr/bin/env bash
# Sets up the machine, builds, and runs the game. Arguments go to dreadhouse
# (see ./build/dreadhouse --help). With none: the game in a window when there is a display,
# otherwise a headless run of the engine's demo scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    set --
  else
    echo "play: no display (DISPLAY and WAYLAND_DISPLAY are unset); running the demo scene headless"
    set -- --headless --scene NavTest --seconds 30
  fi
fi
exec ./build/dreadhouse "$@"
