"""Idle and slow clients must not starve others, and a request that does not
arrive in time is cut off."""

import socket
import threading
import time
import unittest

import webserver

HEALTH = b'{"status":"ok","version":"1.4.9"}\n'


class StarvationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = webserver.start()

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
            conn.request("GET", "/health")
            self.assertEqual(conn.getresponse().read(), HEALTH)
            idle.append(conn)  # kept alive, never used again

        head = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + b"a" * 60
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
                time.sleep(1)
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
            time.sleep(3)
            for _ in range(3):
                self.assertLess(self.timed_health(), 2.0)
            # The whole request must arrive within 30 s: the trickling client
            # is cut off then, the others stay served.
            trickler.join(60)
            self.assertEqual(len(cut_after), 1, "slow client was never cut off")
            self.assertGreater(cut_after[0], 25)
            self.assertLess(cut_after[0], 40)
            self.assertLess(self.timed_health(), 2.0)
        finally:
            stop.set()
            trickler.join(60)
            slow.close()
            for conn in idle:
                conn.close()


if __name__ == "__main__":
    unittest.main()
