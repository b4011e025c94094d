#!/usr/bin/env bash
# Soak under faults: qelvo-ctl (over TCP and a pseudo-terminal) against one qelvo-devsim, and the
# desktop program (built in-process by soak_desktop and driven through its widgets) against
# another, both simulators dropping, damaging, delaying, cutting and closing, until simulator A
# has taken SOAK_REQUESTS requests (default 10000). Then the faults stop: a fresh qelvo-ctl, and
# the desktop program after a reconnect and "Refresh all", must read the routes the simulators
# hold. Checks that nothing crashes or hangs, that the desktop program's memory and threads stay
# flat, that no request is in flight twice within one run and that every failure is reported as
# one. The traffic log of simulator A names the qelvo-ctl run of every request ("run", counted per
# transport, as in the failure lines). Prints the figures; exits non-zero on any violation.
# Usage: tools/soak.sh [BIN_DIR]   (default build/bin)
set -uo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/bin}" && pwd)
target=${SOAK_REQUESTS:-10000}
limit_s=${SOAK_LIMIT_S:-2400} # the watchdog of the whole run
work=$(mktemp -d "${TMPDIR:-/tmp}/qelvo-soak.XXXXXX")
failures=0
pids=()

fail() {
  echo "soak: FAIL: $*" >&2
  failures=$((failures + 1))
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  exec 7>&- 2>/dev/null
  [ "${SOAK_KEEP:-0}" = 1 ] && echo "soak: files kept in $work" || rm -rf "$work"
}
trap cleanup EXIT

# Copies of the programs in folders of their own, so config.ini beside them stays in $work.
for program in soak_desktop qelvo-ctl; do
  if [ ! -x "$bin/$program" ]; then
    echo "soak: $bin/$program is not built" >&2
    exit 1
  fi
  mkdir -p "$work/$program"
  cp "$bin/$program" "$bin/accounts.ini" "$work/$program/"
done
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 QELVO_BIN_DIR="$bin"
mkdir -p "$HOME"

# Every fault of the soak, the same on both simulators but for the seed.
faults=(--drop-every 97 --junk-every 53 --bad-checksum-every 71 --delay-ms 450 --delay-every 89
  --gap-every 13 --gap-ms 30 --noise-every 41 --switch-every 29 --close-every 331
  --close-mid-frame)
# Simulator A for qelvo-ctl, over TCP and a pseudo-terminal.
mkfifo "$work/a.in"
"$bin/qelvo-devsim" --outputs 16 --inputs 16 --no-search --console --log "$work/a.jsonl" \
  --pty "$work/ttyA" --tcp-server 127.0.0.1:0 "${faults[@]}" --fault-seed 7 \
  <"$work/a.in" >"$work/a.out" 2>"$work/a.err" &
pids+=($!)
exec 7>"$work/a.in"
# The desktop program, built in-process in soak_desktop and driven through its widgets, with its
# own simulator B on a pseudo-terminal (see tests/reliability/soak_desktop.cpp).
settle_s=${SOAK_SETTLE_S:-45} # the memory and thread baseline comes after the start-up
"$work/soak_desktop/soak_desktop" --pty "$work/ttyB" --log "$work/b.jsonl" \
  --stop-file "$work/desktop.stop" --settle-s "$settle_s" --limit-s "$limit_s" -- \
  --outputs 16 --inputs 16 --no-search "${faults[@]}" --fault-seed 11 \
  >"$work/desktop.out" 2>"$work/desktop.err" &
desktop=$!
pids+=($desktop)
for _ in $(seq 100); do
  grep -q "tcp-server" "$work/a.out" 2>/dev/null && [ -e "$work/ttyB" ] && break
  sleep 0.1
done
port=$(sed -n 's/.*tcp-server [0-9.]*:\([0-9]*\).*/\1/p' "$work/a.out" | head -1)
if [ -z "$port" ] || [ ! -e "$work/ttyB" ]; then
  echo "soak: the simulators did not start" >&2
  cat "$work/a.err" "$work/desktop.out" "$work/desktop.err" >&2
  exit 1
fi

requests() {
  local count
  count=$(grep -c '"dir":"rx"' "$work/a.jsonl" 2>/dev/null)
  echo "${count:-0}"
}
ctl() { timeout 60 "$work/qelvo-ctl/qelvo-ctl" "$@"; }

# Tells simulator A which run of qelvo-ctl uses a transport from now on, so that its log names
# the run of every request (one run's process ends before the next starts, on the same
# pseudo-terminal); waits until the simulator has it, at most 5 s.
name_run() {
  local transport=$1 run=$2
  echo "run $transport $run" >&7
  for _ in $(seq 500); do
    grep -qxF "run $transport $run" "$work/a.out" && return 0
    sleep 0.01
  done
  echo "soak: simulator A did not confirm run $run on $transport" >&2
}

# One qelvo-ctl loop per transport; each run's exit code must be 0 (done) or 1 (a failure it
# reported on standard error): 2 is a usage fault, 124 a hang, above 128 a crash. The message of
# every reported failure is kept, to tell the failures apart in the figures.
ctl_loop() {
  local name=$1 transport=$2 runs=0 done_runs=0 failed_runs=0 rc started_us run_ms
  shift 2
  local -a link=("$@")
  while [ "$(requests)" -lt "$target" ] && [ ! -e "$work/stop" ]; do
    runs=$((runs + 1))
    name_run "$transport" "$runs"
    started_us=${EPOCHREALTIME/./}
    if [ $((runs % 3)) -eq 0 ]; then
      ctl "${link[@]}" route $((RANDOM % 16 + 1)) $((RANDOM % 16 + 1)) \
        >"$work/$name.stdout" 2>"$work/$name.stderr"
    else
      ctl "${link[@]}" --json status >"$work/$name.stdout" 2>"$work/$name.stderr"
    fi
    rc=$?
    run_ms=$(((${EPOCHREALTIME/./} - started_us) / 1000))
    case $rc in
      0)
        done_runs=$((done_runs + 1))
        [ -s "$work/$name.stdout" ] || echo "run $runs: success without a result" >>"$work/$name.bad"
        ;;
      1)
        failed_runs=$((failed_runs + 1))
        if [ -s "$work/$name.stderr" ]; then
          echo "$run_ms $(tail -1 "$work/$name.stderr" | sed "s|$work/||")" >>"$work/$name.failures"
        else
          echo "run $runs: failure without a message" >>"$work/$name.bad"
        fi
        ;;
      *) echo "run $runs: exit code $rc: $(tail -3 "$work/$name.stderr")" >>"$work/$name.bad" ;;
    esac
  done
  echo "$runs $done_runs $failed_runs" >"$work/$name.counts"
}
ctl_loop tcp tcp-server --net "tcp-client:127.0.0.1:$port" &
loop_tcp=$!
ctl_loop pty pty --port "$work/ttyA" &
loop_pty=$!

# Meanwhile: the watchdog, and the desktop program must stay alive.
started=$SECONDS
while kill -0 "$loop_tcp" 2>/dev/null || kill -0 "$loop_pty" 2>/dev/null; do
  if ! kill -0 "$desktop" 2>/dev/null; then
    fail "the desktop program died: $(tail -5 "$work/desktop.out" "$work/desktop.err")"
    touch "$work/stop"
    break
  fi
  if [ $((SECONDS - started)) -gt "$limit_s" ]; then
    fail "not done after $limit_s s: $(requests) requests"
    touch "$work/stop"
    break
  fi
  sleep 0.5
done
wait "$loop_tcp" "$loop_pty"
soak_s=$((SECONDS - started))
for name in tcp pty; do
  [ -s "$work/$name.bad" ] && fail "qelvo-ctl over $name: $(head -5 "$work/$name.bad")"
done

[ "$(requests)" -ge "$target" ] || fail "only $(requests) of $target requests were made"

# The faults end; a new connection must read the whole device as the simulator holds it. The
# desktop program does the same by itself once it sees its stop file.
touch "$work/desktop.stop"
name_run tcp-server final
echo "faults off" >&7
sleep 1
echo "routes" >&7
sleep 0.5
device_routes=$(grep '^routes ' "$work/a.out" | tail -1 | cut -d' ' -f2-)
ctl --net "tcp-client:127.0.0.1:$port" --json status >"$work/final.json" 2>"$work/final.err" ||
  fail "qelvo-ctl status after the faults: $(cat "$work/final.err")"
read_routes=$(python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
print(" ".join(str(r["input"]) for r in sorted(doc["routes"], key=lambda r: r["output"])))
' "$work/final.json" 2>/dev/null)
[ -n "$device_routes" ] && [ "$device_routes" = "$read_routes" ] ||
  fail "routes read after the faults differ: device [$device_routes], read [$read_routes]"
echo "soak: qelvo-ctl after the faults: simulator [$device_routes], read [$read_routes]"

# The desktop program reconnects, refreshes, compares, waits for Qt's idle pool threads and
# closes its window: well within two minutes.
for _ in $(seq 240); do kill -0 "$desktop" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$desktop" 2>/dev/null; then
  fail "the desktop program did not end within 2 minutes of the stop: $(tail -3 "$work/desktop.out")"
  kill -TERM "$desktop"
fi
wait "$desktop"
desktop_rc=$?
cat "$work/desktop.out"
grep -v "QStandardPaths" "$work/desktop.err" | tail -5
[ "$desktop_rc" -eq 0 ] || fail "the desktop program: exit code $desktop_rc"

# The traffic logs: requests, faults, and no request in flight twice.
python3 tools/soak_log_check.py "$work/a.jsonl" "$work/b.jsonl" >"$work/check.out" ||
  fail "traffic log: $(tail -5 "$work/check.out")"
cat "$work/check.out"
read -r tcp_runs tcp_done tcp_failed <"$work/tcp.counts"
read -r pty_runs pty_done pty_failed <"$work/pty.counts"
echo "soak: $soak_s s; qelvo-ctl runs: tcp $tcp_runs ($tcp_done done, $tcp_failed reported failures)," \
  "pty $pty_runs ($pty_done done, $pty_failed reported failures)"
for name in tcp pty; do
  [ -s "$work/$name.failures" ] || continue
  echo "soak: qelvo-ctl failures over $name by message (runs, seconds they took):"
  awk '{ ms = $1; $1 = ""; runs[$0]++; time[$0] += ms }
    END { for (m in runs) printf "soak:   %5d %7.1f s %s\n", runs[m], time[m] / 1000, m }' \
    "$work/$name.failures" | sort -k2 -rn
done
if [ "$failures" -gt 0 ]; then
  echo "soak: $failures check(s) failed"
  exit 1
fi
echo "soak: passed"
