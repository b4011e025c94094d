#!/usr/bin/env bash
# Takes the documentation's pictures of the program connected to the simulator: the device page
# for 16 x 16 (crosspoint grid), 32 x 16 (port buttons) and 144 x 144, and the extender controls
# after "Refresh all", and the signal pages. Runs offscreen; the program grabs its own window (--screenshot).
# Usage: tools/take_screenshots.sh [BUILD_DIR [OUT_DIR]]   (default build, docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
out_dir=$(mkdir -p "${2:-docs/screenshots}" && cd "${2:-docs/screenshots}" && pwd)
bin_dir=$(cd "$build_dir/bin" && pwd)
for program in qelvo-pc-tool qelvo-devsim accounts.ini; do
  if [ ! -e "$bin_dir/$program" ]; then
    echo "$bin_dir/$program is missing: build $build_dir first" >&2
    exit 1
  fi
done

# A 1600 x 900 screen, on which the window must fit.
screen=$(pwd)/tests/common/offscreen_1600x900.json
work=$(mktemp -d)
devsim_pid=
cleanup() {
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null && wait "$devsim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shot NAME OUTPUTS INPUTS AFTER_MS [PROGRAM_OPTION...]
shot() {
  local name=$1 outputs=$2 inputs=$3 after=$4
  shift 4
  local run="$work/$name"
  mkdir -p "$run/program"
  # A copy of the program per picture: it writes config.ini and its language file beside itself.
  cp "$bin_dir/qelvo-pc-tool" "$bin_dir/accounts.ini" "$run/program/"
  "$bin_dir/qelvo-devsim" --pty "$run/pty" --outputs "$outputs" --inputs "$inputs" --no-search \
    --log "$run/devsim.jsonl" >"$run/devsim.out" 2>&1 &
  devsim_pid=$!
  for _ in $(seq 100); do
    [ -e "$run/pty" ] && break
    sleep 0.05
  done
  # The device node itself, as a user would pick it, rather than the simulator's long link name.
  local port
  port=$(readlink -f "$run/pty")
  local args=(--port "$port" --screenshot "$out_dir/$name.png" --screenshot-after "$after" "$@")
  if ! HOME="$run" XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" \
    XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM="offscreen:configfile=$screen" \
    timeout 60 "$run/program/qelvo-pc-tool" "${args[@]}" >"$run/program.out" 2>&1; then
    echo "taking $name failed:" >&2
    cat "$run/program.out" >&2
    exit 1
  fi
  grep -h "^screenshot: no button" "$run/program.out" >&2 || true
  kill "$devsim_pid" 2>/dev/null || true
  wait "$devsim_pid" 2>/dev/null || true
  devsim_pid=
  echo "$out_dir/$name.png"
}

# Enough time for the whole device read (a request each 50 ms or so) and the extender answers.
shot device_page_16x16 16 16 4000
shot device_page_32x16 32 16 6000
shot device_page_144x144 144 144 20000
shot device_page_255x255 255 255 30000
shot extender_refresh_all 16 16 6000 --screenshot-click "Refresh all@3000" \
  --screenshot-widget ExtenderArea

# The network and UART setting pages, filled by their page tests.
for test in tst_network_page tst_uart_page; do
  if [ -x "$bin_dir/$test" ]; then
    QT_QPA_PLATFORM=offscreen QELVO_SCREENSHOT_DIR="$out_dir" QELVO_BIN_DIR="$bin_dir" \
      "$bin_dir/$test" >/dev/null
  fi
done
echo "$out_dir/network_page.png"
echo "$out_dir/uart_page.png"

# The signal settings and fine-tune pages, taken by their test against the simulator.
if [ -x "$bin_dir/tst_signal_end_to_end" ]; then
  QT_QPA_PLATFORM="offscreen:configfile=$(pwd)/tests/common/offscreen_1920x1200.json" \
    QELVO_SCREENSHOT_DIR="$work/signal" QELVO_BIN_DIR="$bin_dir" \
    "$bin_dir/tst_signal_end_to_end" >/dev/null
  cp "$work/signal/signal_settings_72x72.png" "$out_dir/signal_settings.png"
  cp "$work/signal/signal_settings_16x16_chinese.png" "$out_dir/signal_settings_chinese.png"
  cp "$work/signal/fine_tune_72x72.png" "$out_dir/fine_tune.png"
  echo "$out_dir/signal_settings.png"
  echo "$out_dir/signal_settings_chinese.png"
  echo "$out_dir/fine_tune.png"
fi
