#!/usr/bin/env bash
# Sets up the machine, builds, and runs the game. Arguments go to dreadhouse
# (see ./build/dreadhouse --help); with none, a headless run of the engine's demo scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  set -- --headless --scene NavTest --seconds 30
fi
exec ./build/dreadhouse "$@"
