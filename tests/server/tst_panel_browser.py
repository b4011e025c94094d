#!/usr/bin/env python3
"""The web panel in headless Chromium against qelvo-ctl serve on the simulator.
Usage: tst_panel_browser.py BIN_DIR [unittest arguments, e.g. a class name]"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import panel_rig as rig  # noqa: E402
from panel_rig import PHONE, TABLET, wait_for  # noqa: E402

BIN_DIR = None
SKIP = rig.missing_browser()


def visible_numbers(driver, side):
    return driver.execute_script(
        'return Array.from(document.querySelectorAll("#%s-list .port"))'
        '.filter((b) => !b.hidden).map((b) => Number(b.dataset.number))' % side)


def banner(driver):
    return driver.execute_script(
        'const b = document.getElementById("banner"); return b.hidden ? "" : b.textContent')


def pending_text(driver):
    return driver.execute_script(
        'const b = document.getElementById("pending-bar");'
        'return b.hidden ? "" : document.getElementById("pending-text").textContent')


@unittest.skipIf(SKIP, SKIP)
class PanelTest(unittest.TestCase):
    """A 16 x 16 matrix: what a phone and a tablet show, switching, take mode, locks."""

    @classmethod
    def setUpClass(cls):
        cls.rig = rig.Rig(BIN_DIR, outputs=16, inputs=16)
        cls.browsers = []

    @classmethod
    def tearDownClass(cls):
        for driver in cls.browsers:
            rig.quit_browser(driver)
        cls.rig.close()

    def open(self, size=PHONE, language='en'):
        driver = rig.browser(size, language)
        self.browsers.append(driver)
        rig.open_panel(driver, self.rig.url, 16)
        return driver

    def test_files_and_words_are_served_without_the_token(self):
        for path, kind, needle in (('/', 'text/html', b'panel.js'),
                                   ('/panel.css', 'text/css', b'.port'),
                                   ('/panel.js', 'text/javascript', b'readState')):
            status, content_type, body = self.rig.fetch(path)
            self.assertEqual(status, 200, path)
            self.assertTrue(content_type.startswith(kind), '%s: %s' % (path, content_type))
            self.assertIn(needle, body, path)
        english = self.rig.api('GET', '/api/v1/texts?lang=en')[1]['texts']
        chinese = self.rig.api('GET', '/api/v1/texts?lang=zh-CN')[1]['texts']
        self.assertEqual(english['panel.output'], 'Output {n}')
        # The program's word from the shipped Chinese language file, the panel's own from its table.
        self.assertEqual(chinese['panel.output'], '输出 {n}')
        self.assertEqual(chinese['panel.title'], '矩阵控制')
        self.assertEqual(set(english), set(chinese))
        self.assertEqual(self.rig.fetch('/nothing-here')[0], 404)

    def test_fits_phone_and_tablet_in_both_orientations(self):
        for size in (PHONE, PHONE[::-1], TABLET, TABLET[::-1]):
            with self.subTest(size=size):
                driver = self.open(size)
                self.assertEqual(driver.title, 'Matrix control')
                layout = driver.execute_script('''
                  const width = document.documentElement.clientWidth;
                  const shown = (e) => e.offsetParent !== null;
                  const controls = Array.from(document.querySelectorAll(
                    '.bar button, .bar input[type=search], .bar label, .side-head button, .port'))
                    .filter(shown);
                  return {
                    overflow: document.documentElement.scrollWidth - width,
                    small: controls.map((e) => e.getBoundingClientRect())
                      .filter((r) => r.height < 44 || r.width < 44).length,
                    outside: controls.map((e) => e.getBoundingClientRect())
                      .filter((r) => r.left < 0 || r.right > width + 0.5).length,
                    clipped: Array.from(document.querySelectorAll('.port .name')).filter(shown)
                      .filter((e) => e.scrollWidth > e.clientWidth).length,
                  };''')
                self.assertEqual(layout, {'overflow': 0, 'small': 0, 'outside': 0, 'clipped': 0})
                rig.quit_browser(driver)
                self.browsers.remove(driver)

    def test_chinese_browser_gets_chinese_words(self):
        driver = self.open(TABLET, 'zh-CN')
        self.assertEqual(driver.title, '矩阵控制')
        self.assertEqual(driver.find_element('css selector', '#destinations h2').text,
                         '目标（输出）')

    def test_tap_switches_and_a_second_browser_sees_it(self):
        first = self.open(PHONE)
        second = self.open(TABLET)
        singles = len(self.rig.requests(rig.SINGLE_ROUTE))
        target = 9 if self.rig.device_routes()[2] != 9 else 10
        rig.port(first, 'output', 3).click()
        self.assertIn('chosen', rig.port(first, 'output', 3).get_attribute('class'))
        # The chosen destination's current source lights.
        current = self.rig.device_routes()[2]
        self.assertIn('lit', rig.port(first, 'input', current).get_attribute('class'))
        rig.port(first, 'input', target).click()
        wait_for(lambda: self.rig.device_routes()[2] == target, what='the route in the device')
        frames = self.rig.requests(rig.SINGLE_ROUTE)
        self.assertEqual(len(frames), singles + 1)
        for driver in (first, second):
            wait_for(lambda: rig.state_line(driver, 'output', 3).startswith('from %d ' % target),
                     timeout=5, what='the route on the page')
        self.assertIn('lit', rig.port(first, 'input', target).get_attribute('class'))
        # A change from the device's front panel reaches the page as well.
        self.rig.device_command('route 12 3')
        wait_for(lambda: rig.state_line(second, 'output', 3).startswith('from 12 '), timeout=5,
                 what='the front panel\'s route on the page')

    def test_take_mode_sends_one_request_for_three_changes(self):
        driver = self.open(TABLET)
        before = self.rig.device_routes()
        wanted = {5: 13, 6: 14, 7: 15}
        wanted = {o: (i if before[o - 1] != i else i + 1) for o, i in wanted.items()}
        singles = len(self.rig.requests(rig.SINGLE_ROUTE))
        multis = len(self.rig.requests(rig.MULTI_ROUTE))
        driver.find_element('id', 'take-mode').click()
        for output, input_ in wanted.items():
            rig.port(driver, 'output', output).click()
            rig.port(driver, 'input', input_).click()
        self.assertEqual(pending_text(driver), '3 changes waiting for Take')
        self.assertIn('pending', rig.port(driver, 'output', 5).get_attribute('class'))
        time.sleep(0.3)
        self.assertEqual(self.rig.device_routes(), before, 'nothing goes before Take')
        driver.find_element('id', 'take').click()
        wait_for(lambda: all(self.rig.device_routes()[o - 1] == i for o, i in wanted.items()),
                 what='the three routes in the device')
        self.assertEqual(len(self.rig.requests(rig.MULTI_ROUTE)), multis + 1)
        self.assertEqual(len(self.rig.requests(rig.SINGLE_ROUTE)), singles)
        self.assertEqual(pending_text(driver), '')
        # Clear drops what waits and sends nothing.
        rig.port(driver, 'output', 8).click()
        rig.port(driver, 'input', 1 if before[7] != 1 else 2).click()
        self.assertEqual(pending_text(driver), '1 changes waiting for Take')
        driver.find_element('id', 'clear').click()
        self.assertEqual(pending_text(driver), '')
        time.sleep(0.3)
        self.assertEqual(len(self.rig.requests(rig.MULTI_ROUTE)), multis + 1)

    def test_locked_output_shows_the_refusal(self):
        driver = self.open(PHONE)
        router = self.rig.router_client()
        try:
            router.sendall(b'VIDEO OUTPUT LOCKS:\n10 O\n\n')  # output 11, counted from 0 there
            wait_for(lambda: 'locked by' in rig.state_line(driver, 'output', 11), timeout=5,
                     what='the lock on the page')
            before = self.rig.device_routes()[10]
            rig.port(driver, 'output', 11).click()
            self.assertFalse(driver.find_element('id', 'lock').is_enabled(),
                             'another\'s lock cannot be undone here')
            rig.port(driver, 'input', 1 if before != 1 else 2).click()
            wait_for(lambda: rig.state_line(driver, 'output', 11).startswith('Output 11 is locked'),
                     timeout=5, what='the refusal on the button')
            self.assertIn('failed', rig.port(driver, 'output', 11).get_attribute('class'))
            self.assertEqual(self.rig.device_routes()[10], before)
        finally:
            router.close()
        # The lock ends with its connection, and the page says so.
        wait_for(lambda: 'locked' not in rig.port(driver, 'output', 11).get_attribute('class'),
                 timeout=5, what='the lock to end')

    def test_own_lock_rename_and_grid(self):
        driver = self.open(TABLET)
        rig.port(driver, 'output', 14).click()
        driver.find_element('id', 'lock').click()
        wait_for(lambda: rig.state_line(driver, 'output', 14) == 'locked by you', timeout=5,
                 what='the own lock')
        self.assertTrue(self.rig.state()['outputs'][13]['lock'].startswith('panel-'))
        driver.find_element('id', 'lock').click()
        wait_for(lambda: self.rig.state()['outputs'][13]['lock'] is None, timeout=5,
                 what='the unlock')
        driver.find_element('id', 'rename-output').click()
        field = driver.find_element('id', 'dialog-input')
        field.clear()
        field.send_keys('Projector')
        driver.find_element('id', 'dialog-ok').click()
        wait_for(lambda: self.rig.state()['outputs'][13]['name'] == 'Projector', timeout=5,
                 what='the new name')
        wait_for(lambda: rig.port(driver, 'output', 14).find_element(
            'css selector', '.name').text == 'Projector', timeout=5, what='the name on the page')
        # The crosspoint grid switches as the buttons do.
        driver.find_element('id', 'view-grid').click()
        target = 4 if self.rig.device_routes()[13] != 4 else 5
        driver.find_element('css selector',
                            '#grid button[data-output="14"][data-input="%d"]' % target).click()
        wait_for(lambda: self.rig.device_routes()[13] == target, what='the grid\'s route')
        wait_for(lambda: 'on' in driver.find_element(
            'css selector', '#grid button[data-output="14"][data-input="%d"]' % target)
            .find_element('xpath', '..').get_attribute('class'), timeout=5,
            what='the crosspoint lit')
        driver.find_element('id', 'view-buttons').click()


@unittest.skipIf(SKIP, SKIP)
class WideMatrixTest(unittest.TestCase):
    """255 x 255 on a phone: the filter finds a port by name or number."""

    def test_filter_finds_a_port_by_name_and_number(self):
        bench = rig.Rig(BIN_DIR, outputs=255, inputs=255)
        driver = None
        try:
            status, _ = bench.api('PUT', '/api/v1/names/inputs/200', {'name': 'Stage Left Camera'})
            self.assertEqual(status, 200)
            driver = rig.browser(PHONE)
            rig.open_panel(driver, bench.url, 255)
            field = driver.find_element('id', 'filter')
            field.send_keys('stage LEFT')
            wait_for(lambda: visible_numbers(driver, 'input') == [200], timeout=5,
                     what='the input found by name')
            self.assertEqual(visible_numbers(driver, 'output'), [])
            field.clear()
            field.send_keys('200')
            wait_for(lambda: visible_numbers(driver, 'output') == [200], timeout=5,
                     what='the output found by number')
            self.assertEqual(visible_numbers(driver, 'input'), [200])
            rig.port(driver, 'output', 200).click()
            rig.port(driver, 'input', 200).click()
            wait_for(lambda: bench.device_routes()[199] == 200, what='the route at 255 x 255')
        finally:
            if driver:
                rig.quit_browser(driver)
            bench.close()


@unittest.skipIf(SKIP, SKIP)
class WallTest(unittest.TestCase):
    """A stitched group of 2 x 2 screens on outputs 1 to 4: refused alone, switched as a group."""

    def test_stitched_output_offers_the_whole_group(self):
        bench = rig.Rig(BIN_DIR, outputs=8, inputs=8, device_options=['--layout', '2x2'])
        driver = None
        try:
            wait_for(lambda: bench.state()['outputs'][1]['wall'], timeout=20,
                     what='the server to read the wall')
            driver = rig.browser(TABLET)
            rig.open_panel(driver, bench.url, 8)
            button = rig.port(driver, 'output', 2)
            self.assertIn('wall', button.get_attribute('class'))
            self.assertIn('Part of a stitched video wall group', button.get_attribute('title'))
            self.assertNotIn('wall', rig.port(driver, 'output', 5).get_attribute('class'))
            before = bench.device_routes()
            source = 6 if before[1] != 6 else 7
            button.click()
            rig.port(driver, 'input', source).click()

            def question():
                return driver.execute_script(
                    'const d = document.getElementById("dialog");'
                    'return d.open ? document.getElementById("dialog-text").textContent : ""')

            asked = wait_for(question, timeout=10, what='the question for the whole group')
            self.assertTrue(asked.endswith('Switch the whole group?'), asked)
            self.assertEqual(bench.device_routes(), before, 'nothing switched before the answer')
            driver.find_element('id', 'dialog-ok').click()
            wait_for(lambda: bench.device_routes()[:4] == [source] * 4, timeout=10,
                     what='the whole group switched')
            self.assertEqual(bench.device_routes()[4:], before[4:])
        finally:
            if driver:
                rig.quit_browser(driver)
            bench.close()


@unittest.skipIf(SKIP, SKIP)
class ConnectionTest(unittest.TestCase):
    """The banner: the device lost and back, the server gone."""

    def test_banner_follows_the_device_and_the_server(self):
        bench = rig.Rig(BIN_DIR, outputs=8, inputs=8)
        driver = None
        try:
            driver = rig.browser(PHONE)
            rig.open_panel(driver, bench.url, 8)
            wait_for(lambda: banner(driver) == '', timeout=5, what='no banner')
            bench.stop_device()
            wait_for(lambda: banner(driver) == 'device not connected', timeout=20,
                     what='"device not connected"')
            bench.start_device()
            wait_for(lambda: banner(driver) == '', timeout=60, what='the banner to clear')
            bench.serve.terminate()
            bench.serve.wait(15)
            wait_for(lambda: banner(driver) == 'reconnecting to the server', timeout=10,
                     what='"reconnecting to the server"')
        finally:
            if driver:
                rig.quit_browser(driver)
            bench.close()


@unittest.skipIf(SKIP, SKIP)
class TokenTest(unittest.TestCase):
    """Beyond the loopback: the page asks for the token, a wrong one is refused."""

    def test_wrong_token_is_refused_and_the_right_one_kept(self):
        address = rig.non_loopback_address()
        if not address:
            self.skipTest('this machine has no address beyond the loopback to listen on')
        bench = rig.Rig(BIN_DIR, outputs=8, inputs=8, listen=address)
        driver = None
        try:
            self.assertEqual(bench.api('GET', '/api/v1/state', token='')[0], 401)
            self.assertEqual(bench.api('GET', '/api/v1/state', token='wrong')[0], 401)
            self.assertEqual(bench.fetch('/')[0], 200)
            self.assertEqual(bench.fetch('/api/v1/texts?lang=en')[0], 200)
            driver = rig.browser(TABLET)
            driver.get(bench.url)

            def question():
                return driver.execute_script(
                    'const d = document.getElementById("dialog");'
                    'return d.open ? document.getElementById("dialog-text").textContent : ""')

            def answer(text):
                field = driver.find_element('id', 'dialog-input')
                field.clear()
                field.send_keys(text)
                driver.find_element('id', 'dialog-ok').click()

            wait_for(lambda: question() == 'This server asks for its access token.', timeout=10,
                     what='the token question')
            answer('not-the-token')
            wait_for(lambda: question() == 'The access token was refused. Enter it again.',
                     timeout=10, what='the refusal of a wrong token')
            self.assertEqual(driver.execute_script(
                'return document.querySelectorAll("#output-list .port").length'), 0)
            answer(bench.token())
            wait_for(lambda: driver.execute_script(
                'return document.querySelectorAll("#output-list .port").length') == 8,
                timeout=20, what='the ports after the right token')
            wait_for(lambda: banner(driver) == '', timeout=10, what='the event stream')
            # Kept for the session: a reload asks no more.
            driver.refresh()
            rig.open_panel(driver, bench.url, 8)
            self.assertEqual(question(), '')
        finally:
            if driver:
                rig.quit_browser(driver)
            bench.close()


if __name__ == '__main__':
    BIN_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else 'build/bin'
    unittest.main(verbosity=2)
