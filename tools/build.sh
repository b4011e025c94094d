#!/usr/bin/env bash
# Configures once and builds incrementally. Usage: tools/build.sh [PRESET] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
shift || true
binary_dir=build
[ "$preset" != debug ] && binary_dir=build-$preset
if [ ! -f "$binary_dir/build.ninja" ]; then
  cmake --preset "$preset" >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "$binary_dir" --target "$@"
else
  cmake --build "$binary_dir"
fi
