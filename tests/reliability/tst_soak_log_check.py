#!/usr/bin/env python3
"""The soak's traffic-log check on small logs: a request in flight twice within one tool run is
found and named by its run, while a new run, a closed link and an answer that crossed the
request on the wire are not taken for one."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import soak_log_check  # noqa: E402

TX_PROBE = "47 45 54 20 54 58 20 53 59 53 54 45 4D 2D 49 4E 46 4F 0D"
RX_PROBE = "47 45 54 20 52 58 20 53 59 53 54 45 4D 2D 49 4E 46 4F 0D"
READ = "7B 7B 99 01 00 8A 7D 7D"
ROUTE = "7B 7B 01 02 02 03 F8 7D 7D"


def rx(t, hexes, run="", note=""):
    record = {"t_ms": t, "dir": "rx", "transport": "pty", "hex": hexes}
    if run:
        record["run"] = run
    if note:
        record["note"] = note
    return record


def tx(t, hexes, run="", note=""):
    record = rx(t, hexes, run, note)
    record["dir"] = "tx"
    return record


class SoakLogCheck(unittest.TestCase):
    def violations(self, records):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as log:
            for record in records:
                log.write(json.dumps(record) + "\n")
        try:
            totals = soak_log_check.collections.Counter()
            requests, violations, _, runs = soak_log_check.check(log.name, totals)
        finally:
            os.unlink(log.name)
        return violations, requests, runs

    def test_cases(self):
        cases = [
            # (name, records, violations expected, text every violation holds)
            ("answered, then the next request", [
                rx(0, RX_PROBE, "1"), tx(3, RX_PROBE, "1"), rx(53, READ, "1")], 0, ""),
            ("unanswered, the next request of the same run", [
                rx(0, RX_PROBE, "1"), rx(30, TX_PROBE, "1")], 1, "pty run 1: "),
            ("unanswered, the next run starts", [
                rx(0, RX_PROBE, "1"), rx(30, TX_PROBE, "2")], 0, ""),
            ("unanswered, next request after the timeout", [
                rx(0, READ, "1"), rx(300, READ, "1")], 0, ""),
            ("runs not named: one stream", [rx(0, RX_PROBE), rx(30, TX_PROBE)], 1,
             f"{TX_PROBE} sent 30 ms after {RX_PROBE}"),
            ("the link closed in between", [
                rx(0, READ, "1"), tx(1, "", "1", "closing the link"), rx(30, READ, "1")], 0, ""),
            ("dropped request, the run goes on at once", [
                rx(0, READ, "1", "dropped"), rx(20, ROUTE, "1")], 1, "pty run 1: "),
            # A route report sent just before the device read the probe ended the probe's wait
            # in the tool: the next request comes after the writer's pause.
            ("crossing answer, next request after the pause", [
                tx(100, ROUTE, "1"), rx(101, RX_PROBE, "1", "dropped"), rx(151, READ, "1")],
             0, ""),
            ("crossing answer, next request without the pause", [
                tx(100, ROUTE, "1"), rx(101, RX_PROBE, "1", "dropped"), rx(121, READ, "1")],
             1, "pty run 1: "),
            ("answer long before is no crossing", [
                tx(50, ROUTE, "1"), rx(101, RX_PROBE, "1", "dropped"), rx(151, READ, "1")],
             1, "pty run 1: "),
            ("noise is no answer", [
                rx(0, READ, "1"), tx(2, "00 A5", "1", "noise"), rx(60, READ, "1")], 1, ""),
        ]
        for name, records, expected, text in cases:
            with self.subTest(name):
                violations, _, _ = self.violations(records)
                self.assertEqual(len(violations), expected, violations)
                for violation in violations:
                    self.assertIn(text, violation)

    def test_counts_requests_and_runs(self):
        _, requests, runs = self.violations([
            rx(0, TX_PROBE, "1"), tx(1, TX_PROBE, "1"), rx(60, READ, "2"),
            rx(70, READ, "2", "bad checksum, ignored")])
        self.assertEqual(requests["pty"], 2)
        self.assertEqual(runs["pty"], {"1", "2"})


if __name__ == "__main__":
    unittest.main()
