#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for SECONDS each (default 600), at most JOBS at a
# time (default 6) and niced, each from its seeds with a working corpus in build-fuzz/corpus/.
# Prints one line per target: executions, corpus size and whether it found anything; a finding's
# input is left as build-fuzz/findings/<target>/crash-* to be kept as a seed once fixed.
# Usage: tools/run_fuzzers.sh [SECONDS] [JOBS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-6}
shift 2 2>/dev/null || shift $#
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
out=build-fuzz/fuzz-runs
mkdir -p "$out"

run_one() {
  local target=$1 name=${1#fuzz_}
  local corpus=build-fuzz/corpus/$name findings=build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 10 "build-fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "fuzz/seeds/$name" \
    >"$out/$name.log" 2>&1
  local rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log" | tail -1)
  printf '%-18s exit %d, %s executions, corpus %s files, findings: %s\n' "$name" "$rc" \
    "${runs:-?}" "$(ls "$corpus" | wc -l)" "$(ls "$findings" | tr '\n' ' ')"
}

running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
