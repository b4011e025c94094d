"""What the web panel's browser tests, its screenshots and its measurements share: qelvo-devsim on a
pseudo-terminal, qelvo-ctl serve on it with the HTTP API and the router protocol on ports the
system picks, and headless Chromium driven by Selenium."""
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
PHONE = (390, 844)
TABLET = (1024, 768)
# Frame codes of the device's route requests, as the simulator logs them.
SINGLE_ROUTE = 0x01
MULTI_ROUTE = 0x94


def missing_browser():
    """Why the browser tests cannot run here, or None."""
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.access(path, os.X_OK):
            return path + ' is not installed'
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'python3-selenium is not installed'
    return None


def wait_for(check, timeout=15.0, interval=0.05, what='the condition'):
    """Polls check() until it returns something true, which it returns; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out after %.0f s waiting for %s' % (timeout, what))
        time.sleep(interval)


def non_loopback_address():
    """An IPv4 address of this machine beyond the loopback that a socket can bind, or None."""
    try:
        out = subprocess.run(['ip', '-4', '-o', 'addr', 'show', 'up'], capture_output=True,
                             text=True, timeout=5).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    for match in re.finditer(r'inet (\d+\.\d+\.\d+\.\d+)/', out):
        address = match.group(1)
        if address.startswith('127.'):
            continue
        try:
            with socket.socket() as probe:
                probe.bind((address, 0))
            return address
        except OSError:
            continue
    return None


class Rig:
    """The simulator and the server. close() ends both and removes the files."""

    def __init__(self, bin_dir, outputs=8, inputs=8, listen=None, device_options=()):
        self.bin_dir = os.path.abspath(bin_dir)
        self.outputs = outputs
        self.inputs = inputs
        self.device_options = list(device_options)
        self.work = tempfile.mkdtemp(prefix='qelvo-panel.')
        self.tty = os.path.join(self.work, 'tty')
        self.log = os.path.join(self.work, 'sim.log')
        self.devsim = None
        self.serve = None
        self.device_lines = []
        self.serve_lines = []
        # The server writes the port names beside its program: a copy of its own for each rig.
        ctl_dir = os.path.join(self.work, 'ctl')
        os.makedirs(ctl_dir)
        for name in ('qelvo-ctl', 'accounts.ini', 'Language-中文.ini'):
            if os.path.exists(os.path.join(self.bin_dir, name)):
                shutil.copy(os.path.join(self.bin_dir, name), ctl_dir)
        self.env = dict(os.environ, HOME=self.work, XDG_DATA_HOME=os.path.join(self.work, 'data'),
                        XDG_CONFIG_HOME=os.path.join(self.work, 'config'),
                        XDG_RUNTIME_DIR=self.work, LANG='C.UTF-8')
        try:
            self.start_device()
            args = [os.path.join(ctl_dir, 'qelvo-ctl'), '--port', self.tty, 'serve',
                    '--router-port', '0', '--http', '0']
            if listen:
                args += ['--listen', listen]
            self.serve = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE, env=self.env)
            self.host = None
            self.router_port = None
            while self.host is None or self.router_port is None:
                line = self.serve.stderr.readline().decode('utf-8', 'replace')
                if not line:
                    raise RuntimeError('qelvo-ctl serve did not start: ' +
                                       ''.join(self.serve_lines))
                self.serve_lines.append(line)
                http = re.search(r'the HTTP API on http://([^/]+)/', line)
                if http:
                    self.host = http.group(1)
                router = re.search(r'router panels on [^ ]+:(\d+)', line)
                if router:
                    self.router_port = int(router.group(1))
            threading.Thread(target=self._read_serve, daemon=True).start()
            self.url = 'http://%s/' % self.host
            # Beyond the loopback the rig's own requests carry the token.
            self.bearer = self.token() if listen else None
            wait_for(lambda: self.state().get('connection', {}).get('present'), timeout=120,
                     what='the server to read the device')
        except BaseException:
            self.close()
            raise

    def _read_serve(self):
        try:
            for line in self.serve.stderr:
                self.serve_lines.append(line.decode('utf-8', 'replace'))
        except (OSError, ValueError):
            pass  # closed by close()

    def _read_device(self, process):
        try:
            for line in process.stdout:
                self.device_lines.append(line.decode('utf-8', 'replace').rstrip('\n'))
        except (OSError, ValueError):
            pass

    def token(self):
        """The access token the server made, read from where it says it keeps it."""
        for line in self.serve_lines:
            match = re.search(r'it is kept in (\S+)', line)
            if match:
                with open(match.group(1)) as file:
                    return file.read().strip()
        raise AssertionError('the server named no token file: ' + ''.join(self.serve_lines))

    # ---- the device
    def start_device(self):
        self.devsim = subprocess.Popen(
            [os.path.join(self.bin_dir, 'qelvo-devsim'), '--outputs', str(self.outputs),
             '--inputs', str(self.inputs), '--no-search', '--console', '--pty', self.tty,
             '--log', self.log] + self.device_options,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        threading.Thread(target=self._read_device, args=(self.devsim,), daemon=True).start()
        wait_for(lambda: os.path.exists(self.tty), timeout=10, what='the simulator\'s pty')

    def stop_device(self):
        self.devsim.kill()
        self.devsim.wait()
        wait_for(lambda: not os.path.exists(self.tty), timeout=10, what='the pty to go')

    def device_command(self, line):
        self.devsim.stdin.write((line + '\n').encode())
        self.devsim.stdin.flush()

    def device_routes(self):
        """The input (from 1) of every output as the simulator holds it."""
        count = len(self.device_lines)
        self.device_command('routes')
        line = wait_for(lambda: next((l for l in self.device_lines[count:]
                                      if l.startswith('routes ')), None),
                        timeout=5, what='the simulator\'s routes')
        return [int(word) for word in line.split()[1:]]

    def requests(self, code=None):
        """The control frames the simulator received: (wall_ms, code, payload bytes)."""
        frames = []
        if not os.path.exists(self.log):
            return frames
        with open(self.log, encoding='utf-8') as file:
            for line in file:
                try:
                    record = json.loads(line)
                except ValueError:
                    continue
                if record.get('dir') != 'rx' or 'text' in record:
                    continue
                data = bytes.fromhex(record.get('hex', ''))
                if len(data) < 5 or data[:2] != b'\x7b\x7b':
                    continue
                if code is None or data[2] == code:
                    frames.append((record.get('wall_ms'), data[2], data[3:-3]))
        return frames

    # ---- the API, as a plain client on the loopback
    def api(self, method, path, body=None, token=None):
        """(status, JSON body) of a request; token '' sends none even beyond the loopback."""
        request = urllib.request.Request('http://%s%s' % (self.host, path), method=method,
                                         data=None if body is None else json.dumps(body).encode())
        token = self.bearer if token is None else token
        if token:
            request.add_header('Authorization', 'Bearer ' + token)
        if body is not None:
            request.add_header('Content-Type', 'application/json')
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, json.loads(answer.read() or b'{}')
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b'{}')

    def fetch(self, path):
        """(status, content type, bytes) of a GET without the token."""
        try:
            with urllib.request.urlopen('http://%s%s' % (self.host, path), timeout=30) as answer:
                return answer.status, answer.headers.get('Content-Type'), answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers.get('Content-Type'), error.read()

    def state(self):
        try:
            status, body = self.api('GET', '/api/v1/state')
        except OSError:
            return {}
        return body if status == 200 else {}

    def router_client(self):
        """A router-protocol connection, its dump read."""
        client = socket.create_connection((self.host.rsplit(':', 1)[0], self.router_port), 10)
        client.settimeout(10)
        received = b''
        while b'VIDEO OUTPUT ROUTING:' not in received or not received.endswith(b'\n\n'):
            received += client.recv(65536)
        return client

    def close(self):
        for process in (self.serve, self.devsim):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdin, process.stdout, process.stderr) if process else ():
                if stream:
                    stream.close()
        shutil.rmtree(self.work, ignore_errors=True)


def browser(size=PHONE, language='en', mobile=True):
    """Headless Chromium at a viewport of size (CSS pixels) with navigator.language set."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix='qelvo-chromium.')
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ('--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--user-data-dir=' + profile, '--lang=' + language,
                 '--window-size=%d,%d' % size):
        options.add_argument(flag)
    options.add_experimental_option('prefs', {'intl.accept_languages': language})
    # Chromium's sandbox cannot start as root; the tests run as root only in containers.
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.qelvo_profile = profile
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': size[0], 'height': size[1], 'deviceScaleFactor': 1, 'mobile': mobile})
    driver.execute_cdp_cmd('Emulation.setLocaleOverride', {'locale': language})
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.setUserAgentOverride', {
        'userAgent': driver.execute_script('return navigator.userAgent'),
        'acceptLanguage': language})
    return driver


def quit_browser(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.qelvo_profile, ignore_errors=True)


def open_panel(driver, url, outputs):
    """Loads the panel and waits for its destination buttons."""
    driver.get(url)
    wait_for(lambda: driver.execute_script(
        'return document.querySelectorAll("#output-list .port").length') == outputs,
        timeout=60, what='the panel\'s %d destinations' % outputs)


def port(driver, side, number):
    return driver.find_element('css selector', '#%s-list .port[data-number="%d"]' % (side, number))


def state_line(driver, side, number):
    return port(driver, side, number).find_element('css selector', '.state').text
