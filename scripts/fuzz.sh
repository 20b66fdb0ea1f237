#!/usr/bin/env bash
# Runs one libFuzzer target for a while:   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
#   TARGET: scene (scene files), input_script (input scripts) or store (the SQLite store)
# The targets are built with clang into build/fuzz (FUZZ_BUILD_DIR), apart from the main build.
# Seeds come from the repository's own files; the corpus grows in build/fuzz/corpus/TARGET and a
# finding (crash, sanitizer report, hang, leak) is kept in build/fuzz/findings/TARGET/ and makes
# the run fail. FUZZ_NO_BUILD=1 skips the build step (the test command has built them already).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
seconds=${2:-60}
if [ -z "$target" ]; then
  echo "usage: scripts/fuzz.sh scene|input_script|store SECONDS [libFuzzer options]" >&2
  exit 2
fi
shift $(( $# < 2 ? $# : 2 ))
build=${FUZZ_BUILD_DIR:-build/fuzz}

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
case $target in
  scene) cp scenes/*.json scenes/parts/*.json "$seeds"/ ;;
  input_script) cp tests/scripts/*.txt "$seeds"/ ;;
  store) cp tests/fuzz/seeds/store/* "$seeds"/ ;;
  *) echo "fuzz.sh: unknown target '$target' (scene, input_script or store)" >&2; exit 2 ;;
esac

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREADHOUSE_FUZZ=ON
  fi
  cmake --build "$build" --target "${target}_fuzz"
fi

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
# The game's own log would drown libFuzzer's lines: the target's stdout and stderr are closed
# (sanitizer reports still come through).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
exec "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
  -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" "$seeds"
