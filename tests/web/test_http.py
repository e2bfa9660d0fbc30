"""HTTP framing, the names the server answers to, and what a client without
the token, or too many clients, may cost. Each raw request is followed on
the same connection by a pipelined GET /health: a request the server
refuses must close the connection, so that nothing behind it (a smuggled
request) is ever answered."""

import fcntl
import json
import os
import re
import resource
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

import webserver
from zeran_test_support import known_answers

STATUS_RE = re.compile(rb"HTTP/1\.[01] (\d{3}) ")
BUSY = b'{"success":false,"error":"Server busy - try again shortly"}\n'


def host(port):
    return b"Host: 127.0.0.1:%d" % port


def health_request(port):
    return b"GET /health HTTP/1.1\r\n" + host(port) + b"\r\n\r\n"


def whole_replies(received):
    """The statuses of the whole replies `received` begins with."""
    statuses = []
    while True:
        end = received.find(b"\r\n\r\n")
        status = STATUS_RE.match(received)
        if end < 0 or not status:
            return statuses
        length = re.search(rb"\r\ncontent-length: *(\d+)", received[:end], re.I)
        size = end + 4 + (int(length.group(1)) if length else 0)
        if len(received) < size:
            return statuses
        statuses.append(int(status.group(1)))
        received = received[size:]


def read_replies(s, replies, deadline):
    """Reads until the server closes the connection, `replies` whole replies
    have come (None: no number ends it) or the deadline passes; returns
    what was read and whether the server closed."""
    received = b""
    while replies is None or len(whole_replies(received)) < replies:
        s.settimeout(max(deadline - time.monotonic(), 0.001))
        try:
            chunk = s.recv(65536)
        except (TimeoutError, socket.timeout):
            return received, False
        except ConnectionResetError:
            return received, True
        if not chunk:
            return received, True
        received += chunk
    return received, False


def exchange(port, data, replies=None, timeout=30):
    """Sends `data` and reads until the server closes the connection or
    `replies` whole replies have come; then a further request tells whether
    the connection is still served. Returns (statuses of the replies to
    `data`, closed by the server)."""
    deadline = time.monotonic() + timeout
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            return [], True
        received, closed = read_replies(s, replies, deadline)
        if not closed and replies is not None:
            try:
                s.sendall(health_request(port))
                closed = read_replies(s, 1, deadline)[1]
            except (BrokenPipeError, ConnectionResetError):
                closed = True
    return whole_replies(received), closed


def post(target, headers, body=b""):
    return (b"POST " + target + b" HTTP/1.1\r\n" + b"".join(h + b"\r\n" for h in headers) +
            b"\r\n" + body)


class FramingTest(webserver.SharedServerTest):
    def test_framing_table(self):
        port = self.server.port
        # With the token the connection is kept alive after a good reply, so
        # the request behind it is answered only when the framing is sound.
        here = host(port) + b"\r\nX-Access-Token: " + self.server.token.encode()
        smuggled = b"GET /health?smuggled HTTP/1.1\r\n" + here + b"\r\n\r\n"
        chunked_body = b"5\r\nhello\r\n0\r\n\r\n"
        # The smuggled request hides where a server that ignored the coding
        # would look for the next request.
        smuggle_after_empty_chunk = b"0\r\n\r\n" + smuggled
        cases = [
            ("plain", b"GET /health HTTP/1.1\r\n" + here + b"\r\n\r\n", [200, 200], False),
            ("length", post(b"/health", [here, b"Content-Length: 5"], b"hello"), [200, 200],
             False),
            ("chunked", post(b"/health", [here, b"Transfer-Encoding: chunked"], chunked_body),
             [200, 200], False),
            ("chunked, identity",
             post(b"/health", [here, b"Transfer-Encoding: chunked, identity"],
                  smuggle_after_empty_chunk), [400], True),
            ("identity", post(b"/health", [here, b"Transfer-Encoding: identity"], smuggled),
             [400], True),
            ("xchunked with a length",
             post(b"/health", [here, b"Transfer-Encoding: xchunked",
                               b"Content-Length: %d" % len(smuggled)], smuggled), [400], True),
            ("gzip, chunked", post(b"/health", [here, b"Transfer-Encoding: gzip, chunked"],
                                   chunked_body), [400], True),
            ("chunked twice", post(b"/health", [here, b"Transfer-Encoding: chunked",
                                                b"Transfer-Encoding: chunked"], chunked_body),
             [400], True),
            ("chunked with a length",
             post(b"/health", [here, b"Transfer-Encoding: chunked", b"Content-Length: 3"],
                  smuggle_after_empty_chunk), [400], True),
            ("no host", b"GET /health HTTP/1.1\r\n\r\n", [400], True),
            ("two hosts", b"GET /health HTTP/1.1\r\n" + here + b"\r\n" + here + b"\r\n\r\n",
             [400], True),
            ("no host on HTTP/1.0", b"GET /health HTTP/1.0\r\n\r\n", [400], True),
            ("host on HTTP/1.0", b"GET /health HTTP/1.0\r\n" + here + b"\r\n\r\n", [200], True),
            ("absolute target, other server",
             b"GET http://other.example/health HTTP/1.1\r\nHost: other.example\r\n\r\n", [400],
             True),
            ("absolute target, other port",
             b"GET http://127.0.0.1:%d/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
             % (port + 1, port + 1), [400], True),
            ("absolute target, this server",
             b"GET http://127.0.0.1:%d/health HTTP/1.1\r\n%s\r\n\r\n"
             % (port, here), [200, 200], False),
        ]
        for name, data, statuses, closed in cases:
            with self.subTest(name):
                # With the connection kept, the replies expected end the
                # reading; else the server's close.
                self.assertEqual(exchange(port, data + health_request(port),
                                          None if closed else len(statuses)), (statuses, closed))


def bring_loopback_up():
    """In a fresh network namespace the loopback interface starts down."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket() as s:
        request = struct.pack("16sH", b"lo", 0)
        flags = struct.unpack("16sH", fcntl.ioctl(s, siocgifflags, request)[:18])[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH", b"lo", flags | iff_up))


def host_table(port):
    """Host values and whether a loopback-only server answers them."""
    return [("localhost:%d" % port, True), ("LocalHost:%d" % port, True),
            ("127.0.0.1:%d" % port, True), ("[::1]:%d" % port, True),
            # The port is part of the name: another local server's page
            # must not reach this one.
            ("localhost", False), ("127.0.0.1", False), ("[::1]", False),
            ("localhost:%d" % (port + 1), False), ("attacker.example", False),
            ("attacker.example:%d" % port, False), ("localhost.attacker.example", False),
            ("127.0.0.2:%d" % port, False), ("", False)]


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
                         [host(server.port), b"Content-Length: %d" % len(body)], body)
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
                            [host(self.server.port), b"Content-Length: 65536",
                             b"Expect: 100-continue"])
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as s:
                    s.sendall(head)
                    reply = s.recv(4096)
                self.assertTrue(reply.startswith(b"HTTP/1.1 401 "), reply[:40])
                self.assertNotIn(b"100 Continue", reply)


class CapsTest(unittest.TestCase):
    """The caps of a test build set low, so that they bite at once."""

    def trusted_connection(self, server):
        conn = server.connection()
        conn.request("GET", "/health", headers={"X-Access-Token": server.token})
        self.assertEqual(conn.getresponse().read(), webserver.HEALTH)
        return conn

    def test_connection_cap(self):
        """At the cap a new connection takes the place of the oldest one that
        has not sent the token; when every open one has, the new one is
        closed unread."""
        for untrusted in (7, 0):
            with self.subTest(untrusted=untrusted), webserver.start(
                    binary=webserver.ZERAN_LIMITS,
                    extra_env={"ZERAN_TEST_WEB_MAX_CONNECTIONS": "8"}) as server:
                kept = [self.trusted_connection(server) for _ in range(8 - untrusted)]
                silent = [socket.create_connection(("127.0.0.1", server.port))
                          for _ in range(untrusted)]
                try:
                    statuses, closed = exchange(server.port, health_request(server.port))
                    if untrusted:
                        # Served (and closed after its reply, having no token).
                        self.assertEqual((statuses, closed), ([200], True))
                        silent[0].settimeout(5)
                        self.assertEqual(silent[0].recv(1), b"", "the oldest was not closed")
                        for s in silent[1:]:
                            with self.assertRaises(BlockingIOError):
                                s.recv(1, socket.MSG_DONTWAIT)
                    else:
                        self.assertEqual((statuses, closed), ([], True))
                    # The connections with the token are served meanwhile.
                    for conn in kept:
                        conn.request("GET", "/health")
                        self.assertEqual(conn.getresponse().read(), webserver.HEALTH)
                finally:
                    for s in silent:
                        s.close()
                    for conn in kept:
                        conn.close()

    def test_a_client_keeps_its_share_of_connections(self):
        """Two connections to a client: a third of the token's own use
        closes its oldest idle one; when both hold a request under way, a
        third request gets the busy reply at once and neither is cut off;
        a page, another client, is served all the while."""
        with webserver.start(binary=webserver.ZERAN_LIMITS,
                             extra_env={"ZERAN_TEST_WEB_PER_CLIENT": "2"}) as server:
            page = server.page()
            first, second = self.trusted_connection(server), self.trusted_connection(server)
            third = self.trusted_connection(server)
            first.sock.settimeout(5)
            self.assertEqual(first.sock.recv(1), b"", "the oldest idle one was not closed")
            for conn in (second, third):
                conn.request("GET", "/health")
                self.assertEqual(conn.getresponse().read(), webserver.HEALTH)
            # Both now hold a request whose body is still to come; the
            # interim 100 says the server has read its head, so that it
            # counts as under way before the third request comes.
            held = []
            for conn in (second, third):
                conn.putrequest("POST", "/api/generate")
                conn.putheader("X-Access-Token", server.token)
                conn.putheader("Content-Length", "100")
                conn.putheader("Expect", "100-continue")
                conn.endheaders()
                conn.sock.settimeout(10)
                interim = b""
                while not interim.endswith(b"\r\n\r\n"):
                    chunk = conn.sock.recv(1)
                    self.assertTrue(chunk, "closed before the interim reply")
                    interim += chunk
                self.assertTrue(interim.startswith(b"HTTP/1.1 100 Continue"), interim)
                held.append(conn)
            t0 = time.monotonic()
            status, _, got = server.generate({"secret": "correct horse battery staple",
                                              "mode": 1, "wordCount": 12}, timeout=10)
            self.assertEqual((status, got), (503, BUSY))
            self.assertLess(time.monotonic() - t0, 5)
            outer, _, envelope, _ = server.sealed_generate(
                page, {"secret": "correct horse battery staple", "mode": 1, "wordCount": 12},
                timeout=10)
            self.assertEqual((outer, envelope["status"]), (200, 200))
            # The held requests go on: their bodies are read and answered.
            for conn in held:
                conn.send(b'{"secret":"short"}'.ljust(100))
                self.assertEqual(conn.getresponse().read(),
                                 webserver.error_reply("secret must be at least 8 characters"))
                conn.close()
            self.assertIsNone(server.proc.poll())

    def test_idle_connections_do_not_lock_the_user_out(self):
        """A thousand connections of another local program, silent or with
        one public request each, at the shipped cap and time-outs: the
        user's generate call is answered at once, and the server's threads
        and memory do not grow with them."""
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        hostile = []
        try:
            with webserver.start() as server:
                port = server.port
                server.opened()
                # The first call runs the self-test; the time measured below
                # is that of a call like every later one.
                self.assertEqual(server.generate(
                    {"secret": "correct horse battery staple", "mode": 1, "wordCount": 12},
                    timeout=60)[0], 200)
                threads_before = server.thread_count()
                rss_before = server.rss_kib()
                # The shipped cap is 1000: the silent ones fill it, and each
                # one with a request takes the place of a silent one.
                for _ in range(1000):
                    hostile.append(socket.create_connection(("127.0.0.1", port)))
                for _ in range(1000):
                    s = socket.create_connection(("127.0.0.1", port))
                    s.sendall(health_request(port))
                    hostile.append(s)
                started = time.monotonic()
                status, _, got = server.generate(
                    {"secret": "correct horse battery staple", "mode": 1, "wordCount": 12},
                    timeout=30)
                answered = time.monotonic() - started
                threads, rss = server.thread_count(), server.rss_kib()
                print("\nlock-out: answered in %.2f s; threads %d -> %d; memory %d -> %d KiB"
                      % (answered, threads_before, threads, rss_before, rss))
                self.assertEqual(status, 200)
                self.assertTrue(json.loads(got)["success"])
                self.assertLess(answered, 2.0)
                self.assertLessEqual(threads, threads_before)
                self.assertLess(rss - rss_before, 64 * 1024)
        finally:
            for s in hostile:
                s.close()
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

    def test_queue_cap(self):
        """One worker and one place in its queue: of six derivations sent
        at once, those beyond the two are turned away at once with 503
        (sealed for the page that sent them, so that it can trust it), and
        /health answers while the others run."""
        case = next(c for c in known_answers("derive_zeran")
                    if c["args"]["n"] == 27 and c["args"]["r"] == 0 and
                    not c["args"]["passphrase"] and "derivation_salt" not in c["args"])
        body = {"secret": case["args"]["secret"], "wordCount": 27}
        with webserver.start(binary=webserver.ZERAN_LIMITS,
                             extra_env={"ZERAN_TEST_WEB_WORKERS": "1",
                                        "ZERAN_TEST_WEB_MAX_QUEUED": "1"}) as server:
            page = server.page()
            replies = []
            lock = threading.Lock()
            started = time.monotonic()

            def send():
                outer, _, envelope, _ = server.sealed_generate(page, body)
                with lock:
                    replies.append((envelope["status"], envelope["headers"].get("content-type"),
                                    envelope["body"].encode(), time.monotonic() - started,
                                    outer == 200))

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
        for r in busy + served:
            self.assertTrue(r[4], r)
        for r in busy:
            self.assertEqual((r[1], r[2]), ("application/json", BUSY))
            self.assertLess(r[3], max(s[3] for s in served))


if __name__ == "__main__":
    unittest.main()
