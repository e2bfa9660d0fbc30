"""Starts the real zeran binary as a web server on a free loopback port and
talks to it over plain sockets. A fake "xdg-open" first on PATH records the
arguments it was started with instead of opening a browser; with
`hold_opener` it then stays running (as a browser would) so that a test can
look at what it inherited."""

import hashlib
import hmac
import http.client
import json
import os
import pty
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import unittest

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

from zeran_test_support import ARGON2ID_KIB, BINARY, VERSION, status_kib, wait_until

ZERAN = BINARY
# The same program with caps (and time-outs) set from the environment.
ZERAN_LIMITS = os.environ.get("ZERAN_LIMITS_BINARY", "")

HEALTH = b'{"status":"ok","version":"%s"}\n' % VERSION.encode()
UNAUTHORIZED = b'{"success":false,"error":"Unauthorized"}\n'
TOKEN_RE = re.compile(r"token=([0-9a-f]{64})")
TICKET_RE = re.compile(r"^http://[^/]+/\?ticket=([0-9a-f]{64})$")
PORT_RE = re.compile(r"http://[^/]+:(\d+)/\?token=")
PRESS_LINE = "   ⌨️  Press Ctrl+C to exit the server\n\n"

REQUEST_INFO = b"zeran sealed call request "
REPLY_INFO = b"zeran sealed call reply "


def call_key(page_key, nonce, info, path):
    """One direction's key of one sealed call, written out from RFC 5869
    rather than taken from the server's own code."""
    prk = hmac.new(nonce, page_key, hashlib.sha256).digest()
    return hmac.new(prk, info + path.encode() + b"\x01", hashlib.sha256).digest()


class Page:
    """A page load as the server issued it: its id and key."""

    def __init__(self, page_id, key):
        self.id = page_id
        self.key = key

    def seal(self, path, content, nonce=None):
        """(headers, body) of a sealed call carrying `content` (bytes)."""
        nonce = nonce or os.urandom(32)
        iv = os.urandom(12)
        body = iv + AESGCM(call_key(self.key, nonce, REQUEST_INFO, path)).encrypt(iv, content, None)
        return ({"X-Page-Id": self.id, "X-Page-Nonce": nonce.hex(),
                 "Content-Type": "application/octet-stream"}, body, nonce)

    def open(self, path, nonce, body):
        """The envelope of a sealed reply, or None when it does not open."""
        try:
            plain = AESGCM(call_key(self.key, nonce, REPLY_INFO, path)).decrypt(
                body[:12], body[12:], None)
        except Exception:  # InvalidTag, or too short
            return None
        return json.loads(plain)


def error_reply(text):
    """The body of a refused generate request."""
    return ('{"success":false,"error":%s}\n' % json.dumps(text)).encode()


def success_reply(phrase):
    """The body of a generate request answered with `phrase`."""
    return ('{"success":true,"result":%s}\n' % json.dumps(phrase)).encode()


class Server:
    """One zeran process. `args` are the command-line options; `tty` runs it
    on a pseudo-terminal (colour on); `browser` puts the fake xdg-open on
    PATH; `wrapper` is prefixed to the command (e.g. a network namespace);
    `binary` replaces the program (e.g. ZERAN_LIMITS)."""

    def __init__(self, *args, tty=False, browser=True, wrapper=(), extra_env=None, binary=None,
                 preexec=None, hold_opener=False):
        self.args = list(args)
        self.hold_opener = hold_opener
        self.port = None
        for i, a in enumerate(self.args):
            if a == "--listen" and i + 1 < len(self.args):
                m = re.match(r"^127\.0\.0\.1:(\d+)$", self.args[i + 1])
                if m:
                    self.port = int(m.group(1))
        self.tmp = tempfile.mkdtemp(prefix="zeran-web-")
        self.opened_path = os.path.join(self.tmp, "opened")
        bindir = os.path.join(self.tmp, "bin")
        os.mkdir(bindir)
        if browser:
            path = os.path.join(bindir, "xdg-open")
            with open(path, "w") as f:
                f.write('#!/bin/sh\nprintf \'%s\\n\' "$#" "$@" > "$ZERAN_TEST_OPENED.part"\n'
                        'echo $$ > "$ZERAN_TEST_OPENED.pid"\n'
                        'mv "$ZERAN_TEST_OPENED.part" "$ZERAN_TEST_OPENED"\n'
                        + ('exec sleep 60\n' if hold_opener else ''))
            os.chmod(path, 0o755)
        env = {
            # Without the fake, nothing else on PATH may answer to xdg-open.
            "PATH": bindir + ":/usr/bin:/bin" if browser else bindir,
            "ZERAN_TEST_OPENED": self.opened_path,
            "TERM": "xterm-256color" if tty else "dumb",
            "HOME": self.tmp,
        }
        env.update(extra_env or {})
        cmd = list(wrapper) + [binary or ZERAN] + self.args
        self._out = bytearray()
        self._err = bytearray()
        self._lock = threading.Lock()
        if tty:
            master, slave = pty.openpty()
            self.proc = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                         env=env, close_fds=True, preexec_fn=preexec)
            os.close(slave)
            self._readers = [threading.Thread(target=self._pump_fd, args=(master, self._out),
                                              daemon=True)]
        else:
            self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, env=env, preexec_fn=preexec)
            self._readers = [threading.Thread(target=self._pump_fd,
                                              args=(self.proc.stdout.fileno(), self._out),
                                              daemon=True)]
        self._readers.append(threading.Thread(target=self._pump_fd,
                                              args=(self.proc.stderr.fileno(), self._err),
                                              daemon=True))
        for t in self._readers:
            t.start()

    def _pump_fd(self, fd, sink):
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                sink.extend(chunk)

    @property
    def stdout(self):
        with self._lock:
            return self._out.decode("utf-8", "replace")

    @property
    def stderr(self):
        with self._lock:
            return self._err.decode("utf-8", "replace")

    def wait_banner(self, timeout=20):
        """The standard output up to the blank line after the Ctrl+C hint;
        all of it, once read to its end, if the process ended before."""
        wait_until(lambda: PRESS_LINE in self.stdout.replace("\r\n", "\n")
                   or self.proc.poll() is not None,
                   lambda: "the banner (got %r)" % self.stdout, timeout, poll=0.02)
        out = self.stdout.replace("\r\n", "\n")
        if PRESS_LINE not in out:
            for t in self._readers:
                t.join(timeout)
            return self.stdout.replace("\r\n", "\n")
        self.token = TOKEN_RE.search(out).group(1)
        if not self.port:
            # Started on port 0: the banner names the port picked.
            self.port = int(PORT_RE.search(out).group(1))
        return out

    def accepts(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def wait_ready(self, timeout=20):
        self.wait_banner(timeout)
        wait_until(self.accepts, "the server accepting connections", timeout, poll=0.05)
        return self

    def opened(self, timeout=10):
        """The arguments the fake browser was started with; None if it was
        not started within `timeout` seconds."""
        try:
            wait_until(lambda: os.path.exists(self.opened_path), "the browser started",
                       timeout, poll=0.05)
        except AssertionError:
            return None
        with open(self.opened_path) as f:
            lines = f.read().splitlines()
        return lines[1:1 + int(lines[0])]

    def ticket(self, timeout=10):
        """The one-time ticket of the link the browser was given."""
        opened = self.opened(timeout)
        assert opened and len(opened) == 1, opened
        return TICKET_RE.match(opened[0]).group(1)

    def opener_pid(self):
        with open(self.opened_path + ".pid") as f:
            return int(f.read())

    def zombie_children(self):
        """Children of the server that ended but were never reaped."""
        zombies = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[0] == "Z" and int(fields[1]) == self.proc.pid:
                zombies.append(int(entry))
        return zombies

    def wait_exit(self, timeout=20):
        code = self.proc.wait(timeout)
        for t in self._readers:
            t.join(5)
        return code

    def thread_count(self):
        return len(os.listdir("/proc/%d/task" % self.proc.pid))

    def rss_kib(self):
        return status_kib(self.proc.pid, "VmRSS")

    def peak_rss_kib(self):
        return status_kib(self.proc.pid, "VmHWM")

    def wait_for_derivation(self, baseline_kib, timeout=60):
        """Waits until a zeran derivation is under way: the server holds
        half its Argon2id memory more than `baseline_kib`. A self-test's
        Argon2id is far smaller."""
        wait_until(lambda: self.rss_kib() - baseline_kib >= ARGON2ID_KIB // 2,
                   "a derivation under way", timeout, poll=0.005)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        if self.hold_opener and os.path.exists(self.opened_path + ".pid"):
            pid = self.opener_pid()
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip() == "sleep":
                        os.kill(pid, 9)
            except OSError:
                pass
        for stream in (self.proc.stdout, self.proc.stderr):
            if stream:
                stream.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # -- HTTP ---------------------------------------------------------------

    def connection(self, timeout=30):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, timeout=120):
        conn = self.connection(timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, {k.lower(): v for k, v in resp.getheaders()}, resp.read()
        finally:
            conn.close()

    def page(self):
        """A fresh page load: the id and key the token's page carries."""
        _, _, html = self.request("GET", "/?token=" + self.token)
        page_id = re.search(rb'const PAGE_ID = "([0-9a-f]{32})"', html).group(1).decode()
        key = re.search(rb'const PAGE_KEY = "([0-9a-f]{64})"', html).group(1).decode()
        return Page(page_id, bytes.fromhex(key))

    def sealed_call(self, page, path, body, timeout=300, headers=None, conn=None):
        """A sealed call of `page` to `path`, as the page makes it: (outer
        status, outer headers, envelope or None, raw body)."""
        if isinstance(body, (dict, list)) or body is None:
            body = json.dumps(body)
        if isinstance(body, str):
            body = body.encode()
        sealing, sealed, nonce = page.seal(path, body)
        status, got_headers, raw = self.request(
            "POST", path, body=sealed, timeout=timeout,
            headers={"X-Access-Token": self.token, **sealing, **(headers or {})})
        return status, got_headers, page.open(path, nonce, raw), raw

    def sealed_generate(self, page, body, timeout=300, headers=None, conn=None):
        """A sealed generate call of `page`: (outer status, outer headers,
        envelope or None, raw body)."""
        return self.sealed_call(page, "/api/generate", body, timeout, headers, conn)

    def generate(self, body, timeout=300, headers=None):
        """POST to /api/generate with the token; returns (status, headers, body)."""
        if isinstance(body, (dict, list)) or body is None:
            body = json.dumps(body)
        return self.request("POST", "/api/generate", body=body, timeout=timeout,
                            headers={"X-Access-Token": self.token, **(headers or {})})


def start(*args, **kwargs):
    """A ready server on a loopback port the system picks, so that suites
    running side by side never contend for one."""
    server = Server("--web", "--listen", "127.0.0.1:0", *args, **kwargs)
    try:
        return server.wait_ready()
    except Exception:
        server.stop()
        raise


class SharedServerTest(unittest.TestCase):
    """One ready server for every test of the class, as `self.server`."""

    @classmethod
    def setUpClass(cls):
        cls.server = start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
