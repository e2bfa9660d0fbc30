"""HTTP framing, the names the server answers to, and what a client without
the token, or too many clients, may cost. Each raw request is followed on
the same connection by a pipelined GET /health: a request the server
refuses must close the connection, so that nothing behind it (a smuggled
request) is ever answered."""

import fcntl
import json
import os
import re
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

import webserver

HEALTH_REQUEST = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
STATUS_RE = re.compile(rb"HTTP/1\.[01] (\d{3}) ")
BUSY = b'{"success":false,"error":"Server busy - try again shortly"}\n'
SMUGGLED = b"GET /health?smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def exchange(port, data, wait=1.5):
    """Sends `data` and reads until the server closes or stays silent for
    `wait` seconds; returns (statuses of the replies, closed by the server)."""
    with socket.create_connection(("127.0.0.1", port), timeout=wait) as s:
        received = b""
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            return [], True
        closed = False
        while True:
            try:
                chunk = s.recv(65536)
            except (TimeoutError, socket.timeout):
                break
            except ConnectionResetError:
                closed = True
                break
            if not chunk:
                closed = True
                break
            received += chunk
    return [int(code) for code in STATUS_RE.findall(received)], closed


def post(target, headers, body=b""):
    return (b"POST " + target + b" HTTP/1.1\r\n" + b"".join(h + b"\r\n" for h in headers) +
            b"\r\n" + body)


class FramingTest(webserver.SharedServerTest):
    def test_framing_table(self):
        port = self.server.port
        host = b"Host: 127.0.0.1"
        chunked_body = b"5\r\nhello\r\n0\r\n\r\n"
        # The smuggled request hides where a server that ignored the coding
        # would look for the next request.
        smuggle_after_empty_chunk = b"0\r\n\r\n" + SMUGGLED
        cases = [
            ("plain", b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", [200, 200], False),
            ("length", post(b"/health", [host, b"Content-Length: 5"], b"hello"), [200, 200],
             False),
            ("chunked", post(b"/health", [host, b"Transfer-Encoding: chunked"], chunked_body),
             [200, 200], False),
            ("chunked, identity",
             post(b"/health", [host, b"Transfer-Encoding: chunked, identity"],
                  smuggle_after_empty_chunk), [400], True),
            ("identity", post(b"/health", [host, b"Transfer-Encoding: identity"], SMUGGLED),
             [400], True),
            ("xchunked with a length",
             post(b"/health", [host, b"Transfer-Encoding: xchunked",
                               b"Content-Length: %d" % len(SMUGGLED)], SMUGGLED), [400], True),
            ("gzip, chunked", post(b"/health", [host, b"Transfer-Encoding: gzip, chunked"],
                                   chunked_body), [400], True),
            ("chunked twice", post(b"/health", [host, b"Transfer-Encoding: chunked",
                                                b"Transfer-Encoding: chunked"], chunked_body),
             [400], True),
            ("chunked with a length",
             post(b"/health", [host, b"Transfer-Encoding: chunked", b"Content-Length: 3"],
                  smuggle_after_empty_chunk), [400], True),
            ("no host", b"GET /health HTTP/1.1\r\n\r\n", [400], True),
            ("two hosts", b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n\r\n",
             [400], True),
            ("no host on HTTP/1.0", b"GET /health HTTP/1.0\r\n\r\n", [200], True),
            ("absolute target, other server",
             b"GET http://other.example/health HTTP/1.1\r\nHost: other.example\r\n\r\n", [400],
             True),
            ("absolute target, other port",
             b"GET http://127.0.0.1:%d/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
             % (port + 1, port + 1), [400], True),
            ("absolute target, this server",
             b"GET http://127.0.0.1:%d/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
             % (port, port), [200, 200], False),
        ]
        for name, data, statuses, closed in cases:
            with self.subTest(name):
                self.assertEqual(exchange(port, data + HEALTH_REQUEST), (statuses, closed))


def bring_loopback_up():
    """In a fresh network namespace the loopback interface starts down."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket() as s:
        request = struct.pack("16sH", b"lo", 0)
        flags = struct.unpack("16sH", fcntl.ioctl(s, siocgifflags, request)[:18])[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH", b"lo", flags | iff_up))


def host_table(port):
    """Host values and whether a loopback-only server answers them."""
    return [("localhost", True), ("localhost:%d" % port, True), ("LocalHost", True),
            ("127.0.0.1", True), ("127.0.0.1:%d" % port, True), ("[::1]", True),
            ("[::1]:%d" % port, True), ("attacker.example", False),
            ("attacker.example:%d" % port, False), ("localhost.attacker.example", False),
            ("127.0.0.2", False), ("", False)]


def host_status(port, host):
    head = b"GET /health HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n" % host.encode()
    return exchange(port, head)[0]


class HostTest(unittest.TestCase):
    def test_loopback_server_answers_loopback_names_only(self):
        with webserver.start() as server:
            for host, answered in host_table(server.port):
                with self.subTest(host=host):
                    self.assertEqual(host_status(server.port, host), [200] if answered else [400])

    def test_external_server_answers_any_name(self):
        """Run in a private network namespace: the server listens on every
        address there, and nowhere else."""
        if os.environ.get("ZERAN_TEST_IN_NAMESPACE"):
            bring_loopback_up()
            with webserver.Server("--web", "--listen", "0.0.0.0:0") as server:
                server.wait_banner()
                server.wait_ready()
                for host, _ in host_table(server.port):
                    with self.subTest(host=host):
                        self.assertEqual(host_status(server.port, host), [200])
            return
        try:
            probe = subprocess.run(["unshare", "-rn", "true"], capture_output=True, timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            probe = None
        if probe is None or probe.returncode != 0:
            self.skipTest("no private network namespace (unshare -rn) on this machine")
        env = dict(os.environ, ZERAN_TEST_IN_NAMESPACE="1")
        run = subprocess.run(
            ["unshare", "-rn", sys.executable, "-m", "unittest",
             "test_http.HostTest.test_external_server_answers_any_name"],
            capture_output=True, text=True, env=env, timeout=120,
            cwd=os.path.dirname(os.path.abspath(__file__)))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("OK", run.stderr)
        self.assertNotIn("skipped", run.stderr)


class UnauthenticatedTest(webserver.SharedServerTest):
    """Without the token a request is answered on the I/O thread from its
    head: no thread, no body read, no invitation to send one."""

    def test_no_thread_growth_in_a_burst(self):
        server = self.server
        server.opened()
        # Once the browser's reaper has ended, the count holds still.
        recent = []
        deadline = time.monotonic() + 10
        while (len(recent) < 5 or len(set(recent[-5:])) > 1) and time.monotonic() < deadline:
            recent.append(server.thread_count())
            time.sleep(0.1)
        baseline = recent[-1]
        body = json.dumps({"secret": "correct horse battery staple", "wordCount": 27}).encode()
        requests = [post(b"/api/generate" + (b"?token=" + b"0" * 64 if i % 2 else b""),
                         [b"Host: 127.0.0.1", b"Content-Length: %d" % len(body)], body)
                    for i in range(2000)]
        counts = []
        statuses = []
        done = threading.Event()

        def sample():
            while not done.is_set():
                counts.append(server.thread_count())
                time.sleep(0.002)

        def client(batch):
            for data in batch:
                with socket.create_connection(("127.0.0.1", server.port), timeout=30) as s:
                    s.sendall(data)
                    statuses.append(s.recv(64)[:12])

        sampler = threading.Thread(target=sample)
        sampler.start()
        clients = [threading.Thread(target=client, args=(requests[i::8],)) for i in range(8)]
        for t in clients:
            t.start()
        for t in clients:
            t.join(300)
        done.set()
        sampler.join()
        print("\nthreads: %d before, at most %d during %d unauthenticated requests "
              "(%d samples)" % (baseline, max(counts), len(statuses), len(counts)))
        self.assertEqual(statuses, [b"HTTP/1.1 401"] * 2000)
        self.assertLessEqual(max(counts), baseline)

    def test_no_100_continue_without_the_token(self):
        for query in (b"", b"?token=" + b"0" * 64):
            with self.subTest(query=query):
                head = post(b"/api/generate" + query,
                            [b"Host: 127.0.0.1", b"Content-Length: 65536",
                             b"Expect: 100-continue"])
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as s:
                    s.sendall(head)
                    reply = s.recv(4096)
                self.assertTrue(reply.startswith(b"HTTP/1.1 401 "), reply[:40])
                self.assertNotIn(b"100 Continue", reply)


class CapsTest(unittest.TestCase):
    """The caps of a test build set low, so that they bite at once."""

    def test_connection_cap(self):
        with webserver.start(binary=webserver.ZERAN_LIMITS,
                             extra_env={"ZERAN_TEST_WEB_MAX_CONNECTIONS": "8"}) as server:
            kept = server.connection()
            kept.request("GET", "/health")
            self.assertEqual(kept.getresponse().read(), webserver.HEALTH)
            silent = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(7)]
            try:
                time.sleep(0.3)
                # The ninth is closed at once, unread.
                statuses, closed = exchange(server.port, HEALTH_REQUEST, wait=5)
                self.assertEqual((statuses, closed), ([], True))
                # The connections already open are served meanwhile.
                kept.request("GET", "/health")
                self.assertEqual(kept.getresponse().read(), webserver.HEALTH)
            finally:
                for s in silent:
                    s.close()
            time.sleep(0.3)
            self.assertEqual(exchange(server.port, HEALTH_REQUEST, wait=5)[0], [200])
            kept.close()

    def test_queue_cap(self):
        """One worker and one place in its queue: of six derivations sent
        at once, those beyond the two are turned away at once with 503, and
        /health answers while the others run."""
        case = next(c for c in webserver.known_answers("derive_zeran")
                    if c["args"]["n"] == 27 and c["args"]["r"] == 0 and
                    not c["args"]["passphrase"] and "derivation_salt" not in c["args"])
        body = {"secret": case["args"]["secret"], "wordCount": 27}
        with webserver.start(binary=webserver.ZERAN_LIMITS,
                             extra_env={"ZERAN_TEST_WEB_WORKERS": "1",
                                        "ZERAN_TEST_WEB_MAX_QUEUED": "1"}) as server:
            replies = []
            lock = threading.Lock()
            started = time.monotonic()

            def send():
                status, headers, got = server.generate(body)
                with lock:
                    replies.append((status, headers.get("content-type"), got,
                                    time.monotonic() - started))

            threads = [threading.Thread(target=send) for _ in range(6)]
            for t in threads:
                t.start()
            status, _, got = server.request("GET", "/health", timeout=10)
            health_after = time.monotonic() - started
            for t in threads:
                t.join(300)
            self.assertEqual((status, got), (200, webserver.HEALTH))
        served = [r for r in replies if r[0] == 200]
        busy = [r for r in replies if r[0] == 503]
        print("\nqueue cap: %d served, %d busy; busy after %s s, last phrase after %.2f s, "
              "/health after %.2f s" % (len(served), len(busy), [round(r[3], 2) for r in busy],
                                        max(r[3] for r in served), health_after))
        self.assertEqual(len(served) + len(busy), 6)
        self.assertGreaterEqual(len(busy), 1)
        self.assertGreaterEqual(len(served), 2)
        for r in served:
            self.assertEqual(json.loads(r[2]), {"success": True, "result": case["expect"]})
        for r in busy:
            self.assertEqual((r[1], r[2]), ("application/json", BUSY))
            self.assertLess(r[3], max(s[3] for s in served))


if __name__ == "__main__":
    unittest.main()
