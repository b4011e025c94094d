#!/usr/bin/env python3
"""Measures the web panel in headless Chromium against qelvo-ctl serve on the simulator and prints
the figures beside their goals (it fails nothing; the browser tests check behaviour):
- what the panel transfers when it opens (page, style sheet, script, words; the state apart);
- from a tap on a source to the route request reaching the simulator (the page's
  window.qelvoLastTap, performance.timeOrigin + event.timeStamp, against the wall_ms the simulator
  logs when it reads the frame; both wall clocks of this machine);
- from a tap in one browser to another browser showing the change;
- the first paint of the panel against that of a static page of the same size from the same
  server: the same files loaded with scripts off.
Usage: tools/measure_panel.py [BIN_DIR] [TAPS]   (default build/bin, 40)"""
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'server'))
import panel_rig as rig  # noqa: E402

TRANSFER_GOAL_KB = 150
TAP_GOAL_MS = 5.0
PAINT_GOAL_RATIO = 1.5
LOADS = 15
# Notes in window.qelvoSeen when output 1's state line starts with arguments[0].
WATCH_LINE = '''
  window.qelvoSeen = 0;
  const line = document.querySelector('#output-list .port[data-number="1"] .state');
  const want = arguments[0];
  new MutationObserver((changes, observer) => {
    if (line.textContent.startsWith(want)) {
      window.qelvoSeen = performance.timeOrigin + performance.now();
      observer.disconnect();
    }
  }).observe(line, {childList: true, characterData: true, subtree: true});'''


def transferred(driver):
    """Bytes of each response of the page's load, headers included, as Chromium counts them."""
    return driver.execute_script('''
      const entries = performance.getEntriesByType('navigation')
        .concat(performance.getEntriesByType('resource'));
      return entries.map((e) => [new URL(e.name).pathname + new URL(e.name).search,
                                 e.transferSize, e.encodedBodySize]);''')


def first_paint(driver, url, scripts):
    driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': not scripts})
    driver.get('about:blank')
    driver.get(url)
    return rig.wait_for(lambda: driver.execute_script(
        'const p = performance.getEntriesByName("first-paint")[0]; return p ? p.startTime : 0'),
        timeout=10, what='the first paint')


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'bin')
    taps = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    problem = rig.missing_browser()
    if problem:
        print('measure-panel: ' + problem, file=sys.stderr)
        return 1
    bench = rig.Rig(bin_dir, outputs=16, inputs=16)
    driver = rig.browser(rig.TABLET)
    try:
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        rig.open_panel(driver, bench.url, 16)
        time.sleep(0.5)
        loads = transferred(driver)
        panel = [entry for entry in loads if not entry[0].startswith('/api/v1/state') and
                 not entry[0].startswith('/api/v1/presets')]
        total = sum(entry[1] for entry in panel)
        print('transfer: %s' % ', '.join('%s %d B' % (path, size) for path, size, _ in panel))
        print('transfer: the panel %.1f KB (goal at most %d KB, %.2f of it); the state '
              'document of 16 x 16 another %.1f KB' % (
                  total / 1024, TRANSFER_GOAL_KB, total / 1024 / TRANSFER_GOAL_KB,
                  sum(e[1] for e in loads if e[0].startswith('/api/v1/state')) / 1024))

        # The serial line carries one request at a time: the taps wait until the server has read
        # what it reads of the device at its start, so that they measure the panel, not a queue.
        quiet_since = time.monotonic()
        frames_seen = len(bench.requests())
        while time.monotonic() - quiet_since < 2:
            time.sleep(0.2)
            if len(bench.requests()) != frames_seen:
                frames_seen = len(bench.requests())
                quiet_since = time.monotonic()

        # Taps: destination 1, then sources in turn, each waiting for the device's report.
        rig.port(driver, 'output', 1).click()
        delays = []
        for tap in range(taps):
            current = bench.device_routes()[0]
            source = (current % 16) + 1
            seen = len(bench.requests(rig.SINGLE_ROUTE))
            rig.port(driver, 'input', source).click()
            tapped = driver.execute_script('return window.qelvoLastTap')
            frames = rig.wait_for(lambda: bench.requests(rig.SINGLE_ROUTE)[seen:], timeout=5,
                                  what='the route request on the wire')
            delays.append(frames[0][0] - tapped)
            rig.wait_for(lambda: rig.state_line(driver, 'output', 1).startswith(
                'from %d ' % source), timeout=5, what='the report')
        first = delays[0]
        delays.sort()
        median = statistics.median(delays)
        p90 = delays[int(len(delays) * 0.9) - 1]
        print('tap to wire: %d taps, median %.2f ms, 90th percentile %.2f ms, worst %.2f ms, '
              'the first %.2f ms (goal at most %.1f ms; the median is %.2f of it)' % (
                  len(delays), median, p90, delays[-1], first, TAP_GOAL_MS, median / TAP_GOAL_MS))

        # A tap in one browser seen in another: the second page notes when output 1's state line
        # changes to the new source.
        other = rig.browser(rig.PHONE)
        try:
            rig.open_panel(other, bench.url, 16)
            seen_after = []
            for tap in range(min(taps, 20)):
                source = (bench.device_routes()[0] % 16) + 1
                other.execute_script(WATCH_LINE, 'from %d ' % source)
                rig.port(driver, 'input', source).click()
                tapped = driver.execute_script('return window.qelvoLastTap')
                seen = rig.wait_for(lambda: other.execute_script('return window.qelvoSeen'),
                                    timeout=5, what='the change in the other browser')
                seen_after.append(seen - tapped)
                rig.wait_for(lambda: rig.state_line(driver, 'output', 1).startswith(
                    'from %d ' % source), timeout=5, what='the report')
            print('tap to another browser showing it: median %.1f ms, worst %.1f ms (goal within '
                  '500 ms)' % (statistics.median(seen_after), max(seen_after)))
        finally:
            rig.quit_browser(other)

        # The server's share: a plain HTTP client's request to the wire, without the browser.
        direct = []
        for tap in range(taps):
            source = (bench.device_routes()[0] % 16) + 1
            seen = len(bench.requests(rig.SINGLE_ROUTE))
            sent = time.time() * 1000
            bench.api('POST', '/api/v1/routes', {'routes': [{'output': 1, 'input': source}]})
            frames = rig.wait_for(lambda: bench.requests(rig.SINGLE_ROUTE)[seen:], timeout=5,
                                  what='the route request on the wire')
            direct.append(frames[0][0] - sent)
        print('request to wire without the browser: median %.2f ms, worst %.2f ms' % (
            statistics.median(direct), max(direct)))

        static = []
        live = []
        for _ in range(LOADS):
            static.append(first_paint(driver, bench.url, scripts=False))
            live.append(first_paint(driver, bench.url, scripts=True))
        static_ms = statistics.median(static)
        live_ms = statistics.median(live)
        print('first paint: the panel %.1f ms, the same files as a static page %.1f ms '
              '(medians of %d loads); ratio %.2f (goal at most %.1f)' % (
                  live_ms, static_ms, LOADS, live_ms / static_ms, PAINT_GOAL_RATIO))
    finally:
        rig.quit_browser(driver)
        bench.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
