#!/usr/bin/env bash
# Measures the start-up of qelvo-pc-tool: from launching the process to the simulator receiving
# its first probe ("GET TX SYSTEM-INFO") on the pseudo-terminal, and to the first paint of its
# window (marked on standard error with QELVO_FIRST_PAINT_MARK), side by side with the reference,
# a trivial Qt Widgets program that writes the same probe and then shows a window
# (bench/startup_reference.cpp). The two are started in turns, each against a fresh simulator;
# prints each run, the medians and their ratios.
# Usage: tools/measure_startup.sh [BUILD_DIR [RUNS [OUTPUTS INPUTS]]]   (default build-release, 10)
#
# The simulator's log times are relative to its own start, so the clock is taken here instead:
# a fresh simulator per run, the epoch time just before the program is spawned, and the log
# polled every 0.2 ms until the probe's record appears (the simulator flushes each record).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-release}
runs=${2:-10}
outputs=${3:-16}
inputs=${4:-16}
bin_dir=$(cd "$build_dir/bin" && pwd)
for program in qelvo-pc-tool qelvo-devsim accounts.ini startup_reference; do
  if [ ! -e "$bin_dir/$program" ]; then
    echo "$bin_dir/$program is missing: build $build_dir first" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$bin_dir" "$work" "$runs" "$outputs" "$inputs" <<'PYTHON'
import json, os, shutil, signal, statistics, subprocess, sys, time

bin_dir, work, runs, outputs, inputs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
PROBE = "GET TX SYSTEM-INFO"
TIMEOUT_S = 10.0


def wait_for(predicate, timeout_s):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.0002)
    return False


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def first_paint(path, deadline):
    while time.monotonic() < deadline:
        with open(path, "rb") as errors:
            for line in errors.read().splitlines():
                if line.startswith(b"first paint "):
                    return int(line.split()[2])
        time.sleep(0.001)
    raise RuntimeError("no first paint within %.0f s" % TIMEOUT_S)


def one_run(index, name):
    run_dir = os.path.join(work, f"{name}{index}")
    program_dir = os.path.join(run_dir, "program")
    os.makedirs(program_dir)
    # A first start each time: the tool writes its language file beside itself.
    shutil.copy2(os.path.join(bin_dir, name), program_dir)
    shutil.copy2(os.path.join(bin_dir, "accounts.ini"), program_dir)
    pty = os.path.join(run_dir, "pty")
    log = os.path.join(run_dir, "devsim.jsonl")
    devsim = subprocess.Popen(
        [os.path.join(bin_dir, "qelvo-devsim"), "--pty", pty, "--outputs", outputs,
         "--inputs", inputs, "--no-search", "--log", log],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        if not wait_for(lambda: os.path.exists(pty) and os.path.exists(log), TIMEOUT_S):
            raise RuntimeError("the simulator did not open its pseudo-terminal")
        env = dict(os.environ)
        env.update(QT_QPA_PLATFORM="offscreen", HOME=run_dir,
                   XDG_DATA_HOME=os.path.join(run_dir, "data"),
                   XDG_CONFIG_HOME=os.path.join(run_dir, "config"), XDG_RUNTIME_DIR=run_dir,
                   QELVO_FIRST_PAINT_MARK="1")
        errors_path = os.path.join(run_dir, "stderr")
        errors = open(errors_path, "wb")
        with open(log, "rb") as reader:
            pending = b""
            started = time.time_ns()
            program = subprocess.Popen([os.path.join(program_dir, name), "--port", pty],
                                       cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
                                       stderr=errors)
            deadline = time.monotonic() + TIMEOUT_S
            while time.monotonic() < deadline:
                chunk = reader.read()
                if chunk:
                    now = time.time_ns()
                    pending += chunk
                    *lines, pending = pending.split(b"\n")
                    for line in lines:
                        try:
                            record = json.loads(line)
                        except ValueError:
                            continue
                        if record.get("dir") == "rx" and record.get("text") == PROBE:
                            painted = first_paint(errors_path, deadline)
                            return (now - started) / 1e6, (painted - started) / 1e6
                elif program.poll() is not None:
                    raise RuntimeError(f"the program ended with code {program.returncode}")
                else:
                    time.sleep(0.0002)
        raise RuntimeError("no probe within %.0f s" % TIMEOUT_S)
    finally:
        if program is not None:
            stop(program)
        stop(devsim)


def connect_read_gap(index, size):
    """The tool against a device of a matrix size it has not stored: from the probe's answer (the
    route table that comes with it) to the first read request of the connect, in the simulator's
    milliseconds."""
    run_dir = os.path.join(work, f"gap{index}")
    program_dir = os.path.join(run_dir, "program")
    os.makedirs(program_dir)
    shutil.copy2(os.path.join(bin_dir, "qelvo-pc-tool"), program_dir)
    shutil.copy2(os.path.join(bin_dir, "accounts.ini"), program_dir)
    pty, log = os.path.join(run_dir, "pty"), os.path.join(run_dir, "devsim.jsonl")
    devsim = subprocess.Popen(
        [os.path.join(bin_dir, "qelvo-devsim"), "--pty", pty, "--outputs", size, "--inputs", size,
         "--no-search", "--log", log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        wait_for(lambda: os.path.exists(pty), TIMEOUT_S)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=run_dir,
                   XDG_DATA_HOME=os.path.join(run_dir, "data"),
                   XDG_CONFIG_HOME=os.path.join(run_dir, "config"), XDG_RUNTIME_DIR=run_dir)
        program = subprocess.Popen([os.path.join(program_dir, "qelvo-pc-tool"), "--port", pty],
                                   cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + TIMEOUT_S
        while time.monotonic() < deadline:
            answered = None
            with open(log) as records:
                for line in records:
                    try:
                        record = json.loads(line)
                    except ValueError:
                        continue
                    hex_bytes = record.get("hex", "")
                    if record.get("dir") == "tx" and hex_bytes.startswith("7B 7B 11"):
                        answered = record["t_ms"]
                    elif (answered is not None and record.get("dir") == "rx"
                          and "text" not in record):
                        return record["t_ms"] - answered
            time.sleep(0.01)
        raise RuntimeError("no connect read within %.0f s" % TIMEOUT_S)
    finally:
        if program is not None:
            stop(program)
        stop(devsim)


names = ("qelvo-pc-tool", "startup_reference")
probe = {name: [] for name in names}
paint = {name: [] for name in names}
for index in range(runs):
    line = []
    for name in names:
        to_probe, to_paint = one_run(index, name)
        probe[name].append(to_probe)
        paint[name].append(to_paint)
        line.append(f"{name} request {to_probe:6.1f} ms, paint {to_paint:6.1f} ms")
    print(f"run {index + 1:2d}: " + "; ".join(line))
for what, times in (("first request", probe), ("first paint", paint)):
    for name in names:
        values = times[name]
        print(f"{what}: {name}: median of {runs}: {statistics.median(values):.1f} ms "
              f"(min {min(values):.1f}, max {max(values):.1f})")
    ratio = statistics.median(times[names[0]]) / statistics.median(times[names[1]])
    print(f"{what}: ratio of the medians: {ratio:.2f}")
gaps = [connect_read_gap(index, "255") for index in range(runs)]
print(f"first connect read after the probe's answer at a new matrix size (255 x 255): median of "
      f"{runs}: {statistics.median(gaps):.0f} ms (min {min(gaps)}, max {max(gaps)})")
PYTHON
