#!/usr/bin/env bash
# Makes the Debian package: an optimised build in build-package/ without tests and benchmarks,
# CPack, then lintian (errors fail), and a run of the programs out of the unpacked package: the
# simulator on a pseudo-terminal and qelvo-ctl and qelvo-pc-tool (offscreen) against it.
# Usage: tools/package.sh            prints the path of the .deb last
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build_dir=build-package
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELVO_BUILD_TESTS=OFF \
    -DQELVO_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build_dir" -j "${JOBS:-6}"
rm -f "$build_dir"/qelvo-pc-tool_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/qelvo-pc-tool_*.deb)

echo "== lintian $deb"
lintian --fail-on error "$deb"

echo "== the unpacked package runs"
work=$(mktemp -d)
devsim_pid=
cleanup() {
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$work/root"
bin="$work/root/usr/bin"
"$bin/qelvo-ctl" --version
"$bin/qelvo-devsim" --pty "$work/tty" --no-search >"$work/devsim.out" 2>&1 &
devsim_pid=$!
for _ in $(seq 50); do [ -e "$work/tty" ] && break; sleep 0.1; done
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
"$bin/qelvo-ctl" --quiet --port "$work/tty" status >/dev/null
QT_QPA_PLATFORM=offscreen "$bin/qelvo-pc-tool" --port "$work/tty" \
  --screenshot "$work/window.png" --screenshot-after 3000 >/dev/null 2>&1
[ -s "$work/window.png" ] || { echo "the packaged program showed no window" >&2; exit 1; }
[ -s "$XDG_DATA_HOME/ostrelkit/config.ini" ] || { echo "no config.ini in the data folder" >&2; exit 1; }
dpkg-deb -f "$deb" Package Version Depends
echo "$deb"
