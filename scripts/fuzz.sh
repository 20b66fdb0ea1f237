#!/usr/bin/env bash
# Runs one libFuzzer target for a while:   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
#   TARGET: remote_config (the remote configuration and its catalogue), picture (PNG and JPEG
#           decoding), store (the SQLite store): parsers built alone from a few engine units;
#           scene (scene files) or input_script (input scripts): played on the whole engine.
# The parser targets are built with clang into build/fuzz (FUZZ_BUILD_DIR), apart from the main
# build; the two that need the whole engine into build/fuzz-engine (FUZZ_ENGINE_BUILD_DIR).
# Seeds come from the repository's own files; the corpus grows in build/fuzz/corpus/TARGET and a
# finding (crash, sanitizer report, hang, leak) is kept in build/fuzz/findings/TARGET/ and makes
# the run fail. FUZZ_NO_BUILD=1 skips the build step (the test command has built them already).
# At the end libFuzzer prints its figures (stat::number_of_executed_units: executions).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
seconds=${2:-60}
if [ -z "$target" ]; then
  echo "usage: scripts/fuzz.sh remote_config|picture|store|scene|input_script SECONDS [libFuzzer options]" >&2
  exit 2
fi
shift $(( $# < 2 ? $# : 2 ))
build=${FUZZ_BUILD_DIR:-build/fuzz}
engine=OFF
case $target in
  scene|input_script) build=${FUZZ_ENGINE_BUILD_DIR:-build/fuzz-engine}; engine=ON ;;
esac

seeds=$(mktemp -d)
fresh=$(mktemp -d)
trap 'rm -rf "$seeds" "$fresh"' EXIT
# libFuzzer takes the largest seed as the largest input; the parser targets set it so inputs
# can grow as large as a deep document (the configuration nested 50,000 deep is 100 KB).
max_len=()
case $target in
  scene) cp scenes/*.json scenes/parts/*.json "$seeds"/ ;;
  input_script) cp tests/scripts/*.txt "$seeds"/ ;;
  store) cp tests/fuzz/seeds/store/* "$seeds"/ ;;
  remote_config)
    cp tests/fuzz/seeds/remote_config/* "$seeds"/
    # Documents nested deep, in the configuration itself and in the catalogue text it carries.
    python3 - "$seeds" <<'PY'
import sys
d = sys.argv[1]
open(d + "/catalogue-50000-deep.json", "w").write('{"JsonText": "{\\"Items\\": ' + "[" * 50000 + "]" * 50000 + '}"}')
open(d + "/document-20000-deep.json", "w").write('{"a": ' + "[" * 20000 + "]" * 20000 + "}")
open(d + "/kept-50000-deep.json", "w").write('{"address": "https://config.example/remote.json", "document": {"a": ' + "[" * 50000 + "]" * 50000 + "}}")
PY
    max_len=(-max_len=131072) ;;
  picture) cp tests/fuzz/seeds/picture/* assets/Textures/*.png "$seeds"/; max_len=(-max_len=65536) ;;
  *) echo "fuzz.sh: unknown target '$target' (remote_config, picture, store, scene or input_script)" >&2; exit 2 ;;
esac

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREADHOUSE_FUZZ=ON -DDREADHOUSE_FUZZ_ENGINE=$engine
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
  -close_fd_mask=3 -print_final_stats=1 "${max_len[@]}" -artifact_prefix="$findings/" "${dict[@]}" "$@" "$corpus" "$seeds"
