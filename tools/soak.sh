#!/usr/bin/env bash
# Soak under faults: qelvo-ctl (over TCP and a pseudo-terminal) and qelvo-pc-tool (over another
# pseudo-terminal) against two qelvo-devsim processes that drop, damage, delay, cut and close,
# until the simulator has taken SOAK_REQUESTS requests (default 10000). Then the faults stop and
# a fresh qelvo-ctl must read the routes the simulator holds. Checks that nothing crashes or hangs,
# that the desktop program's memory and threads stay flat, that no request is in flight twice and
# that every failure is reported as one. Prints the figures; exits non-zero on any violation.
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
  exec 7>&- 8>&- 2>/dev/null
  [ "${SOAK_KEEP:-0}" = 1 ] && echo "soak: files kept in $work" || rm -rf "$work"
}
trap cleanup EXIT

# Copies of the programs in folders of their own, so config.ini beside them stays in $work.
for program in qelvo-pc-tool qelvo-ctl; do
  mkdir -p "$work/$program"
  cp "$bin/$program" "$bin/accounts.ini" "$work/$program/"
done
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
mkdir -p "$HOME"

# Simulator A for qelvo-ctl: every fault. Simulator B for the desktop program: the faults of
# the answers and front-panel switches; its link stays up, since the program does not reconnect
# by itself.
mkfifo "$work/a.in" "$work/b.in"
"$bin/qelvo-devsim" --outputs 16 --inputs 16 --no-search --console --log "$work/a.jsonl" \
  --pty "$work/ttyA" --tcp-server 127.0.0.1:0 \
  --drop-every 97 --junk-every 53 --bad-checksum-every 71 --delay-ms 450 --delay-every 89 \
  --gap-every 13 --gap-ms 30 --noise-every 41 --switch-every 29 --close-every 331 \
  --close-mid-frame --fault-seed 7 <"$work/a.in" >"$work/a.out" 2>"$work/a.err" &
pids+=($!)
"$bin/qelvo-devsim" --outputs 16 --inputs 16 --no-search --console --log "$work/b.jsonl" \
  --pty "$work/ttyB" --junk-every 7 --bad-checksum-every 11 --gap-every 5 --noise-every 9 \
  --fault-seed 11 <"$work/b.in" >"$work/b.out" 2>"$work/b.err" &
pids+=($!)
exec 7>"$work/a.in" 8>"$work/b.in"
for _ in $(seq 100); do
  grep -q "tcp-server" "$work/a.out" 2>/dev/null && [ -e "$work/ttyB" ] && break
  sleep 0.1
done
port=$(sed -n 's/.*tcp-server [0-9.]*:\([0-9]*\).*/\1/p' "$work/a.out" | head -1)
if [ -z "$port" ] || [ ! -e "$work/ttyB" ]; then
  echo "soak: the simulators did not start" >&2
  cat "$work/a.err" "$work/b.err" >&2
  exit 1
fi

"$work/qelvo-pc-tool/qelvo-pc-tool" --port "$work/ttyB" >"$work/tool.out" 2>&1 &
tool=$!
pids+=($tool)
probe() { awk -v key="$2" '$1 == key":" {print $2}' "/proc/$1/status" 2>/dev/null; }
# Threads of the start-up (Qt's pool) end after half a minute; the baseline is taken after them.
settle_s=${SOAK_SETTLE_S:-45}
rss_start=
threads_start=

requests() {
  local count
  count=$(grep -c '"dir":"rx"' "$work/a.jsonl" 2>/dev/null)
  echo "${count:-0}"
}
ctl() { timeout 60 "$work/qelvo-ctl/qelvo-ctl" "$@"; }

# One qelvo-ctl loop per transport; each run's exit code must be 0 (done) or 1 (a failure it
# reported on standard error): 2 is a usage fault, 124 a hang, above 128 a crash.
ctl_loop() {
  local name=$1 runs=0 done_runs=0 failed_runs=0 rc
  shift
  local -a link=("$@")
  while [ "$(requests)" -lt "$target" ] && [ ! -e "$work/stop" ]; do
    runs=$((runs + 1))
    if [ $((runs % 3)) -eq 0 ]; then
      ctl "${link[@]}" route $((RANDOM % 16 + 1)) $((RANDOM % 16 + 1)) \
        >"$work/$name.stdout" 2>"$work/$name.stderr"
    else
      ctl "${link[@]}" --json status >"$work/$name.stdout" 2>"$work/$name.stderr"
    fi
    rc=$?
    case $rc in
      0)
        done_runs=$((done_runs + 1))
        [ -s "$work/$name.stdout" ] || echo "run $runs: success without a result" >>"$work/$name.bad"
        ;;
      1)
        failed_runs=$((failed_runs + 1))
        [ -s "$work/$name.stderr" ] || echo "run $runs: failure without a message" >>"$work/$name.bad"
        ;;
      *) echo "run $runs: exit code $rc: $(tail -3 "$work/$name.stderr")" >>"$work/$name.bad" ;;
    esac
  done
  echo "$runs $done_runs $failed_runs" >"$work/$name.counts"
}
ctl_loop tcp --net "tcp-client:127.0.0.1:$port" &
loop_tcp=$!
ctl_loop pty --port "$work/ttyA" &
loop_pty=$!

# Meanwhile: front-panel switches for the desktop program, and the watchdog.
started=$SECONDS
switches=0
while kill -0 "$loop_tcp" 2>/dev/null || kill -0 "$loop_pty" 2>/dev/null; do
  if [ -z "$rss_start" ] && [ $((SECONDS - started)) -ge "$settle_s" ]; then
    rss_start=$(probe "$tool" VmRSS)
    threads_start=$(probe "$tool" Threads)
    [ -n "$rss_start" ] || fail "qelvo-pc-tool is not running: $(tail -5 "$work/tool.out")"
  fi
  echo "route $((RANDOM % 16 + 1)) $((RANDOM % 16 + 1))" >&8
  switches=$((switches + 1))
  if ! kill -0 "$tool" 2>/dev/null; then
    fail "qelvo-pc-tool died: $(tail -5 "$work/tool.out")"
    break
  fi
  if [ $((SECONDS - started)) -gt "$limit_s" ]; then
    fail "not done after $limit_s s: $(requests) requests"
    touch "$work/stop"
    break
  fi
  sleep 0.2
done
wait "$loop_tcp" "$loop_pty"
soak_s=$((SECONDS - started))
for name in tcp pty; do
  [ -s "$work/$name.bad" ] && fail "qelvo-ctl over $name: $(head -5 "$work/$name.bad")"
done

[ "$(requests)" -ge "$target" ] || fail "only $(requests) of $target requests were made"

# The faults end; a new connection must read the whole device as the simulator holds it.
echo "faults off" >&7
echo "faults off" >&8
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

rss_end=$(probe "$tool" VmRSS)
threads_end=$(probe "$tool" Threads)
thread_names=$(cat /proc/"$tool"/task/*/comm 2>/dev/null | sort | uniq -c | tr -s ' \n' ' ')
if kill -0 "$tool" 2>/dev/null; then
  kill -TERM "$tool"
  for _ in $(seq 100); do kill -0 "$tool" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$tool" 2>/dev/null; then
    fail "qelvo-pc-tool did not end within 10 s of SIGTERM"
  else
    wait "$tool" || fail "qelvo-pc-tool ended with exit code $?"
  fi
fi
[ -n "$rss_start" ] || fail "the run ended before the baseline at $settle_s s"
[ -n "$rss_end" ] && [ "$rss_end" -le $((${rss_start:-0} * 3 / 2 + 8192)) ] ||
  fail "qelvo-pc-tool's memory grew: $rss_start kB -> ${rss_end:-?} kB"
[ "${threads_end:-0}" = "$threads_start" ] ||
  fail "qelvo-pc-tool's threads changed: $threads_start -> ${threads_end:-?}"

# The traffic logs: requests, faults, and no request in flight twice.
python3 tools/soak_log_check.py "$work/a.jsonl" "$work/b.jsonl" >"$work/check.out" ||
  fail "traffic log: $(tail -5 "$work/check.out")"
cat "$work/check.out"
read -r tcp_runs tcp_done tcp_failed <"$work/tcp.counts"
read -r pty_runs pty_done pty_failed <"$work/pty.counts"
echo "soak: $soak_s s; qelvo-ctl runs: tcp $tcp_runs ($tcp_done done, $tcp_failed reported failures)," \
  "pty $pty_runs ($pty_done done, $pty_failed reported failures); front-panel switches for the" \
  "desktop program: $switches"
echo "soak: qelvo-pc-tool memory $rss_start kB -> $rss_end kB, threads $threads_start ->" \
  "$threads_end ($thread_names) from $settle_s s to the end"
if [ "$failures" -gt 0 ]; then
  echo "soak: $failures check(s) failed"
  exit 1
fi
echo "soak: passed"
