#!/usr/bin/env bash
# The bot's table for the README: 20 seeded runs per route at difficulty 1 (both enemies on,
# the item layout drawn from the seed), as a Markdown table of wins, captures and game time.
#
#   bash scripts/bot_table.sh [SEEDS] [DIFFICULTY]     (default: 20 seeds, difficulty 1)
#
# Needs a built build/dreadhouse (scripts/build.sh). Each run is headless and deterministic, so
# the table comes out the same on every machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-20}
difficulty=${2:-1}
bin=build/dreadhouse
[ -x "$bin" ] || { echo "bot_table: build $bin first (bash scripts/build.sh)" >&2; exit 2; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

echo "| route | runs | wins | captures (all runs) | captures per run | mean game time (s) | mean game time of a win (s) |"
echo "|---|---|---|---|---|---|---|"
for route in boat helicopter; do
  wins=0 captures=0 time=0 wintime=0
  for seed in $(seq 1 "$seeds"); do
    line=$("$bin" --headless --scene GameScene --bot "$route" --difficulty "$difficulty" --seed "$seed" \
             --data-dir "$data" 2>&1 | grep -E '^\[I\] bot: (won|lost) by ' || true)
    if [ -z "$line" ]; then
      echo "bot_table: no summary from the $route run with seed $seed" >&2
      exit 1
    fi
    # "bot: won by boat in 312.4 s game time, 0 captures" / "bot: lost by boat after 80.9 s game time, 5 captures"
    t=$(sed -E 's/.* (in|after) ([0-9.]+) s game time.*/\2/' <<<"$line")
    c=$(sed -E 's/.*, ([0-9]+) captures?$/\1/' <<<"$line")
    captures=$((captures + c))
    time=$(awk -v a="$time" -v b="$t" 'BEGIN { print a + b }')
    if grep -q ' won by ' <<<"$line"; then
      wins=$((wins + 1))
      wintime=$(awk -v a="$wintime" -v b="$t" 'BEGIN { print a + b }')
    fi
  done
  awk -v r="$route" -v n="$seeds" -v w="$wins" -v c="$captures" -v t="$time" -v wt="$wintime" 'BEGIN {
    printf "| %s | %d | %d | %d | %.1f | %.1f | %s |\n", r, n, w, c, c / n, t / n, w ? sprintf("%.1f", wt / w) : "-" }'
done
