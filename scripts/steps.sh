# Shared by play.sh and test.sh (sourced, not run): each step prints one line and keeps the whole
# output of its tools (apt, cmake, ninja) in a log file under build/logs/.
#
#   step NAME LOG COMMAND...   runs COMMAND with its output in LOG and prints "NAME: done (N s; log: LOG)";
#                              on failure it prints the last lines of LOG and its path, and exits
#                              with COMMAND's exit code
#   setup_step LOG COMMAND...  the same for the set-up, whose line ends with what it did (its last line)
#   build_step WHAT LOG COMMAND...  the same for a build ("build: WHAT ready"), whose line also counts
#                              the compiler's warnings (of the files compiled this time), and whose
#                              failure shows the log from ninja's first FAILED line

LOG_DIR=${BUILD_DIR:-build}/logs
mkdir -p "$LOG_DIR"

_step() {
  local name=$1 log=$2 kind=$3 what=$4 started=$SECONDS code=0
  shift 4
  printf '%s: ' "$name"
  "$@" >"$log" 2>&1 || code=$?
  if [ "$code" -eq 0 ]; then
    if [ "$kind" = build ]; then
      local n
      n=$(grep -c 'warning:' "$log" || true)
      what="$what ready"
      if [ "$n" -gt 0 ]; then what="$what, $n compiler warning$([ "$n" -gt 1 ] && echo s) in what was compiled"; fi
    elif [ "$kind" = setup ]; then
      what=$(tail -n 1 "$log" | sed 's/^setup: //')
    fi
    echo "$what ($((SECONDS - started)) s; log: $log)"
    return 0
  fi
  local first
  first=$(grep -n -m 1 '^FAILED:' "$log" | cut -d: -f1 || true)
  if [ "$kind" = build ] && [ -n "$first" ]; then
    echo "failed (exit $code) after $((SECONDS - started)) s; its log from the first failure:"
    tail -n +"$first" "$log" | head -n 40 | sed 's/^/    /'
  else
    echo "failed (exit $code) after $((SECONDS - started)) s; the last lines of its log:"
    tail -n 40 "$log" | sed 's/^/    /'
  fi
  echo "$name: the whole log is $log"
  exit "$code"
}

step() { _step "$1" "$2" plain done "${@:3}"; }
setup_step() { _step setup "$1" setup "" "${@:2}"; }
build_step() { _step build "$2" build "$1" "${@:3}"; }
