"""Idle, slow and non-reading clients must not starve others, a request that
does not arrive in time and a reply that cannot be written in time are cut
off, and a signal stops the server in order. The time-outs are those of a
test build, a few seconds instead of 5, 30, 30 and 120."""

import signal
import socket
import struct
import threading
import time
import unittest

import webserver
from webserver import HEALTH
from zeran_test_support import SECRET, cpu_seconds, process_state, wait_until

READ_TIMEOUT = 6
UNTRUSTED_TIMEOUT = 3
WRITE_TIMEOUT = 2
IDLE_TIMEOUT = 2
SHORT_TIMEOUTS = {"ZERAN_TEST_WEB_READ_MS": str(READ_TIMEOUT * 1000),
                  "ZERAN_TEST_WEB_UNTRUSTED_MS": str(UNTRUSTED_TIMEOUT * 1000),
                  "ZERAN_TEST_WEB_WRITE_MS": str(WRITE_TIMEOUT * 1000),
                  "ZERAN_TEST_WEB_IDLE_MS": str(IDLE_TIMEOUT * 1000)}
# The TCP states of linux/tcp_states.h that tcp_info reports first.
TCP_ESTABLISHED = 1


def tcp_state(s):
    return struct.unpack("B", s.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1))[0]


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
        slow = socket.create_connection(("127.0.0.1", self.server.port))
        # Blocking, so that the peek below returns at once: Python first waits
        # for a socket with a time-out to become readable, whatever the flags.
        slow.setblocking(True)
        stop = threading.Event()
        cut_after = []

        sent = []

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
                sent.append(byte)
                # The pace of a slow client is what this test is about.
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
            wait_until(lambda: len(sent) >= 4, "the slow client under way")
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

    def test_a_client_that_does_not_read_is_cut_off(self):
        """The page asked for again and again on a connection with the
        token, its replies never read: once they fill the buffers between,
        the reply that cannot be written is given up after the write
        time-out and the connection closed; others are served meanwhile."""
        port = self.server.port
        page = (b"GET /?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                % (self.server.token.encode(), port))
        with socket.socket() as s:
            s.settimeout(30)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.connect(("127.0.0.1", port))
            # Far more replies than the buffers of both ends hold; the
            # requests the server has not read yet make its close a reset.
            s.sendall(page * 1000)
            started = time.monotonic()
            self.assertLess(self.timed_health(), 2.0)
            wait_until(lambda: tcp_state(s) != TCP_ESTABLISHED, "the connection closed",
                       timeout=WRITE_TIMEOUT + 5)
            waited = time.monotonic() - started
            self.assertGreater(waited, WRITE_TIMEOUT - 0.5)
            self.assertLess(waited, WRITE_TIMEOUT + 3)
            self.assertLess(self.timed_health(), 2.0)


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
        request = {"secret": SECRET, "wordCount": 27}
        with webserver.start() as server:
            pid = server.proc.pid
            # One whole derivation first, for the processor time it takes here.
            # User time only: a process that ends at the signal still spends
            # kernel time giving its memory back.
            before = cpu_seconds(pid, user_only=True)
            self.assertEqual(server.generate(request, timeout=300)[0], 200)
            derivation = cpu_seconds(pid, user_only=True) - before

            def generate():
                # Its reply is dropped with the connection.
                try:
                    server.generate(request, timeout=60)
                except OSError:
                    pass

            resident = server.rss_kib()
            client = threading.Thread(target=generate)
            client.start()
            server.wait_for_derivation(resident)
            at_signal = cpu_seconds(pid, user_only=True)
            server.proc.send_signal(signal.SIGTERM)
            # The derivation runs to its end first: seconds on a loaded machine.
            # The process is left unreaped a moment to read what it did.
            wait_until(lambda: process_state(pid) == "Z", "the end of the server", timeout=60)
            after_signal = cpu_seconds(pid, user_only=True) - at_signal
            self.assertStopped(server, within=60)
            client.join(60)
            # Most of the derivation came after the signal (its memory is
            # filled early in the first of eight passes); a process that
            # ends at the signal spends next to no user time after it. A
            # quarter leaves room for a busy machine: the same derivation
            # takes twice the processor time when others share the memory.
            self.assertGreater(after_signal, derivation / 4,
                               "%.2f s after a signal %.2f s into a derivation of %.2f s"
                               % (after_signal, at_signal - before - derivation, derivation))

    def test_a_signal_ignored_at_start_stays_ignored(self):
        ignore = lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)  # noqa: E731
        with webserver.start(preexec=ignore) as server:
            server.proc.send_signal(signal.SIGINT)
            # Nothing to wait for when nothing happens: the pause gives a
            # signal wrongly handled the time to stop the server.
            time.sleep(0.3)
            self.assertEqual(server.request("GET", "/health")[2], HEALTH)
            server.proc.send_signal(signal.SIGTERM)
            self.assertStopped(server)


if __name__ == "__main__":
    unittest.main()
