#!/usr/bin/env python3
"""Reads the JSON traffic logs of the soak's simulators: counts requests and injected faults and
checks that no request was sent while the one before it still waited for its answer."""
import collections
import json
import sys

# A request may follow an unanswered one only after the program's answer timeout (300 ms); a
# little less allows for the two clocks.
TIMEOUT_MS = 250
FAULT_NOTES = ("dropped", "late", "junk", "bad checksum", "gap", "noise", "cut by the close",
               "closing the link", "front panel switch")


def check(path, totals):
    """Returns the requests per transport, the violations, and per transport how long after
    each close of the link its next request came; adds the faults to totals, keyed by (fault,
    transport)."""
    violations = []
    requests = collections.Counter()
    closed_at = {}  # transport -> time of its last close, until its next request
    reopen_ms = collections.defaultdict(list)
    waiting = {}  # transport -> (time, hex) of a request that has no answer yet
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
            for fault in FAULT_NOTES:
                if fault in note:
                    totals[fault, transport] += 1
            if record.get("dir") == "rx":
                if note.startswith("bad checksum"):
                    totals["damaged requests", transport] += 1
                    continue
                requests[transport] += 1
                if transport in closed_at:
                    reopen_ms[transport].append(record["t_ms"] - closed_at.pop(transport))
                before = waiting.get(transport)
                if before and record["t_ms"] - before[0] < TIMEOUT_MS:
                    violations.append(
                        f"{path}:{number}: {record['hex']} sent {record['t_ms'] - before[0]} ms "
                        f"after {before[1]}, which had no answer yet")
                waiting[transport] = (record["t_ms"], record["hex"])
            elif "closing the link" in note:
                waiting.pop(transport, None)
                closed_at[transport] = record["t_ms"]
            elif record.get("hex") and note not in ("noise", "rest after gap"):
                waiting.pop(transport, None)
    return requests, violations, reopen_ms


def main():
    all_violations = []
    for path in sys.argv[1:]:
        totals = collections.Counter()
        requests, violations, reopen_ms = check(path, totals)
        name = path.rsplit('/', 1)[-1]
        print(f"soak: {name}: {sum(requests.values())} requests (" +
              ", ".join(f"{transport} {count}" for transport, count in sorted(requests.items())) +
              ")")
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
