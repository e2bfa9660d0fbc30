"""Idle and slow clients must not starve others, a request that does not
arrive in time is cut off, and a signal stops the server in order. The
time-outs are those of a test build, a few seconds instead of 5, 30 and
120."""

import signal
import socket
import threading
import time
import unittest

import webserver

HEALTH = webserver.HEALTH
READ_TIMEOUT = 6
UNTRUSTED_TIMEOUT = 3
IDLE_TIMEOUT = 2
SHORT_TIMEOUTS = {"ZERAN_TEST_WEB_READ_MS": str(READ_TIMEOUT * 1000),
                  "ZERAN_TEST_WEB_UNTRUSTED_MS": str(UNTRUSTED_TIMEOUT * 1000),
                  "ZERAN_TEST_WEB_IDLE_MS": str(IDLE_TIMEOUT * 1000)}


class StarvationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = webserver.start(binary=webserver.ZERAN_LIMITS, extra_env=SHORT_TIMEOUTS)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def timed_health(self):
        t0 = time.monotonic()
        status, _, body = self.server.request("GET", "/health", timeout=10)
        self.assertEqual((status, body), (200, HEALTH))
        return time.monotonic() - t0

    def test_idle_keep_alive_connections_and_a_slow_client(self):
        idle = []
        for _ in range(32):
            conn = self.server.connection()
            conn.request("GET", "/health", headers={"X-Access-Token": self.server.token})
            self.assertEqual(conn.getresponse().read(), HEALTH)
            idle.append(conn)  # kept alive, never used again

        head = (b"GET /health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Pad: " % self.server.port +
                b"a" * 60)
        slow = socket.create_connection(("127.0.0.1", self.server.port), timeout=60)
        stop = threading.Event()
        cut_after = []

        # A peek without waiting raises BlockingIOError while the connection
        # is open and returns b"" once the server has closed it.
        def trickle_loop():
            started = time.monotonic()
            for byte in head:
                if stop.is_set():
                    return
                try:
                    slow.sendall(bytes([byte]))
                except OSError:
                    break
                time.sleep(0.25)
                try:
                    if slow.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b"":
                        break
                except BlockingIOError:
                    continue
                except OSError:
                    break
            cut_after.append(time.monotonic() - started)

        trickler = threading.Thread(target=trickle_loop)
        trickler.start()
        try:
            time.sleep(1)
            for _ in range(3):
                self.assertLess(self.timed_health(), 2.0)
            # A client without the token must send its whole request within
            # the short time-out: the trickling one is cut off then, the
            # others stay served.
            trickler.join(60)
            self.assertEqual(len(cut_after), 1, "slow client was never cut off")
            self.assertGreater(cut_after[0], UNTRUSTED_TIMEOUT - 0.5)
            self.assertLess(cut_after[0], UNTRUSTED_TIMEOUT + 3)
            self.assertLess(self.timed_health(), 2.0)
        finally:
            stop.set()
            trickler.join(60)
            slow.close()
            for conn in idle:
                conn.close()

    def test_when_connections_are_closed(self):
        """With the token a connection is kept for the idle time-out between
        requests; without it, silent ones are closed after the short
        time-out and others right after their reply."""
        port = self.server.port
        health = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port
        token = b"X-Access-Token: " + self.server.token.encode() + b"\r\n"
        cases = [("token", health + token + b"\r\n", IDLE_TIMEOUT),
                 ("no token", health + b"\r\n", 0),
                 ("silent", b"", UNTRUSTED_TIMEOUT)]
        for name, request, closed_after in cases:
            with self.subTest(name), socket.create_connection(("127.0.0.1", port),
                                                              timeout=30) as s:
                s.sendall(request)
                reply = b""
                while request and not reply.endswith(HEALTH):
                    reply += s.recv(4096)
                started = time.monotonic()
                self.assertEqual(s.recv(4096), b"")
                waited = time.monotonic() - started
                self.assertGreater(waited, closed_after - 0.5)
                self.assertLess(waited, closed_after + 3)


class StopTest(unittest.TestCase):
    """SIGINT, SIGTERM and SIGHUP stop the server through main: status 1,
    nothing printed, whatever connections are open."""

    def assertStopped(self, server, within=10):
        self.assertEqual(server.wait_exit(within), 1)
        out = server.stdout.replace("\r\n", "\n")
        self.assertTrue(out.endswith(webserver.PRESS_LINE), out[-200:])
        self.assertEqual(server.stderr, "")

    def test_each_signal_with_a_connection_open(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig.name), webserver.start(tty=sig == signal.SIGINT) as server:
                conn = server.connection()
                conn.request("GET", "/health")
                self.assertEqual(conn.getresponse().read(), HEALTH)
                silent = socket.create_connection(("127.0.0.1", server.port))
                server.proc.send_signal(sig)
                self.assertStopped(server)
                conn.close()
                silent.close()

    def test_a_running_derivation_ends_before_the_process(self):
        with webserver.start() as server:
            def generate():
                # Its reply is dropped with the connection.
                try:
                    server.generate({"secret": "correct horse battery staple", "wordCount": 27},
                                    timeout=60)
                except OSError:
                    pass

            client = threading.Thread(target=generate)
            client.start()
            time.sleep(0.2)  # the derivation is under way
            server.proc.send_signal(signal.SIGTERM)
            # The derivation runs to its end first: seconds on a loaded machine.
            self.assertStopped(server, within=60)
            client.join(60)

    def test_a_signal_ignored_at_start_stays_ignored(self):
        ignore = lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)  # noqa: E731
        with webserver.start(preexec=ignore) as server:
            server.proc.send_signal(signal.SIGINT)
            time.sleep(0.3)
            self.assertEqual(server.request("GET", "/health")[2], HEALTH)
            server.proc.send_signal(signal.SIGTERM)
            self.assertStopped(server)


if __name__ == "__main__":
    unittest.main()
