#!/usr/bin/env bash
# Measures click to wire through a real X server: starts Xvfb on a free display, runs
# bench_click_x (Google Benchmark; 5 repetitions of 60 clicks each) and prints for every target
# and size the median time from the injected mouse event to the whole frame on the far side of
# the pseudo-terminal, beside the reference window of the same process, with their difference.
# Usage: tools/measure_click.sh [BUILD_DIR [BENCHMARK_OPTION...]]   (default build-release), e.g.
#   tools/measure_click.sh build-release --benchmark_filter='size:255'

set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-release}
shift || true
bench="$build_dir/bin/bench_click_x"
[ -x "$bench" ] || bench="$build_dir/bench/bench_click_x"
if [ ! -x "$bench" ]; then
  echo "bench_click_x is missing: tools/build.sh release bench_click_x" >&2
  exit 1
fi
display=
for number in $(seq 91 140); do
  if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
    display=":$number"
    break
  fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
work=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
DISPLAY="$display" "$bench" --benchmark_format=json --benchmark_out="$work/click.json" \
  --benchmark_out_format=json "$@" >/dev/null
python3 - "$work/click.json" <<'PYTHON'
import json, sys

TARGETS = {0: "reference window", 1: "routing page", 2: "whole main window"}
results = {}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("aggregate_name") != "median":
        continue
    # BM_XClickToWire/target:1/size:16/iterations:60/repeats:5/manual_time_median
    fields = dict(part.split(":") for part in run["run_name"].split("/")[1:] if ":" in part)
    results[(int(fields["target"]), int(fields["size"]))] = run["real_time"]
for size in sorted({size for _, size in results}):
    reference = results.get((0, size))
    view = "grid, on the press" if size <= 16 else "Switch in the port button view, on the release"
    print(f"{size}x{size} ({view}): reference window {reference:.0f} us")
    for target in (1, 2):
        value = results.get((target, size))
        if value is None or reference is None:
            continue
        print(f"  {TARGETS[target]}: {value:.0f} us, {value - reference:+.0f} us against the "
              f"reference, ratio {value / reference:.2f}")
PYTHON
