#!/usr/bin/env bash
# Starts qelvo-devsim on a pseudo-terminal and the program with --port set to it. Without a
# display the program runs on a virtual display (Xvfb), so that it still comes up.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
link_dir=$(mktemp -d "${TMPDIR:-/tmp}/qelvo-run.XXXXXX")
pty="$link_dir/ttyQELVO"

"$bin/qelvo-devsim" --pty "$pty" &
simulator=$!
cleanup() {
  kill "$simulator" 2>/dev/null || true
  wait "$simulator" 2>/dev/null || true
  rm -rf "$link_dir"
}
trap cleanup EXIT INT TERM

for _ in $(seq 50); do
  [ -e "$pty" ] && break
  sleep 0.1
done
if [ ! -e "$pty" ]; then
  echo "qelvo-devsim did not create $pty" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display available: starting the program on a virtual display (Xvfb)."
  xvfb-run -a -s "-screen 0 1600x1000x24" "$bin/qelvo-pc-tool" --port "$pty" "$@"
else
  "$bin/qelvo-pc-tool" --port "$pty" "$@"
fi
