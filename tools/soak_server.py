#!/usr/bin/env python3
"""Soak of the control server under the simulator's faults: qelvo-ctl serve on a simulator that
drops, damages, delays, cuts and closes, with 16 router panels sending SOAK_SERVER_REQUESTS blocks
(default 10000) of routes, labels, locks, pings and bad blocks. Every block must be answered
(ACK or NAK), no panel may be closed by the server, the server's memory must stay flat, and once
the faults end and a last switch of every output went through, every panel's view of the routes
must equal the simulator's. Prints the figures; exits non-zero on any violation.
Usage: tools/soak_server.py [BIN_DIR]   (default build/bin)"""
import os
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PANELS = 16
OUTPUTS = 16
INPUTS = 16
FAULTS = ['--drop-every', '97', '--junk-every', '53', '--bad-checksum-every', '71',
          '--delay-ms', '450', '--delay-every', '89', '--gap-every', '13', '--gap-ms', '30',
          '--noise-every', '41', '--switch-every', '29', '--close-every', '331',
          '--close-mid-frame', '--fault-seed', '5']
# Growth of the server's resident memory between the first tenth of the run and its end.
MAX_GROWTH_KB = 4096
ANSWER_WAIT_S = 30

failures = []


def fail(text):
    print('soak-server: FAIL: ' + text, file=sys.stderr)
    failures.append(text)


def resident_kb(pid):
    try:
        with open('/proc/%d/status' % pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Panel:
    def __init__(self, number, port):
        self.number = number
        self.sock = socket.create_connection(('127.0.0.1', port))
        self.sock.setblocking(False)
        self.buffer = b''
        self.pending = 0  # blocks sent, not answered yet
        self.waiting_since = None
        self.view = {}
        self.acks = 0
        self.naks = 0
        self.closed = False
        self.locked = set()
        self.present = False
        self.absent = 0
        self.switch_asked = None  # (outputs, when): a panel waits for its switch, as people do

    def send(self, text):
        self.sock.sendall(text)
        self.pending += 1
        if self.waiting_since is None:
            self.waiting_since = time.monotonic()

    def read(self):
        try:
            data = self.sock.recv(1 << 16)
        except BlockingIOError:
            return
        if not data:
            self.closed = True
            return
        self.buffer += data
        while b'\n\n' in self.buffer:
            block, self.buffer = self.buffer.split(b'\n\n', 1)
            lines = block.split(b'\n')
            self.take(lines[0], lines[1:])

    def take(self, header, lines):
        if header in (b'ACK', b'NAK'):
            if header == b'ACK':
                self.acks += 1
            else:
                self.naks += 1
            self.pending -= 1
            self.waiting_since = time.monotonic() if self.pending > 0 else None
        elif header == b'VIDEOHUB DEVICE:':
            present = b'Device present: true' in lines
            if self.present and not present:
                self.absent += 1
            self.present = present
        elif header == b'VIDEO OUTPUT ROUTING:':
            for line in lines:
                output, value = line.split(b' ', 1)
                self.view[int(output)] = int(value)
                if self.switch_asked:
                    self.switch_asked[0].discard(int(output))

    def random_block(self, rng):
        kind = rng.random()
        if self.switch_asked and (not self.switch_asked[0] or
                                  time.monotonic() - self.switch_asked[1] > 5):
            self.switch_asked = None
        if self.switch_asked:
            return None
        if kind < 0.55:
            outputs = rng.sample(range(OUTPUTS), rng.randint(1, 3))
            lines = ['%d %d' % (o, rng.randrange(INPUTS)) for o in outputs]
            if rng.random() < 0.05:
                lines.append('%d 0' % (OUTPUTS + rng.randrange(5)))  # no such output: NAK
            else:
                self.switch_asked = (set(outputs), time.monotonic())
            return 'VIDEO OUTPUT ROUTING:\n' + '\n'.join(lines) + '\n\n'
        if kind < 0.70:
            side = rng.choice(['INPUT', 'OUTPUT'])
            return '%s LABELS:\n%d Panel %d name %d\n\n' % (side, rng.randrange(16), self.number,
                                                          rng.randrange(1000))
        if kind < 0.82:
            # One lock at a time, given back at the next lock request.
            if self.locked:
                return 'VIDEO OUTPUT LOCKS:\n%d U\n\n' % self.locked.pop()
            output = rng.randrange(OUTPUTS)
            self.locked.add(output)
            return 'VIDEO OUTPUT LOCKS:\n%d O\n\n' % output
        if kind < 0.92:
            return 'PING:\n\n'
        return rng.choice(['VIDEO OUTPUT ROUTING:\n1 x\n\n', 'FOO:\n1 2\n\n',
                           'CONFIGURATION:\nTake Mode: true\n\n', 'OUTPUT LABELS:\n\n'])


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build/bin')
    target = int(os.environ.get('SOAK_SERVER_REQUESTS', '10000'))
    work = tempfile.mkdtemp(prefix='qelvo-soak-server.')
    rng = random.Random(17)
    devsim = serve = None
    try:
        os.makedirs(os.path.join(work, 'ctl'))
        for name in ('qelvo-ctl', 'accounts.ini'):
            shutil.copy(os.path.join(bin_dir, name), os.path.join(work, 'ctl'))
        env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, 'data'),
                   XDG_CONFIG_HOME=os.path.join(work, 'config'), XDG_RUNTIME_DIR=work,
                   LANG='C.UTF-8')
        tty = os.path.join(work, 'tty')
        devsim = subprocess.Popen(
            [os.path.join(bin_dir, 'qelvo-devsim'), '--outputs', str(OUTPUTS), '--inputs',
             str(INPUTS), '--no-search', '--console', '--pty', tty] + FAULTS,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        device_lines = []
        threading.Thread(target=lambda: [device_lines.append(line) for line in devsim.stdout],
                         daemon=True).start()
        for _ in range(100):
            if os.path.exists(tty):
                break
            time.sleep(0.1)
        serve = subprocess.Popen([os.path.join(work, 'ctl', 'qelvo-ctl'), '--port', tty, 'serve',
                                  '--router-port', '0', '--http', '0'],
                                 stderr=subprocess.PIPE, env=env)
        port = None
        serve_lines = []
        while port is None:
            line = serve.stderr.readline()
            if not line:
                fail('qelvo-ctl serve did not start: ' + b''.join(serve_lines).decode())
                return 1
            serve_lines.append(line)
            match = re.search(rb'router panels on [^ ]+:(\d+)', line)
            if match:
                port = int(match.group(1))
        threading.Thread(target=lambda: [serve_lines.append(line) for line in serve.stderr],
                         daemon=True).start()

        panels = [Panel(number, port) for number in range(PANELS)]
        ready = time.monotonic() + 60
        while not all(p.present for p in panels) and time.monotonic() < ready:
            select.select([p.sock for p in panels], [], [], 0.1)
            for panel in panels:
                panel.read()
        if not all(p.present for p in panels):
            fail('the device never came: ' + b''.join(serve_lines).decode())
            return 1
        started = time.monotonic()
        sent = 0
        baseline_kb = None
        while sent < target or any(p.pending for p in panels):
            if time.monotonic() - started > 1800:
                fail('not done after 30 minutes: %d blocks sent' % sent)
                break
            for panel in panels:
                if panel.closed:
                    continue
                if sent < target and panel.pending < 4:
                    block = panel.random_block(rng)
                    if block:
                        panel.send(block.encode())
                        sent += 1
            readable, _, _ = select.select([p.sock for p in panels if not p.closed], [], [], 0.05)
            for panel in panels:
                if panel.sock in readable:
                    panel.read()
                if panel.closed:
                    fail('the server closed panel %d' % panel.number)
                    return 1
                if panel.waiting_since and time.monotonic() - panel.waiting_since > ANSWER_WAIT_S:
                    fail('panel %d waited %d s for an answer' % (panel.number, ANSWER_WAIT_S))
                    return 1
            if baseline_kb is None and sent >= target // 10:
                baseline_kb = resident_kb(serve.pid)
            if serve.poll() is not None:
                fail('qelvo-ctl serve ended: exit code %s' % serve.returncode)
                return 1
        soak_s = time.monotonic() - started

        # The faults end; the locks are forced open and one block switches every output.
        devsim.stdin.write(b'faults off\n')
        devsim.stdin.flush()
        last = panels[0]
        last.send(('VIDEO OUTPUT LOCKS:\n' + ''.join('%d F\n' % o for o in range(OUTPUTS)) +
                   '\n').encode())
        final = {o: rng.randrange(INPUTS) for o in range(OUTPUTS)}
        block = ('VIDEO OUTPUT ROUTING:\n' + ''.join('%d %d\n' % (o, i) for o, i in final.items())
                 + '\n').encode()
        acked = False
        deadline = time.monotonic() + 90
        while not acked and time.monotonic() < deadline:
            acks, naks = last.acks, last.naks
            last.send(block)
            while last.pending and time.monotonic() < deadline:
                for panel in panels:
                    panel.read()
                time.sleep(0.02)
            acked = last.acks > acks and last.naks == naks
            if not acked:
                time.sleep(2)  # the device is still coming back
        if not acked:
            fail('the last switch was never taken')
        settle = time.monotonic() + 10
        while time.monotonic() < settle:
            for panel in panels:
                panel.read()
            if all(p.view == final for p in panels):
                break
            time.sleep(0.05)
        devsim.stdin.write(b'routes\n')
        devsim.stdin.flush()
        time.sleep(0.5)
        reported = [l for l in device_lines if l.startswith(b'routes ')]
        device = {o: int(v) - 1 for o, v in enumerate(reported[-1].split()[1:])} if reported else {}
        if device != final:
            fail('the simulator holds %s, not the last switch %s' % (device, final))
        for panel in panels:
            if panel.view != device:
                fail('panel %d sees %s, the simulator holds %s' % (panel.number, panel.view,
                                                                   device))
                break
        end_kb = resident_kb(serve.pid)
        if baseline_kb and end_kb - baseline_kb > MAX_GROWTH_KB:
            fail('the server grew from %d KB to %d KB' % (baseline_kb, end_kb))
        acks = sum(p.acks for p in panels)
        naks = sum(p.naks for p in panels)
        absent = sum(p.absent for p in panels)
        print('soak-server: %.0f s; %d blocks from %d panels: %d ACK, %d NAK; the device went '
              'away %d times; resident %d KB at a tenth, %d KB at the end'
              % (soak_s, sent, PANELS, acks, naks, absent // PANELS, baseline_kb or 0, end_kb))
        serve.terminate()
        if serve.wait(15) != 0:
            fail('qelvo-ctl serve ended with exit code %d on SIGTERM' % serve.returncode)
    finally:
        for process in (serve, devsim):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        if os.environ.get('SOAK_KEEP') == '1':
            print('soak-server: files kept in ' + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print('soak-server: %d check(s) failed' % len(failures))
        return 1
    print('soak-server: passed')
    return 0


if __name__ == '__main__':
    # A watchdog's SIGTERM still ends the server and the simulator and removes the files.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
