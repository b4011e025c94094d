#!/usr/bin/env python3
"""The runs of tools/measure_wire.sh and the floor of each: the desktop program's connect read,
"qelvo-ctl status" and "qelvo-ctl route" against a paced qelvo-devsim, next to the time the same
exchanges need on the line by the protocol's own rules. Also usable on one traffic log:
wire_floor.py --log FILE [BAUD] prints that log's floor."""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

BAUD = 57600
BITS_PER_BYTE = 10  # 8N1
PAUSE_MS = 50  # the writer's pause after each answer
RX_PROBE = "GET RX SYSTEM-INFO"
RX_PROBE_DELAY_MS = 500  # the RX probe's timer, restarted by each device information answer
DEVICE_INFO = 0x95
QUIET_S = 3.0  # the desktop's connect read is over when the line stays quiet this long


def read_log(path):
    records = []
    with open(path, encoding="utf-8") as log:
        for line in log:
            try:
                records.append(json.loads(line))
            except ValueError:
                continue
    return records


def exchanges(records, baud=BAUD):
    """The requests in order, each with the answer frames and lines the device sent for it. On
    a paced line an answer is logged when its last byte is delivered, possibly after the next
    request arrived; it belongs to the last request that came before its first byte left."""
    byte_ms = 1000.0 * BITS_PER_BYTE / baud
    result = []
    for record in records:
        note = record.get("note", "")
        data = bytes.fromhex(record.get("hex", ""))
        if record["dir"] == "rx":
            if note.startswith("bad checksum"):
                continue
            result.append({"t_ms": record["t_ms"], "request": data, "text": record.get("text", ""),
                           "answers": []})
        elif data and result and note != "noise":
            started = record["t_ms"] - len(data) * byte_ms
            owner = len(result) - 1
            # A millisecond of slack for the log's whole milliseconds.
            while owner > 0 and result[owner]["t_ms"] > started + 1:
                owner -= 1
            result[owner]["answers"].append((record["t_ms"], data))
    return result


def floor_ms(records, baud=BAUD):
    """What the exchanges of a log take at least on a serial line at the baud rate, from the
    first request's first byte to the last answer's last byte, and how many requests the device
    left unanswered (their wait is taken as the tool was seen to wait)."""
    byte_ms = 1000.0 * BITS_PER_BYTE / baud
    items = exchanges(records, baud)
    write_at = 0.0  # the ideal tool writes the next request
    to_tool_free = 0.0  # the line towards the tool carries answers one after the other
    rx_probe_due = 0.0
    end = 0.0
    unanswered = 0
    for index, item in enumerate(items):
        if item["text"] == RX_PROBE:
            write_at = max(write_at, rx_probe_due)
        arrived = write_at + len(item["request"]) * byte_ms
        first_answer_end = None
        for _, answer in item["answers"]:
            to_tool_free = max(arrived, to_tool_free) + len(answer) * byte_ms
            if first_answer_end is None:
                first_answer_end = to_tool_free
            if len(answer) > 2 and answer[0] == 0x7B and answer[2] == DEVICE_INFO:
                rx_probe_due = to_tool_free + RX_PROBE_DELAY_MS
        if first_answer_end is None:
            unanswered += 1
            following = items[index + 1]["t_ms"] if index + 1 < len(items) else item["t_ms"]
            waited = max(0.0, following - item["t_ms"] - PAUSE_MS)
            first_answer_end = arrived + waited
        end = max(end, to_tool_free, first_answer_end)
        write_at = first_answer_end + PAUSE_MS
    return end, unanswered, len(items)


def line_ms(records):
    """From the first request the device received to the last answer it delivered."""
    requests = [r["t_ms"] for r in records if r["dir"] == "rx"]
    answers = [r["t_ms"] for r in records if r["dir"] == "tx" and r.get("hex")]
    if not requests or not answers:
        return None
    return max(answers) - min(requests)


def wait_for(predicate, timeout_s, step_s=0.005):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step_s)
    return False


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Run:
    """One fresh simulator and program folder."""

    def __init__(self, bin_dir, work, name, size):
        self.bin_dir = bin_dir
        self.dir = os.path.join(work, name)
        self.program_dir = os.path.join(self.dir, "program")
        os.makedirs(self.program_dir)
        for program in ("qelvo-pc-tool", "qelvo-ctl", "accounts.ini"):
            shutil.copy2(os.path.join(bin_dir, program), self.program_dir)
        self.pty = os.path.join(self.dir, "tty")
        self.log = os.path.join(self.dir, "devsim.jsonl")
        outputs, inputs = size.split("x")
        self.devsim = subprocess.Popen(
            [os.path.join(bin_dir, "qelvo-devsim"), "--pty", self.pty, "--outputs", outputs,
             "--inputs", inputs, "--no-search", "--log", self.log, "--pace-baud", str(BAUD)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(self.pty) and os.path.exists(self.log), 10):
            stop(self.devsim)
            raise RuntimeError("the simulator did not open its pseudo-terminal")
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=self.dir,
                        XDG_DATA_HOME=os.path.join(self.dir, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_RUNTIME_DIR=self.dir)

    def ctl(self, arguments):
        started = time.monotonic()
        result = subprocess.run([os.path.join(self.program_dir, "qelvo-ctl"), "--port", self.pty]
                                + arguments, cwd=self.dir, env=self.env, capture_output=True,
                                timeout=600)
        wall_ms = (time.monotonic() - started) * 1000
        if result.returncode != 0:
            raise RuntimeError(f"qelvo-ctl {' '.join(arguments)}: exit {result.returncode}: "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return wall_ms

    def desktop_connect(self, timeout_s):
        program = subprocess.Popen([os.path.join(self.program_dir, "qelvo-pc-tool"), "--port",
                                    self.pty], cwd=self.dir, env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + timeout_s
            size, quiet_since = -1, time.monotonic()
            while time.monotonic() < deadline:
                if program.poll() is not None:
                    raise RuntimeError(f"the program ended with code {program.returncode}")
                now_size = os.path.getsize(self.log)
                if now_size != size:
                    size, quiet_since = now_size, time.monotonic()
                elif size > 0 and time.monotonic() - quiet_since >= QUIET_S:
                    return None
                time.sleep(0.05)
            raise RuntimeError(f"the connect read did not end within {timeout_s:.0f} s")
        finally:
            stop(program)

    def records(self):
        return read_log(self.log)

    def close(self):
        stop(self.devsim)


def measure(bin_dir, work, kind, index, size):
    run = Run(bin_dir, work, f"{kind}-{size}-{index}", size)
    try:
        outputs, inputs = (int(n) for n in size.split("x"))
        wall_ms = None
        if kind == "connect":
            run.desktop_connect(timeout_s=60 + (outputs + inputs) * 0.5)
        elif kind == "status":
            wall_ms = run.ctl(["--json", "status"])
        else:
            wall_ms = run.ctl(["route", str(index % inputs + 1), str(index % outputs + 1)])
        records = run.records()
    finally:
        run.close()
    floor, unanswered, requests = floor_ms(records)
    return {"line": line_ms(records), "floor": floor, "wall": wall_ms,
            "unanswered": unanswered, "requests": requests}


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--log":
        baud = int(sys.argv[3]) if len(sys.argv) > 3 else BAUD
        floor, unanswered, requests = floor_ms(read_log(sys.argv[2]), baud)
        print(f"{requests} requests, {unanswered} unanswered: floor {floor:.1f} ms at {baud} baud")
        return 0
    bin_dir, work, runs, sizes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    kinds = ("connect", "status", "route")
    print(f"line: {BAUD} baud 8N1 ({BAUD // BITS_PER_BYTE} bytes/s), pause {PAUSE_MS} ms, "
          f"RX probe {RX_PROBE_DELAY_MS} ms after the device information")
    for size in sizes:
        results = {kind: [] for kind in kinds}
        for index in range(runs):
            for kind in kinds:
                result = measure(bin_dir, work, kind, index, size)
                results[kind].append(result)
                wall = (f", wall {result['wall']:.0f} ms = {result['wall'] / result['floor']:.3f} x"
                        if result["wall"] is not None else "")
                print(f"{size} {kind:7s} run {index + 1}: {result['requests']} requests"
                      f" ({result['unanswered']} unanswered), on the line {result['line']} ms,"
                      f" floor {result['floor']:.1f} ms, ratio"
                      f" {result['line'] / result['floor']:.3f}{wall}", flush=True)
        for kind in kinds:
            line_ratios = [r["line"] / r["floor"] for r in results[kind]]
            text = (f"{size} {kind}: median of {runs}: on the line"
                    f" {statistics.median(r['line'] for r in results[kind]):.0f} ms, floor"
                    f" {statistics.median(r['floor'] for r in results[kind]):.1f} ms, ratio"
                    f" {statistics.median(line_ratios):.3f}")
            if results[kind][0]["wall"] is not None:
                wall_ratios = [r["wall"] / r["floor"] for r in results[kind]]
                text += (f"; process wall time {statistics.median(r['wall'] for r in results[kind]):.0f}"
                         f" ms, ratio {statistics.median(wall_ratios):.3f}")
            print(text, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
