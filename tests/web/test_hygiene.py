"""The web server under hostile load and faults, its refusal when the build
fails its known answers, and the secrets it must not keep in memory after
answering."""

import json
import os
import re
import socket
import threading
import time
import unicodedata
import unittest

import webserver
from webserver import HEALTH, error_reply, success_reply
from zeran_test_support import (ARGON2ID_KIB, SECRET, SELF_TEST_CHECKS, known_answers,
                                read_memory, wait_until)

BIP39 = {(c["args"]["secret"], c["args"]["passphrase"], c["args"]["n"]): c["expect"]
         for c in known_answers("derive_bip39")}
ZERAN = next(c for c in known_answers("derive_zeran")
             if c["args"]["n"] > 0 and c["args"]["r"] == 0 and "derivation_salt" not in c["args"])

# A sanitizer's shadow memory swells the process and its mappings.
SANITIZED = any(name in os.environ for name in ("ASAN_OPTIONS", "TSAN_OPTIONS"))


def raw_reply(port, data, read_timeout=30):
    with socket.create_connection(("127.0.0.1", port), timeout=read_timeout) as s:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
        reply = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return reply
            reply += chunk


class SelfTestRefusalTest(unittest.TestCase):
    def test_each_failing_check_refuses_every_generate_request(self):
        for check in SELF_TEST_CHECKS:
            with self.subTest(check), webserver.start(
                    extra_env={"ZERAN_TEST_FAIL_SELF_TEST": check}) as server:
                status, _, body = server.request("GET", "/health")
                self.assertEqual(status, 200)
                self.assertEqual(json.loads(body)["status"], "self-test failed")
                for request in ({"secret": SECRET, "mode": 1, "wordCount": 12},
                                {"secret": SECRET, "mode": 0, "wordCount": 12}):
                    status, _, body = server.generate(request)
                    self.assertEqual((status, body),
                                     (200, error_reply("Self-test failed: " + check)))


class ResidueTest(unittest.TestCase):
    """After the reply, neither the secret nor the passphrase may be left
    anywhere in the server's memory, in any of the forms it handled."""

    def test_no_copy_after_answered_requests(self):
        if os.geteuid() != 0:
            self.skipTest("reading another process's memory needs root")
        if SANITIZED:
            self.skipTest("a sanitizer's shadow memory is too large to read")
        secret = "Ré\u0301sidu-Qx7vKp\u00e9-\uff21lpha"
        passphrase = "Pâ\u0301ss-Wz9Lm\u00f1-\ufb01ne"
        with webserver.start() as server:
            for mode, words in ((1, 24), (0, 12)):
                status, _, body = server.generate(
                    {"secret": secret, "passphrase": passphrase, "mode": mode,
                     "wordCount": words})
                self.assertEqual(status, 200)
                self.assertTrue(json.loads(body)["success"], body)
            # One more request after them, on a new connection.
            self.assertEqual(server.request("GET", "/health")[2], HEALTH)
            chunks = read_memory(server.proc.pid)
            self.assertGreater(sum(map(len, chunks)), 1 << 20)
            for text in (secret, passphrase):
                forms = {text, unicodedata.normalize("NFKD", text),
                         unicodedata.normalize("NFC", text)}
                # UTF-8 as handled, and the code points a normaliser works on.
                needles = {f.encode() for f in forms} | {f.encode("utf-32-le") for f in forms}
                for needle in needles:
                    # Long enough that no unrelated bytes match by chance.
                    found = sum(chunk.count(needle) for chunk in chunks)
                    self.assertEqual(found, 0, "%r left in memory %d times" % (needle, found))


class LoadTest(unittest.TestCase):
    """20 clients, 400 mixed requests: every reply right, none lost."""

    CLIENTS = 20
    REQUESTS = 400

    def plan(self, token):
        bip39_cases = [(k, v) for k, v in BIP39.items() if k[2] in (12, 24)]
        kinds = []
        for i in range(self.REQUESTS):
            if i % 100 == 50:
                kinds.append(("zeran", None))
            elif i % 8 == 0:
                kinds.append(("page", None))
            elif i % 8 in (1, 2):
                kinds.append(("bip39", bip39_cases[i % len(bip39_cases)]))
            elif i % 8 == 3:
                kinds.append(("malformed", None))
            elif i % 8 == 4:
                kinds.append(("wrong token", None))
            elif i % 8 == 5:
                kinds.append(("oversized", None))
            else:
                kinds.append(("health", None))
        return kinds

    def run_one(self, server, kind, case):
        if kind == "health":
            return server.request("GET", "/health", timeout=120)[::2] == (200, HEALTH)
        if kind == "page":
            status, _, body = server.request("GET", "/?token=" + server.token, timeout=120)
            return status == 200 and server.token.encode() in body
        if kind == "bip39":
            (secret, passphrase, n), phrase = case
            status, _, body = server.generate(
                {"secret": secret, "passphrase": passphrase, "mode": 1, "wordCount": n})
            return (status, body) == (200, success_reply(phrase))
        if kind == "zeran":
            args = ZERAN["args"]
            status, _, body = server.generate(
                {"secret": args["secret"], "passphrase": args["passphrase"], "mode": 0,
                 "wordCount": args["n"]})
            return (status, body) == (200, success_reply(ZERAN["expect"]))
        if kind == "malformed":
            status, _, body = server.generate('{"secret": "abc', timeout=120)
            return (status, body) == (200, error_reply("Invalid request"))
        if kind == "wrong token":
            status, _, body = server.request("POST", "/api/generate",
                                             body=json.dumps({"secret": SECRET}), timeout=120,
                                             headers={"X-Access-Token": "0" * 64})
            return status == 401
        if kind == "oversized":
            status, _, body = server.generate(
                json.dumps({"secret": SECRET, "passphrase": "p" * (80 * 1024)}), timeout=120)
            return (status, body) == (200, error_reply("Invalid request"))
        raise AssertionError(kind)

    def test_mixed_load(self):
        with webserver.start() as server:
            work = list(enumerate(self.plan(server.token)))
            lock = threading.Lock()
            failures = []
            done = []

            def client():
                while True:
                    with lock:
                        if not work:
                            return
                        i, (kind, case) = work.pop()
                    try:
                        ok = self.run_one(server, kind, case)
                    except Exception as e:  # a lost reply is a failure too
                        ok = False
                        kind = "%s (%r)" % (kind, e)
                    with lock:
                        done.append(i)
                        if not ok:
                            failures.append((i, kind))

            started = time.monotonic()
            threads = [threading.Thread(target=client) for _ in range(self.CLIENTS)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(600)
            elapsed = time.monotonic() - started
            peak = server.peak_rss_kib()
            print("\nload: %d requests, %d clients, %.1f s, peak RSS %d MiB, %d failures"
                  % (len(done), self.CLIENTS, elapsed, peak // 1024, len(failures)))
            self.assertEqual(failures, [])
            self.assertEqual(len(done), self.REQUESTS)
            self.assertIsNone(server.proc.poll())
            self.assertEqual(server.request("GET", "/health")[2], HEALTH)
            # The derivation gate bounds the 256 MiB areas alive at once.
            if not SANITIZED:
                self.assertLess(peak, (os.cpu_count() * 256 + 128) * 1024)


class FaultTest(webserver.SharedServerTest):
    def assertServing(self):
        self.assertIsNone(self.server.proc.poll(), "the server died")
        status, _, body = self.server.request("GET", "/health", timeout=30)
        self.assertEqual((status, body), (200, HEALTH))

    def test_client_leaving_during_a_derivation(self):
        body = json.dumps({"secret": SECRET, "mode": 0, "wordCount": 12}).encode()
        head = ("POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Access-Token: %s\r\n"
                "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                % (self.server.port, self.server.token, len(body))).encode()
        resident = self.server.rss_kib()
        s = socket.create_connection(("127.0.0.1", self.server.port))
        s.sendall(head + body)
        self.server.wait_for_derivation(resident)
        # A reset rather than a clean close: the reply's write fails at once.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        s.close()
        self.assertGreaterEqual(self.server.rss_kib() - resident, ARGON2ID_KIB // 2,
                                "no derivation was under way when the client left")
        # The derivation runs to its end and gives its memory back.
        wait_until(lambda: self.server.rss_kib() - resident < ARGON2ID_KIB // 2,
                   "the end of the derivation", timeout=60)
        self.assertServing()
        status, _, got = self.server.generate({"secret": SECRET, "mode": 1, "wordCount": 12})
        self.assertEqual((status, got), (200, success_reply(BIP39[(SECRET, "", 12)])))

    def test_half_a_head_then_silence(self):
        s = socket.create_connection(("127.0.0.1", self.server.port), timeout=60)
        s.sendall(b"POST /api/generate HTTP/1.1\r\nX-Access-Token: " +
                  self.server.token.encode() + b"\r\nHo")
        self.assertServing()
        s.close()

    def test_many_idle_connections(self):
        idle = []
        try:
            for _ in range(500):
                idle.append(socket.create_connection(("127.0.0.1", self.server.port), timeout=30))
            self.assertServing()
        finally:
            for s in idle:
                s.close()
        self.assertServing()

    def test_huge_request_head(self):
        headers = b"".join(b"X-Pad-%d: %s\r\n" % (i, b"a" * 1000) for i in range(100))
        reply = raw_reply(self.server.port, b"GET /health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                          % self.server.port + headers + b"\r\n")
        self.assertTrue(re.match(rb"HTTP/1\.1 431 ", reply), reply[:80])
        self.assertServing()


if __name__ == "__main__":
    unittest.main()
