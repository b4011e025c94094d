#!/usr/bin/env bash
# Measures what a user waits for on the serial line against the line's own floor: the desktop
# program's connect read, "qelvo-ctl status" and "qelvo-ctl route IN OUT", each against a fresh
# qelvo-devsim that carries its bytes at 57600 baud 8N1 (--pace-baud), as the device's wire does.
#
# The floor of a run comes from the simulator's traffic log of that run: the same requests and
# answers, carried at the line's rate (5760 bytes/s each way) by a tool that loses no time of
# its own. It writes each request when the one before was answered (the first answer frame
# ends the wait) plus the writer's pause of 50 ms, sends the RX probe no sooner than 500 ms after
# the device information answer (the connect flow's timer), and waits for a request the device
# left unanswered as long as the tool was seen to wait. Prints per run the time the read took on
# the line (first request received to last answer delivered, in the simulator's clock), the
# floor and their ratio, and for qelvo-ctl also the process's wall time against the floor; then
# the medians of the ratios. Runs of the three kinds alternate.
# Usage: tools/measure_wire.sh [BUILD_DIR [RUNS [SIZE...]]]
#        (default build-release if built, else build; 5 runs; sizes 16x16 and 255x255)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-}
if [ -z "$build_dir" ]; then
  build_dir=build-release
  [ -x "$build_dir/bin/qelvo-ctl" ] || build_dir=build
fi
runs=${2:-5}
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(16x16 255x255)
bin_dir=$(cd "$build_dir/bin" && pwd)
for program in qelvo-pc-tool qelvo-ctl qelvo-devsim accounts.ini; do
  if [ ! -e "$bin_dir/$program" ]; then
    echo "$bin_dir/$program is missing: build $build_dir first" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exec python3 "$(pwd)/tools/wire_floor.py" "$bin_dir" "$work" "$runs" "${sizes[@]}"
