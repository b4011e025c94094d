#!/usr/bin/env bash
# Measures the memory of qelvo-pc-tool connected to the simulator: resident memory (VmRSS) and its
# anonymous part (RssAnon) from /proc once the whole device has been read, and again after every
# page that needs no login was shown once (clicked through its tab), at 16 x 16 and 255 x 255.
# The reference is bench/startup_reference.cpp: the tool's Qt modules and font and a shown window,
# measured at the same moments. Tool and reference run in turns; prints each run, the medians and
# the ratios of the medians.
# Usage: tools/measure_memory.sh [BUILD_DIR [RUNS [SIZES]]]   (default build-release 5 "16 255")
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-release}
runs=${2:-5}
sizes=${3:-16 255}
bin_dir=$(cd "$build_dir/bin" && pwd)
for program in qelvo-pc-tool qelvo-devsim accounts.ini startup_reference; do
  if [ ! -e "$bin_dir/$program" ]; then
    echo "$bin_dir/$program is missing: build $build_dir first" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$bin_dir" "$work" "$runs" "$sizes" <<'PYTHON'
import os, shutil, signal, statistics, subprocess, sys, time

bin_dir, work, runs, sizes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].split()
# The tabs that open without a login, then the device page again.
TABS = ["Signal Setting", "FineTune:PQ&Position", "Video Wall", "Network Setting",
        "Advanced Switch", "Presets", "Varnel Pro"]
TAB_GAP_MS = 800


def memory(pid):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon"):
                values[key] = int(rest.split()[0]) / 1024.0
    return values["VmRSS"], values["RssAnon"]


def wait_until_quiet(log, quiet_s, timeout_s):
    deadline = time.monotonic() + timeout_s
    size, since = -1, time.monotonic()
    while time.monotonic() < deadline:
        now = os.path.getsize(log) if os.path.exists(log) else 0
        if now != size:
            size, since = now, time.monotonic()
        elif size > 0 and time.monotonic() - since >= quiet_s:
            return
        time.sleep(0.1)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def one_run(name, size, index, connected_at_s):
    run_dir = os.path.join(work, f"{name}-{size}-{index}")
    program_dir = os.path.join(run_dir, "program")
    os.makedirs(program_dir)
    shutil.copy2(os.path.join(bin_dir, name), program_dir)
    shutil.copy2(os.path.join(bin_dir, "accounts.ini"), program_dir)
    pty, log = os.path.join(run_dir, "pty"), os.path.join(run_dir, "devsim.jsonl")
    devsim = subprocess.Popen(
        [os.path.join(bin_dir, "qelvo-devsim"), "--pty", pty, "--outputs", size, "--inputs", size,
         "--no-search", "--log", log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        while not os.path.exists(pty):
            time.sleep(0.01)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=run_dir,
                   XDG_DATA_HOME=os.path.join(run_dir, "data"),
                   XDG_CONFIG_HOME=os.path.join(run_dir, "config"), XDG_RUNTIME_DIR=run_dir)
        arguments = [os.path.join(program_dir, name), "--port", pty]
        # The tabs are clicked once the read is over; the picture that ends the run comes later.
        clicks_from_ms = int(connected_at_s * 1000)
        if name == "qelvo-pc-tool":
            for number, tab in enumerate(TABS):
                arguments += ["--screenshot-click", f"{tab}@{clicks_from_ms + number * TAB_GAP_MS}"]
            arguments += ["--screenshot", os.path.join(run_dir, "end.png"), "--screenshot-after",
                          str(clicks_from_ms + (len(TABS) + 8) * TAB_GAP_MS)]
        started = time.monotonic()
        program = subprocess.Popen(arguments, cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # The read is over when the simulator's log stood still for 2 s.
        wait_until_quiet(log, 2.0, connected_at_s)
        connected = memory(program.pid)
        time.sleep(max(0.0, started + connected_at_s + len(TABS) * TAB_GAP_MS / 1000 + 2.0
                       - time.monotonic()))
        shown = memory(program.pid)
        return connected, shown
    finally:
        if program is not None:
            stop(program)
        stop(devsim)


for size in sizes:
    # A 255 x 255 device takes about half a minute to be read whole.
    connected_at_s = 8.0 if int(size) <= 32 else 45.0
    results = {name: {"connect": [], "pages": []} for name in ("qelvo-pc-tool", "startup_reference")}
    for index in range(runs):
        line = []
        for name, result in results.items():
            (rss, anon), (rss_pages, anon_pages) = one_run(name, size, index, connected_at_s)
            result["connect"].append((rss, anon))
            result["pages"].append((rss_pages, anon_pages))
            line.append(f"{name} connect {rss:5.1f}/{anon:5.1f} MB, pages {rss_pages:5.1f}/"
                        f"{anon_pages:5.1f} MB")
        print(f"{size}x{size} run {index + 1}: " + "; ".join(line) + "  (VmRSS/RssAnon)",
              flush=True)
    for moment in ("connect", "pages"):
        medians = {}
        for name, result in results.items():
            rss = statistics.median(v[0] for v in result[moment])
            anon = statistics.median(v[1] for v in result[moment])
            medians[name] = (rss, anon)
            print(f"{size}x{size} after {moment}: {name}: median VmRSS {rss:.1f} MB, "
                  f"RssAnon {anon:.1f} MB")
        tool, reference = medians["qelvo-pc-tool"], medians["startup_reference"]
        print(f"{size}x{size} after {moment}: ratio VmRSS {tool[0] / reference[0]:.2f}, "
              f"RssAnon {tool[1] / reference[1]:.2f}")
PYTHON
