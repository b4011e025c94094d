#!/usr/bin/env python3
"""Reads the JSON traffic logs of the soak's simulators: counts requests and injected faults and
checks that no request was sent while the one before it in the same tool run still waited for
its answer."""
import collections
import json
import sys

# A request may follow an unanswered one only after the program's answer timeout (300 ms); a
# little less allows for the two clocks.
TIMEOUT_MS = 250
# An answer the device sent just before it read a request may have reached the tool after the
# request was written; for a request that takes any frame as its answer it ends the wait, and
# the next request follows after the writer's pause (50 ms, less the two clocks' slack).
CROSSING_MS = 10
PAUSE_MS = 40
FAULT_NOTES = ("dropped", "late", "junk", "bad checksum", "gap", "noise", "cut by the close",
               "closing the link", "front panel switch")


def describe(transport, run):
    return f"{transport} run {run}" if run else transport


def check(path, totals):
    """Returns the requests per transport, the violations, per transport how long after each
    close of the link its next request came, and the tool runs seen per transport; adds the
    faults to totals, keyed by (fault, transport)."""
    violations = []
    requests = collections.Counter()
    closed_at = {}  # transport -> time of its last close, until its next request
    reopen_ms = collections.defaultdict(list)
    waiting = {}  # transport -> (time, hex, run, crossed) of a request that has no answer yet
    answered_at = {}  # transport -> time of the last answer sent
    runs = collections.defaultdict(set)
    with open(path, encoding="utf-8") as log:
        for number, line in enumerate(log, 1):
            line = line.strip()
            if not line:
                continue
            try:
                record = json.loads(line)
            except ValueError:
                violations.append(f"{path}:{number}: not JSON")
                continue
            note = record.get("note", "")
            transport = record.get("transport", "")
            run = record.get("run", "")
            for fault in FAULT_NOTES:
                if fault in note:
                    totals[fault, transport] += 1
            if record.get("dir") == "rx":
                if note.startswith("bad checksum"):
                    totals["damaged requests", transport] += 1
                    continue
                requests[transport] += 1
                if run:
                    runs[transport].add(run)
                if transport in closed_at:
                    reopen_ms[transport].append(record["t_ms"] - closed_at.pop(transport))
                before = waiting.get(transport)
                # A run ends with its process: what it left waiting is nobody's any more.
                if before and before[2] == run:
                    gap = record["t_ms"] - before[0]
                    crossing_ok = before[3] and gap >= PAUSE_MS
                    if gap < TIMEOUT_MS and not crossing_ok:
                        violations.append(
                            f"{path}:{number}: {describe(transport, run)}: {record['hex']} sent "
                            f"{gap} ms after {before[1]}, which had no answer yet")
                crossed = record["t_ms"] - answered_at.get(transport, -CROSSING_MS - 1) <= CROSSING_MS
                waiting[transport] = (record["t_ms"], record["hex"], run, crossed)
            elif "closing the link" in note:
                waiting.pop(transport, None)
                closed_at[transport] = record["t_ms"]
            elif record.get("hex") and note not in ("noise", "rest after gap"):
                waiting.pop(transport, None)
                answered_at[transport] = record["t_ms"]
    return requests, violations, reopen_ms, runs


def main():
    all_violations = []
    for path in sys.argv[1:]:
        totals = collections.Counter()
        requests, violations, reopen_ms, runs = check(path, totals)
        name = path.rsplit('/', 1)[-1]
        print(f"soak: {name}: {sum(requests.values())} requests (" +
              ", ".join(f"{transport} {count}" + (f" in {len(runs[transport])} runs"
                                                  if runs[transport] else "")
                        for transport, count in sorted(requests.items())) + ")")
        for transport in sorted(requests):
            print(f"soak: {name}: faults injected on {transport}: " +
                  ", ".join(f"{key} {totals[key, transport]}" for key in FAULT_NOTES) +
                  f"; damaged requests received {totals['damaged requests', transport]}; total "
                  f"{sum(totals[key, transport] for key in FAULT_NOTES)}")
        for transport, gaps in sorted(reopen_ms.items()):
            gaps.sort()
            print(f"soak: {name}: {len(gaps)} closes of {transport} followed by a request, the "
                  f"next one after {gaps[0]} / {gaps[len(gaps) // 2]} / {gaps[-1]} ms "
                  "(least / median / most)")
        all_violations += violations
    for violation in all_violations[:20]:
        print(violation)
    if all_violations:
        print(f"soak: {len(all_violations)} requests in flight twice")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
