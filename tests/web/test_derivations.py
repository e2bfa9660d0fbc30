"""Full zeran derivations through the API (256 MiB each), and the bound on
how many run at once."""

import json
import os
import threading
import time
import unittest

import webserver
from zeran_test_support import known_answers, wait_until

ZERAN = [c for c in known_answers("derive_zeran")
         if c["args"]["r"] == 0 and "derivation_salt" not in c["args"]]
MIB = 1024


def words():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "wordlist.txt")) as f:
        return {w.strip() for w in f if w.strip() and not w.startswith("#")}


class DerivationTest(webserver.SharedServerTest):
    def test_zeran_known_answers(self):
        for case in ZERAN:
            args = case["args"]
            with self.subTest(n=args["n"], passphrase=args["passphrase"]):
                status, headers, got = self.server.generate(
                    {"secret": args["secret"], "passphrase": args["passphrase"], "mode": 0,
                     "wordCount": args["n"]})
                self.assertEqual(status, 200)
                expect = case["expect"]
                if isinstance(expect, dict):
                    want = {"success": False, "error": expect["error"]}
                elif expect:
                    want = {"success": True, "result": expect}
                else:
                    # An empty phrase leaves "result" out.
                    want = {"success": True}
                self.assertEqual(json.loads(got), want)

    def test_count_without_mode_derives_zeran(self):
        status, _, got = self.server.generate({"secret": "correct horse battery staple",
                                               "wordCount": 10})
        phrase = json.loads(got)["result"].split(" ")
        self.assertEqual(len(phrase), 10)
        self.assertTrue(set(phrase) <= words())


class SettingsTest(unittest.TestCase):
    def test_custom_salt_and_debug_reach_the_derivations(self):
        """--custom-salt and -d reach the server's derivations as they reach a
        terminal command's: the salted known answer, and the bip39 debug
        lines on the server's output for a bip39 request only (the build's
        own self-test writes none)."""
        case = next(c for c in known_answers("derive_zeran")
                    if "derivation_salt" in c["args"] and isinstance(c["expect"], str))
        args = case["args"]
        header = "=== BIP39 DERIVATION DEBUG ==="
        with webserver.start("--custom-salt", args["derivation_salt"], "-d") as server:
            status, _, got = server.generate({"secret": args["secret"],
                                              "passphrase": args["passphrase"], "mode": 0,
                                              "wordCount": args["n"]})
            self.assertEqual((status, json.loads(got)),
                             (200, {"success": True, "result": case["expect"]}))
            self.assertNotIn(header, server.stdout)
            status, _, got = server.generate({"secret": "correct horse battery staple",
                                              "mode": 1, "wordCount": 12})
            self.assertEqual(status, 200)
            self.assertTrue(json.loads(got)["success"])
            wait_until(lambda: header in server.stdout, "the bip39 debug lines", timeout=10)
            self.assertEqual(server.stdout.count(header), 1, server.stdout)


class MemoryBoundTest(unittest.TestCase):
    def test_sixteen_requests_at_once(self):
        """16 zeran requests at once, four from each of four pages (each
        page's share of the gate): peak memory stays within the slot bound,
        every request gets its phrase however long it waits for a slot, and
        /health and / answer while they run. (The write time-out is armed
        only once a reply is ready; test_robustness cuts off a client that
        does not read.)"""
        case = next(c for c in ZERAN if c["args"]["n"] == 27 and not c["args"]["passphrase"])
        body = {"secret": case["args"]["secret"], "wordCount": 27}
        with webserver.start() as server:
            baseline = server.peak_rss_kib()
            resident = server.rss_kib()
            replies = [None] * 16
            finished = [None] * 16
            pages = [server.page() for _ in range(4)]
            started = time.monotonic()

            def send(i):
                _, _, envelope, _ = server.sealed_generate(pages[i % 4], body, timeout=900)
                replies[i] = (envelope["status"], None, envelope["body"].encode())
                finished[i] = time.monotonic() - started

            threads = [threading.Thread(target=send, args=(i,)) for i in range(16)]
            for t in threads:
                t.start()
            server.wait_for_derivation(resident)
            quick = []
            while any(t.is_alive() for t in threads[:8]) and len(quick) < 5:
                t0 = time.monotonic()
                self.assertEqual(server.request("GET", "/health", timeout=10)[0], 200)
                self.assertEqual(server.request("GET", "/?token=" + server.token,
                                                timeout=10)[0], 200)
                quick.append(time.monotonic() - t0)
                # Spreads the probes over the derivations.
                time.sleep(1)
            for t in threads:
                t.join()
            peak = server.peak_rss_kib()

        for status, _, got in replies:
            self.assertEqual((status, json.loads(got)),
                             (200, {"success": True, "result": case["expect"]}))
        self.assertTrue(quick)
        self.assertLess(max(quick), 2.0, quick)
        # A slot is granted per four processors at most, whatever the memory.
        slots_at_most = (len(os.sched_getaffinity(0)) + 3) // 4
        bound = baseline + slots_at_most * 256 * MIB + 64 * MIB
        print("\npeak VmHWM %.1f MiB (baseline %.1f MiB, bound %.1f MiB); last reply after "
              "%.1f s" % (peak / MIB, baseline / MIB, bound / MIB, max(finished)))
        self.assertLessEqual(peak, bound)


class FairShareTest(unittest.TestCase):
    def test_bip39_answers_while_zeran_derivations_are_queued(self):
        """Eight zeran requests from two clients (the token's own use and a
        page, four each: their shares) fill every slot and leave at least
        four waiting; a bip39 request of a third page, which needs no slot,
        answers at once, and the derivations all finish. A fifth zeran
        request of a client that has its four is turned away at once."""
        case = next(c for c in ZERAN if c["args"]["n"] == 27 and not c["args"]["passphrase"])
        body = {"secret": case["args"]["secret"], "wordCount": 27}
        slots_at_most = (len(os.sched_getaffinity(0)) + 3) // 4
        with webserver.start() as server:
            resident = server.rss_kib()
            heavy, quick = server.page(), server.page()
            replies = []
            lock = threading.Lock()
            sent = threading.Semaphore(0)

            def send(page):
                """Sends one request, says so, then waits for its reply."""
                payload = json.dumps(body).encode()
                headers = {"X-Access-Token": server.token}
                nonce = None
                if page:
                    sealing, payload, nonce = page.seal("/api/generate", payload)
                    headers.update(sealing)
                conn = server.connection(timeout=900)
                try:
                    conn.request("POST", "/api/generate", body=payload, headers=headers)
                    sent.release()
                    resp = conn.getresponse()
                    raw = resp.read()
                finally:
                    conn.close()
                if page:
                    envelope = page.open("/api/generate", nonce, raw)
                    got = (envelope["status"], json.loads(envelope["body"]))
                else:
                    got = (resp.status, json.loads(raw))
                with lock:
                    replies.append(got)

            threads = [threading.Thread(target=send, args=(p,)) for p in [None, heavy] * 4]
            for t in threads:
                t.start()
            for _ in threads:
                self.assertTrue(sent.acquire(timeout=60))
            # Every request is in the gate once the first derivation runs:
            # the server reads a request the moment it arrives.
            server.wait_for_derivation(resident)
            t0 = time.monotonic()
            _, _, envelope, _ = server.sealed_generate(
                quick, {"secret": "correct horse battery staple", "mode": 1, "wordCount": 12},
                timeout=120)
            waited = time.monotonic() - t0
            with lock:
                finished_before = len(replies)
            # The token's fifth is past its share.
            t1 = time.monotonic()
            status, _, refused = server.generate(body, timeout=120)
            refused_after = time.monotonic() - t1
            for t in threads:
                t.join(900)
        print("\nbip39 answered after %.2f s with %d of 8 derivations finished (at most %d "
              "slots); a fifth of one client refused after %.2f s"
              % (waited, finished_before, slots_at_most, refused_after))
        self.assertEqual(envelope["status"], 200)
        self.assertEqual(json.loads(envelope["body"])["result"].count(" "), 11)
        self.assertLessEqual(slots_at_most, 4)
        # Waiting for a slot would mean the first wave (every slot) finished
        # first; a loaded machine may finish one of it meanwhile.
        self.assertLess(finished_before, max(1, slots_at_most))
        self.assertLess(waited, 5.0)
        self.assertEqual((status, json.loads(refused)),
                         (503, {"success": False, "error": "Server busy - try again shortly"}))
        self.assertEqual(sorted(r[0] for r in replies), [200] * 8)
        for _, got in replies:
            self.assertEqual(got, {"success": True, "result": case["expect"]})


if __name__ == "__main__":
    unittest.main()
