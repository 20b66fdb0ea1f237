#!/usr/bin/env bash
# The bot's table (docs/bot.md): seeded runs of the house per route, difficulty, skill and the
# switches turned off, all cores at once, as a Markdown table. Wins and captures are counted
# from the game's own lines ("win: the player escaped on day N", "capture: the player is caught
# on day N"); stuns, decoys and hides from the bot's ("bot: stunned ...", "bot: threw ...",
# "bot: hid in ...").
#
#   bash scripts/bot_table.sh [SEEDS] [DIFFICULTIES] [SKILLS] [WITHOUT]
#   (default: 40 seeds, difficulties "0 1 2", skills "skilled naive", WITHOUT "-"; the layout
#   drawn from the seed)
#   bash scripts/bot_table.sh compare [SEEDS]
#   (which tool or sense makes the difference: at difficulty 1, the skilled bot with everything
#   on, then with each switch off once, then the naive bot)
#
# WITHOUT (the fourth argument, else the WITHOUT environment variable) is a space-separated list
# of what to switch off in turn, each a comma list for --bot-without ("hiding,hearing") or "-"
# for nothing: "- hiding weapons" plays each row with everything on, then without hiding, then
# without weapons. The table's "without" column shows it.
#
# Needs a built build/dreadhouse (scripts/build.sh). Each run is headless and deterministic, so
# the table comes out the same on every machine. JOBS=N sets the runs at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = compare ]; then
  seeds=${2:-40}
  # Each row as "DIFFICULTY SKILL WITHOUT".
  rows="1 skilled -
1 skilled hiding
1 skilled weapons
1 skilled decoys
1 skilled shutdoors
1 skilled hearing
1 naive -"
else
  seeds=${1:-40}
  rows=$(for difficulty in ${2:-0 1 2}; do
    for skill in ${3:-skilled naive}; do
      for without in ${4:-${WITHOUT:--}}; do echo "$difficulty $skill $without"; done
    done
  done)
fi
jobs=${JOBS:-$(nproc)}
bin=build/dreadhouse
[ -x "$bin" ] || { echo "bot_table: build $bin first (bash scripts/build.sh)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One run: its whole output in $out/ROUTE-DIFFICULTY-SKILL-WITHOUT-SEED.
run() {
  local route=$1 difficulty=$2 skill=$3 without=$4 seed=$5 data
  local off=()
  [ "$without" = - ] || off=(--bot-without "$without")
  data=$(mktemp -d)
  nice "$bin" --headless --scene GameScene --bot "$route" --bot-skill "$skill" "${off[@]}" --difficulty "$difficulty" \
    --seed "$seed" --data-dir "$data" >"$out/$route-$difficulty-$skill-$without-$seed" 2>&1 || true
  rm -rf "$data"
}
export -f run
export bin out

for route in boat helicopter; do
  while read -r difficulty skill without; do
    for seed in $(seq 1 "$seeds"); do echo "$route $difficulty $skill $without $seed"; done
  done <<<"$rows"
done | xargs -P "$jobs" -n 5 bash -c 'run "$@"' _

echo "| route | difficulty | skill | without | runs | wins | captures | stuns | decoys | hides | mean game time of a win (s) |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for route in boat helicopter; do
  while read -r difficulty skill without; do
    runs=0 wins=0 captures=0 stuns=0 decoys=0 hides=0 wintime=0
    for seed in $(seq 1 "$seeds"); do
      f="$out/$route-$difficulty-$skill-$without-$seed"
      if ! grep -qE '^\[I\] bot: (won|lost) by ' "$f"; then
        echo "bot_table: no summary from the $route run at difficulty $difficulty ($skill, without $without) with seed $seed" >&2
        exit 1
      fi
      runs=$((runs + 1))
      captures=$((captures + $(grep -c '^\[I\] capture: the player is caught on day' "$f" || true)))
      stuns=$((stuns + $(grep -c '^\[I\] bot: stunned ' "$f" || true)))
      decoys=$((decoys + $(grep -c '^\[I\] bot: threw ' "$f" || true)))
      hides=$((hides + $(grep -c '^\[I\] bot: hid in ' "$f" || true)))
      if grep -q '^\[I\] win: the player escaped on day' "$f"; then
        wins=$((wins + 1))
        # "bot: won by boat in 312.4 s game time, 0 captures"
        t=$(grep -E '^\[I\] bot: won by ' "$f" | sed -E 's/.* in ([0-9.]+) s game time.*/\1/')
        wintime=$(awk -v a="$wintime" -v b="$t" 'BEGIN { print a + b }')
      fi
    done
    awk -v r="$route" -v d="$difficulty" -v s="$skill" -v o="$without" -v n="$runs" -v w="$wins" -v c="$captures" -v st="$stuns" \
      -v de="$decoys" -v h="$hides" -v wt="$wintime" 'BEGIN {
      printf "| %s | %s | %s | %s | %d | %d | %d | %d | %d | %d | %s |\n", r, d, s, o, n, w, c, st, de, h, w ? sprintf("%.1f", wt / w) : "-" }'
  done <<<"$rows"
done
