#!/usr/bin/env bash
# Runs one libFuzzer target for a while:   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
#   TARGET: scene (scene files), input_script (input scripts) or store (the SQLite store)
# The targets are built with clang into build/fuzz (FUZZ_BUILD_DIR), apart from the main build.
# Seeds come from the repository's own files; the corpus grows in build/fuzz/corpus/TARGET and a
# finding (crash, sanitizer report, hang, leak) is kept in build/fuzz/findings/TARGET/ and makes
# the run fail. FUZZ_NO_BUILD=1 skips the build step (the test command has built them already).
# At the end libFuzzer prints its figures (stat::number_of_executed_units: executions).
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
fresh=$(mktemp -d)
trap 'rm -rf "$seeds" "$fresh"' EXIT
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

# FUZZ_FRESH_CORPUS=1 (the test command) starts from the seeds alone, so a run takes the same
# time however much an earlier long run has gathered.
if [ -n "${FUZZ_FRESH_CORPUS:-}" ]; then
  corpus=$fresh
else
  corpus=$build/corpus/$target
fi
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
dict=()
[ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
# The game's own log would drown libFuzzer's lines: the target's stdout and stderr are closed
# (sanitizer reports still come through).
"$build/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
  -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "$@" "$corpus" "$seeds"
