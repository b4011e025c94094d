#!/usr/bin/env bash
# Measures the resident memory of qelvo-pc-tool connected to the simulator with a large matrix:
# VmRSS and its peak VmHWM from /proc once the whole device has been read.
# Usage: tools/measure_memory.sh [BUILD_DIR [OUTPUTS INPUTS [SETTLE_S]]]   (build-release 255 255 45)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-release}
outputs=${2:-255}
inputs=${3:-255}
settle=${4:-45}
bin_dir=$(cd "$build_dir/bin" && pwd)

work=$(mktemp -d)
devsim_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null && wait "$devsim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/program"
cp "$bin_dir/qelvo-pc-tool" "$bin_dir/accounts.ini" "$work/program/"
"$bin_dir/qelvo-devsim" --pty "$work/pty" --outputs "$outputs" --inputs "$inputs" --no-search \
  --log "$work/devsim.jsonl" >/dev/null 2>&1 &
devsim_pid=$!
for _ in $(seq 100); do
  [ -e "$work/pty" ] && break
  sleep 0.05
done
HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  QT_QPA_PLATFORM=offscreen "$work/program/qelvo-pc-tool" --port "$work/pty" >/dev/null 2>&1 &
program_pid=$!

# The read of a large matrix takes a while: report at intervals until the settle time.
for second in $(seq "$settle"); do
  sleep 1
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the program ended early" >&2
    exit 1
  fi
  if [ $((second % 5)) -eq 0 ] || [ "$second" -eq "$settle" ]; then
    requests=$(grep -c '"dir":"rx"' "$work/devsim.jsonl" || true)
    awk -v s="$second" -v n="$requests" '/^VmRSS/ {rss = $2} /^VmHWM/ {hwm = $2}
      END {printf "%3d s: VmRSS %6.1f MB, VmHWM %6.1f MB, %d requests received by the simulator\n",
           s, rss / 1024, hwm / 1024, n}' "/proc/$program_pid/status"
  fi
done
