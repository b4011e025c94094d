#!/usr/bin/env bash
# Takes pictures of the program connected to the simulator. Runs offscreen; the program grabs its
# own window (--screenshot). Groups:
#   docs, tests   the documentation's pictures (the default): the device page for 16 x 16
#                 (crosspoint grid), 32 x 16 (port buttons), 144 x 144 and 255 x 255, the extender
#                 controls after "Refresh all", and the pages their tests fill
#   pages         every page in English and Chinese, small and large matrices, on a 1600 x 900
#                 and a 1920 x 1200 screen and at 200 %, into OUT_DIR/pages/ (for review; not kept
#                 in the repository); or one of its sets by name, such as zh_16x16
# Usage: tools/take_screenshots.sh [BUILD_DIR [OUT_DIR [GROUP...]]]   (default build,
#        docs/screenshots, docs tests)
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

# A 1600 x 900 screen, on which the window must fit; a shot may name another (screen=... shot).
screens=$(pwd)/tests/common
screen=$screens/offscreen_1600x900.json
# English, or zh for the shipped Chinese language file, picked as on a Chinese system.
language=en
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
  local locale=C.UTF-8
  if [ "$language" = zh ]; then
    cp "$bin_dir/Language-中文.ini" "$run/program/"
    locale=zh_CN.UTF-8
  fi
  "$bin_dir/qelvo-devsim" --pty "$run/pty" --outputs "$outputs" --inputs "$inputs" --no-search \
    ${devsim_options:-} --log "$run/devsim.jsonl" >"$run/devsim.out" 2>&1 &
  devsim_pid=$!
  for _ in $(seq 100); do
    [ -e "$run/pty" ] && break
    sleep 0.05
  done
  # The device node itself, as a user would pick it, rather than the simulator's long link name.
  local port
  port=$(readlink -f "$run/pty")
  mkdir -p "$(dirname "$out_dir/$name.png")"
  local args=(--port "$port" --screenshot "$out_dir/$name.png" --screenshot-after "$after" "$@")
  if ! LC_ALL=$locale LANG=$locale LANGUAGE= HOME="$run" XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" \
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

# Only the groups named on the command line after the folders, or the documentation's.
shift $(($# > 2 ? 2 : $#))
[ $# -eq 0 ] && set -- docs tests
in_pages=0
wanted() { [[ " $* " == *" $group "* ]] || { [ "$in_pages" = 1 ] && [[ " $* " == *" pages "* ]]; }; }
# The administrator's password the engineer view asks for, as the program's accounts file holds it.
admin_password=$(sed -n 's/^Administrator=\([^\r]*\).*/\1/p' "$bin_dir/accounts.ini" | head -1)

# The text of a key in the language of the shot: a tab's caption to click.
text() {
  if [ "$language" = zh ]; then
    grep -m1 "^$1=" "$bin_dir/Language-中文.ini" | cut -d= -f2- | sed 's/[[:space:]]*$//'
  else
    echo "$2"
  fi
}

# pages PREFIX OUTPUTS INPUTS READ_MS: every page of the program for a matrix of that size, each
# taken a second after the device read of READ_MS.
pages() {
  local prefix=$1 outputs=$2 inputs=$3 read=$4
  local after=$((read + 1000)) engineer_view
  # The administrator's password typed into the prompt the engineer view asks for.
  engineer_view=(--screenshot-click "Ctrl+Shift+F2@$((read - 2000))"
    --screenshot-click "control_305=$admin_password@$((read - 1500))"
    --screenshot-click "control_307@$((read - 1000))")
  tab() { echo "--screenshot-click=$(text "$1" "$2")@$read"; }
  # The OSD page asks for the password when its tab is chosen.
  local login_after=(--screenshot-click "control_305=$admin_password@$((read + 300))"
    --screenshot-click "control_307@$((read + 600))")
  shot "$prefix"_device "$outputs" "$inputs" "$after"
  shot "$prefix"_signal "$outputs" "$inputs" "$after" "$(tab String_SettingSignal "Signal Setting")"
  shot "$prefix"_fine_tune "$outputs" "$inputs" "$after" \
    "$(tab String_PictureQuality_And_Position "FineTune:PQPosition")"
  devsim_options="--layout 2x2" shot "$prefix"_video_wall "$outputs" "$inputs" "$after" \
    "$(tab String_TVWall "Video Wall")"
  shot "$prefix"_network "$outputs" "$inputs" "$after" "$(tab String_SettingNetwork "Network Setting")"
  shot "$prefix"_advanced_switch "$outputs" "$inputs" "$after" \
    "$(tab String_Advanced_Switch "Advanced Switch")"
  shot "$prefix"_osd "$outputs" "$inputs" "$((after + 600))" "$(tab String_OSD_CTRL "OSD CTRL")" \
    "${login_after[@]}"
  shot "$prefix"_login "$outputs" "$inputs" "$after" --screenshot-click "Ctrl+Shift+F2@$read" \
    --screenshot-widget LoginDialog
  shot "$prefix"_engineer_signal "$outputs" "$inputs" "$after" "${engineer_view[@]}" \
    "$(tab String_SettingSignal "Signal Setting")"
  shot "$prefix"_engineer_osd "$outputs" "$inputs" "$after" "${engineer_view[@]}" \
    "$(tab String_OSD_CTRL "OSD CTRL")"
  shot "$prefix"_engineer_uart "$outputs" "$inputs" "$after" "${engineer_view[@]}" \
    "$(tab String_SettingUART "UART Setting")"
  shot "$prefix"_debug_window "$outputs" "$inputs" "$after" "${engineer_view[@]}" \
    --screenshot-widget DebugWindow
}

# Enough time for the whole device read (a request each 50 ms or so) and the extender answers.
group=docs
if wanted "$@"; then
shot device_page_16x16 16 16 4000
shot device_page_32x16 32 16 6000
shot device_page_144x144 144 144 20000
shot device_page_255x255 255 255 30000
shot extender_refresh_all 16 16 6000 --screenshot-click "Refresh all@3000" \
  --screenshot-widget ExtenderArea
fi

in_pages=1
group=en_16x16 && wanted "$@" && pages pages/$group 16 16 4000
group=en_144x144 && wanted "$@" && pages pages/$group 144 144 8000
group=zh_16x16 && wanted "$@" && language=zh pages pages/$group 16 16 4000
group=zh_144x144 && wanted "$@" && language=zh pages pages/$group 144 144 8000
group=en_1920x1200_255x255 && wanted "$@" &&
  screen=$screens/offscreen_1920x1200.json pages pages/$group 255 255 10000
group=en_scale2_16x16 && wanted "$@" &&
  screen=$screens/offscreen_1920x1200_scale2.json pages pages/$group 16 16 4000
group=zh_scale2_72x72 && wanted "$@" &&
  screen=$screens/offscreen_1920x1200_scale2.json language=zh pages pages/$group 72 72 6000

in_pages=0
group=tests
wanted "$@" || exit 0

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
