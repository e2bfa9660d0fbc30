"""The JSON API, the page and the token guard, through the real server. The
generate cases here need no zeran derivation (those are in
test_derivations)."""

import json
import os
import re
import subprocess
import socket
import time
import unittest

import webserver
from webserver import HEALTH, UNAUTHORIZED, error_reply, success_reply
from zeran_test_support import BINARY, SECRET, known_answers

INVALID_REQUEST = b'{"success":false,"error":"Invalid request"}\n'
COMMON_HEADERS = {
    "cache-control": "no-store",
    "referrer-policy": "no-referrer",
    "x-content-type-options": "nosniff",
}


BIP39 = {(c["args"]["secret"], c["args"]["passphrase"], c["args"]["n"]): c["expect"]
         for c in known_answers("derive_bip39")}
ZERAN_2041 = next(c for c in known_answers("derive_zeran") if c["args"]["n"] == 2041)


class ApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = webserver.start()
        cls.token = cls.server.token

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def assertCommonHeaders(self, headers):
        for name, value in COMMON_HEADERS.items():
            self.assertEqual(headers.get(name), value, name)

    def test_token_guard(self):
        t = self.token
        # accepted: on the page's address (GET /), and on the API, which takes
        # the header only.
        cases = [
            ("query", "?token=" + t, {}, (True, False)),
            ("header only", "", {"X-Access-Token": t}, (True, True)),
            ("header name in lower case", "", {"x-access-token": t}, (True, True)),
            ("empty query, right header", "?token=", {"X-Access-Token": t}, (True, True)),
            ("upper case", "?token=" + t.upper(), {}, (False, False)),
            ("63 characters", "?token=" + t[:63], {}, (False, False)),
            ("65 characters", "?token=" + t + "0", {}, (False, False)),
            ("wrong query, right header", "?token=" + "0" * 64, {"X-Access-Token": t},
             (False, True)),
            ("no token", "", {}, (False, False)),
        ]
        body = json.dumps({"secret": "short", "mode": 1})
        for name, query, headers, accepted in cases:
            with self.subTest(name):
                for method, path, data, ok in (("GET", "/", None, accepted[0]),
                                               ("POST", "/api/generate", body, accepted[1])):
                    status, hdrs, got = self.server.request(method, path + query, body=data,
                                                            headers=headers)
                    if ok:
                        self.assertEqual(status, 200, (method, path))
                    else:
                        self.assertEqual((status, got), (401, UNAUTHORIZED), (method, path))
                        self.assertEqual(hdrs["content-type"], "application/json")
                        self.assertCommonHeaders(hdrs)

    def test_generate_replies(self):
        spaced = "  " + SECRET + "  "
        cases = [
            ("bip39 12", {"secret": SECRET, "mode": 1, "wordCount": 12},
             success_reply(BIP39[(SECRET, "", 12)])),
            ("bip39 24", {"secret": SECRET, "mode": 1, "wordCount": 24},
             success_reply(BIP39[(SECRET, "", 24)])),
            ("bip39 with passphrase",
             {"secret": "legal winner thank year wave sausage worth useful legal winner thank "
                        "yellow", "passphrase": "TREZOR", "mode": 1, "wordCount": 12},
             success_reply(BIP39[("legal winner thank year wave sausage worth useful legal "
                                  "winner thank yellow", "TREZOR", 12)])),
            ("members in other letter cases", {"SECRET": SECRET, "Mode": 1, "WORDCOUNT": 12},
             success_reply(BIP39[(SECRET, "", 12)])),
            ("bip39 18", {"secret": SECRET, "mode": 1, "wordCount": 18},
             error_reply("invalid BIP39 word count: 18 (must be 12 or 24)")),
            ("mode 2", {"secret": SECRET, "mode": 2, "wordCount": 12}, error_reply("Invalid mode")),
            ("mode as a string", {"secret": SECRET, "mode": "1"}, INVALID_REQUEST),
            ("null body", None, error_reply("secret must be at least 8 characters")),
            ("empty body", "", INVALID_REQUEST),
            ("array", [], INVALID_REQUEST),
            ("broken JSON", '{"secret":', INVALID_REQUEST),
            ("count beyond 32 bits", '{"secret":"x","wordCount":4294967296}', INVALID_REQUEST),
            ("zeran 2041", {"secret": SECRET, "wordCount": 2041},
             error_reply(ZERAN_2041["expect"]["error"])),
            ("zeran 300000000", {"secret": SECRET, "wordCount": 300000000},
             error_reply(ZERAN_2041["expect"]["error"])),
            ("8 digits", {"secret": "12345678"},
             error_reply("secret cannot be numbers only - please include letters or symbols")),
            ("7 characters", {"secret": "abcdefg"},
             error_reply("secret must be at least 8 characters")),
            ("spaces count towards the length", {"secret": "  abcd  ", "mode": 2},
             error_reply("Invalid mode")),
        ]
        for name, body, want in cases:
            with self.subTest(name):
                status, headers, got = self.server.generate(body)
                self.assertEqual((status, got), (200, want))
                self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
                self.assertCommonHeaders(headers)
                # the example secret is a well-known phrase: warned about wherever a
                # phrase comes back, and nowhere else
                warned = (isinstance(body, dict) and SECRET in body.values()
                          and json.loads(got)["success"])
                self.assertEqual("x-secret-warning" in headers, warned)
        with self.subTest("negative count"):
            status, _, got = self.server.generate({"secret": SECRET, "wordCount": -1})
            reply = json.loads(got)
            self.assertEqual((status, reply["success"]), (200, False))
            self.assertTrue(reply["error"])
        with self.subTest("spaces around the secret are kept"):
            _, _, trimmed = self.server.generate({"secret": SECRET, "mode": 1, "wordCount": 12})
            _, _, spaced_reply = self.server.generate({"secret": spaced, "mode": 1,
                                                       "wordCount": 12})
            self.assertTrue(json.loads(spaced_reply)["success"])
            self.assertNotEqual(spaced_reply, trimmed)

    def test_weak_secret_warning_travels_beside_the_body(self):
        warning = ("This secret is very weak: it could be found in under a second by a "
                   "well-equipped attacker (bip39 mode), because it is built on a common password. "
                   "If money already depends on it, move the money to a phrase from a stronger "
                   "secret. Six or more words picked at random make a strong secret.")
        cases = [
            ("weak secret", {"secret": "password1", "mode": 1, "wordCount": 12}, warning),
            ("weak secret, strong passphrase",
             {"secret": "password1", "passphrase": "x7#Kp2!vQ9zL@m4R", "mode": 1,
              "wordCount": 12}, None),
            ("weak secret, refused count", {"secret": "password1", "mode": 1, "wordCount": 18},
             None),
        ]
        for name, body, want in cases:
            with self.subTest(name):
                status, headers, got = self.server.generate(body)
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("x-secret-warning"), want)
                reply = json.loads(got)
                if reply["success"]:
                    # the body keeps its fixed form: nothing but the phrase
                    self.assertEqual(got, success_reply(reply["result"]))
                    self.assertEqual(len(reply["result"].split(" ")), 12)

    def test_generate_takes_post_only(self):
        for method in ("GET", "PUT", "DELETE"):
            with self.subTest(method):
                status, headers, got = self.server.request(
                    method, "/api/generate", headers={"X-Access-Token": self.token})
                self.assertEqual((status, got), (405, b"Method not allowed\n"))
                self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
                self.assertEqual(headers["allow"], "POST")
                self.assertCommonHeaders(headers)
                status, _, got = self.server.request(method, "/api/generate")
                self.assertEqual((status, got), (401, UNAUTHORIZED))

    def test_health_answers_any_method_without_token(self):
        for method in ("GET", "POST", "PUT", "DELETE", "OPTIONS"):
            for query in ("", "?token=" + self.token, "?token=wrong"):
                with self.subTest(method=method, query=query):
                    status, headers, got = self.server.request(method, "/health" + query)
                    self.assertEqual((status, got), (200, HEALTH))
                    self.assertEqual(headers["content-type"], "application/json")
                    self.assertCommonHeaders(headers)
        status, headers, got = self.server.request("HEAD", "/health")
        self.assertEqual((status, got, headers["content-length"]), (200, b"", str(len(HEALTH))))

    def test_page(self):
        for path in ("/", "/anything/else", "/health/", "/api/generate/x"):
            with self.subTest(path):
                status, _, got = self.server.request("GET", path)
                self.assertEqual((status, got), (401, UNAUTHORIZED))
                status, headers, page = self.server.request("POST", path,
                                                            headers={"X-Access-Token": self.token})
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
                self.assertCommonHeaders(headers)
                csp = headers["content-security-policy"]
                self.assertIn("default-src 'none'", csp)
                self.assertIn("connect-src 'self'", csp)
                self.assertIn("font-src 'self'", csp)
                self.assertNotIn("https:", csp)
                text = page.decode()
                for placeholder in ("{{TOKEN}}", "{{VERSION}}", "{{ALLOWED_CHARS}}",
                                    "{{TIMEZONES}}"):
                    self.assertNotIn(placeholder, text)
                self.assertIn(self.token, text)

    def test_qr_script_needs_no_token(self):
        # A script element sends no header, and the file is public library
        # code: it is the one path besides /health served without the token.
        status, headers, body = self.server.request("GET", "/qrcode.js")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "text/javascript; charset=utf-8")
        self.assertCommonHeaders(headers)
        self.assertNotIn(self.token.encode(), body)
        for method in ("POST", "PUT", "DELETE", "TRACE", "OPTIONS"):
            with self.subTest(method):
                status, headers, _ = self.server.request(method, "/qrcode.js")
                self.assertEqual((status, headers.get("allow")), (405, "GET, HEAD"))

    def test_a_browser_without_the_token_gets_a_page_scripts_get_json(self):
        navigations = [{"Sec-Fetch-Mode": "navigate"}, {"Accept": "text/html,*/*;q=0.8"}]
        # No token is a reload of this run's page; a token of an earlier run
        # is a link that has expired.
        reloaded = (b"This page cannot be reloaded", b"key lives only in the open page")
        expired = (b"This link has expired", b"access key of an earlier run")
        for path, said in (("/", reloaded), ("/?token=" + "0" * 64, expired),
                           ("/api/generate", reloaded)):
            for headers in navigations:
                with self.subTest(path=path, headers=headers):
                    status, got_headers, page = self.server.request("GET", path,
                                                                    headers=headers)
                    self.assertEqual(status, 401)
                    self.assertEqual(got_headers["content-type"], "text/html; charset=utf-8")
                    for text in said:
                        self.assertIn(text, page)
                    self.assertNotIn(b"<script", page)
            with self.subTest(path=path, headers="script"):
                self.assertEqual(self.server.request("GET", path)[2], UNAUTHORIZED)

    def test_calls_from_other_sites_are_refused(self):
        origin = "http://127.0.0.1:%d" % self.server.port
        cases = [
            ("no browser headers", {}, 200),
            ("same origin", {"Origin": origin, "Sec-Fetch-Site": "same-origin"}, 200),
            ("foreign origin", {"Origin": "https://attacker.example"}, 403),
            ("other local port", {"Origin": "http://127.0.0.1:1"}, 403),
            ("opaque origin", {"Origin": "null"}, 403),
            ("cross-site", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("same-site", {"Sec-Fetch-Site": "same-site"}, 403),
        ]
        body = json.dumps({"secret": "short"})
        for name, headers, want in cases:
            with self.subTest(name):
                status, got_headers, got = self.server.request(
                    "POST", "/api/generate", body=body,
                    headers={"X-Access-Token": self.token, **headers})
                self.assertEqual(status, want, got)
                if want == 403:
                    self.assertEqual(got, b'{"success":false,"error":"Forbidden"}\n')
        # A form a web site posts, with the token it learnt in the URL: the
        # token in a query counts on the page's address only.
        status, _, got = self.server.request(
            "POST", "/api/generate?token=" + self.token, body=body,
            headers={"Content-Type": "text/plain"})
        self.assertEqual((status, got), (401, UNAUTHORIZED))

    def test_a_sealed_call_gets_its_reply_sealed_whole(self):
        """Status, every header the page reads and the body travel inside
        the seal; outside it there is an opaque body and nothing else."""
        page = self.server.page()
        weak = {"secret": "password1", "mode": 1, "wordCount": 12}
        status, headers, envelope, raw = self.server.sealed_generate(page, weak)
        self.assertEqual((status, headers.get("content-type")), (200, "application/octet-stream"))
        self.assertNotIn("x-secret-warning", headers)
        self.assertNotIn(b"success", raw)
        self.assertEqual(envelope["status"], 200)
        self.assertIn("could be found", envelope["headers"]["x-secret-warning"])
        self.assertTrue(json.loads(envelope["body"])["success"])
        # The same call, opened by another page's key, is nothing.
        other = self.server.page()
        self.assertIsNone(other.open("/api/generate", os.urandom(32), raw))
        # The plain API call of the same request, for comparison: the same
        # phrase in the clear.
        _, _, plain = self.server.generate(weak)
        self.assertEqual(json.loads(plain), json.loads(envelope["body"]))

    def test_nothing_is_signed_or_sealed_for_a_caller_without_the_key(self):
        """A call that does not open under a live page key is refused in the
        clear: no MAC, no seal, so the server signs nothing for anyone who
        lacks the key (no oracle)."""
        page = self.server.page()
        port = self.server.port
        sealing, sealed, _ = page.seal("/api/generate", json.dumps({"secret": SECRET}).encode())
        token = {"X-Access-Token": self.token}
        forged = bytearray(sealed)
        forged[-1] ^= 1
        stranger = webserver.Page(page.id, os.urandom(32))
        other_sealing, other_sealed, _ = stranger.seal("/api/generate", b"{}")
        cases = [
            ("no token", "POST", {**sealing}, sealed, 401),
            ("other site", "POST", {**token, **sealing, "Origin": "http://x"}, sealed, 403),
            ("method", "GET", {**token, "X-Page-Nonce": sealing["X-Page-Nonce"]}, None, 405),
            ("nonce without a page", "POST", {**token, "X-Page-Nonce": sealing["X-Page-Nonce"]},
             b"[]", 200),
            ("foreign host", "POST",
             {**token, **sealing, "Host": "attacker.example:%d" % port}, sealed, 400),
            ("unknown page", "POST", {**token, **sealing, "X-Page-Id": "0" * 32}, sealed, 401),
            ("forged tag", "POST", {**token, **sealing}, bytes(forged), 400),
            ("another key", "POST", {**token, **other_sealing}, other_sealed, 400),
            ("no nonce", "POST", {**token, **sealing, "X-Page-Nonce": ""}, sealed, 400),
        ]
        for name, method, headers, body, want in cases:
            with self.subTest(name):
                status, got_headers, got = self.server.request(
                    method, "/api/generate", body=body, headers=headers)
                self.assertEqual(status, want, got)
                self.assertNotIn("x-page-mac", got_headers)
                self.assertNotEqual(got_headers.get("content-type"), "application/octet-stream")
        # The proof call is gone: it answers as any other path, with the page
        # or a refusal, never with a MAC.
        status, got_headers, _ = self.server.request(
            "POST", "/api/page-proof", headers={**token, "X-Page-Nonce": "0" * 64})
        self.assertNotIn("x-page-mac", got_headers)

    def test_text_that_is_not_utf8_is_refused(self):
        """The terminal derives from the bytes typed; the API must not
        derive from bytes other than those sent, so it refuses them."""
        cases = [
            ("raw invalid bytes", b'{"secret":"correct horse \xff\xfe battery"}',
             "secret is not valid UTF-8 text"),
            ("lone surrogate", b'{"secret":"correct horse \\ud800 battery"}',
             "secret is not valid UTF-8 text"),
            ("passphrase", b'{"secret":"correct horse battery","passphrase":"\xc0\xaf"}',
             "passphrase is not valid UTF-8 text"),
        ]
        page = self.server.page()
        for name, body, error in cases:
            with self.subTest(name):
                self.assertEqual(self.server.generate(body)[2], error_reply(error))
                envelope = self.server.sealed_generate(page, body)[2]
                self.assertEqual(envelope["body"].encode(), error_reply(error))
        # U+FFFD itself, sent as text, is text.
        status, _, got = self.server.generate(
            '{"secret":"correct horse \ufffd battery","mode":1,"wordCount":12}'.encode())
        self.assertTrue(json.loads(got)["success"])

    # -- request bodies ------------------------------------------------------

    def raw_exchange(self, data, read_timeout=10):
        """Sends raw bytes and reads until the server closes or the timeout."""
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=read_timeout) as s:
            s.sendall(data)
            received = b""
            start = time.monotonic()
            while time.monotonic() - start < read_timeout:
                try:
                    chunk = s.recv(65536)
                except TimeoutError:
                    break
                if not chunk:
                    break
                received += chunk
            return received

    def post_head(self, extra):
        return ("POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Access-Token: %s\r\n%s\r\n"
                % (self.server.port, self.token, extra)).encode()

    def test_body_limit(self):
        limit = 64 * 1024
        prefix = '{"secret":"short","pad":"'
        exact = prefix + "x" * (limit - len(prefix) - 2) + '"}'
        self.assertEqual(len(exact), limit)
        status, _, got = self.server.generate(exact)
        self.assertEqual(got, error_reply("secret must be at least 8 characters"))
        over = prefix + "x" * (limit - len(prefix) - 1) + '"}'
        status, _, got = self.server.generate(over)
        self.assertEqual((status, got), (200, INVALID_REQUEST))

    def test_large_declared_body_is_refused_without_reading_it(self):
        # Only the head and a little of a 100 MB body are sent; the reply must
        # come anyway, and the connection closes after it.
        head = self.post_head("Content-Length: 100000000\r\n")
        reply = self.raw_exchange(head + b"{" + b" " * 70000)
        self.assertTrue(reply.startswith(b"HTTP/1.1 200 "), reply[:200])
        self.assertTrue(reply.endswith(b"\r\n\r\n" + INVALID_REQUEST), reply[-200:])
        self.assertIn(b"Connection: close", reply)

    def test_large_chunked_body_is_refused(self):
        chunk = b"8000\r\n" + b" " * 0x8000 + b"\r\n"
        head = self.post_head("Transfer-Encoding: chunked\r\n")
        reply = self.raw_exchange(head + b"1\r\n{\r\n" + chunk * 3)
        self.assertTrue(reply.endswith(b"\r\n\r\n" + INVALID_REQUEST), reply[-200:])

    def test_keep_alive_and_expect_continue(self):
        conn = self.server.connection()
        for _ in range(3):
            conn.request("GET", "/health")
            resp = conn.getresponse()
            self.assertEqual(resp.read(), HEALTH)
        conn.close()
        body = json.dumps({"secret": "short"}).encode()
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as s:
            s.sendall(self.post_head("Content-Length: %d\r\nExpect: 100-continue\r\n" % len(body)))
            self.assertTrue(s.recv(1024).startswith(b"HTTP/1.1 100 Continue\r\n\r\n"))
            s.sendall(body)
            reply = b""
            while not reply.endswith(b"}\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
            self.assertTrue(reply.endswith(error_reply("secret must be at least 8 characters")))

    def test_malformed_requests_do_not_stop_the_server(self):
        for data in (b"NONSENSE\r\n\r\n", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nBad Header\r\n\r\n",
                     b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n", b"POST /api/gen"):
            with self.subTest(data[:30]):
                self.raw_exchange(data, read_timeout=2)
                status, _, got = self.server.request("GET", "/health")
                self.assertEqual((status, got), (200, HEALTH))



CELL = re.compile(r"(\d+)\. (\S+)")


def terminal_phrase(secret, passphrase, n):
    """The phrase the terminal shows for a secret piped in and a passphrase
    given with -p, in bip39 mode."""
    proc = subprocess.run([BINARY, "-m", "bip39", "-w", str(n), "-p", passphrase, "derive"],
                          input=(secret + "\n").encode(), capture_output=True, timeout=60)
    assert proc.returncode == 0, proc.stdout
    words = {}
    for m in CELL.finditer(proc.stdout.decode()):
        if m.group(2)[0].isalpha():
            words[int(m.group(1))] = m.group(2)
    return " ".join(words[i] for i in sorted(words))


def verdict(copy_words, phrase_words=12, missing=0, extra=0, not_list=(), typed=(), differ=(),
            swapped=(), most=False):
    return {"success": True,
            "match": copy_words == phrase_words and not not_list and not differ,
            "copyWords": copy_words, "phraseWords": phrase_words, "missingWord": missing,
            "extraWord": extra, "notListWords": list(not_list), "typedAs": list(typed),
            "differ": list(differ), "swapped": [list(p) for p in swapped], "mostDiffer": most}


class CheckApiTest(webserver.SharedServerTest):
    """POST /api/check: sealed as the page seals it, refused as generate
    refuses, and answering with positions and the copy's own words only."""

    PHRASE = BIP39[(SECRET, "", 12)].split()

    def check(self, copy, secret=SECRET, page=None, **more):
        body = {"secret": secret, "passphrase": "", "mode": 1, "wordCount": 12, "copy": copy,
                **more}
        status, _, envelope, raw = self.server.sealed_call(page or self.server.page(),
                                                           "/api/check", body)
        self.assertEqual(status, 200)
        self.assertIsNotNone(envelope, raw)
        return envelope

    def test_verdicts(self):
        words = self.PHRASE
        wrong = words[:6] + ["zoo" if words[6] != "zoo" else "abandon"] + words[7:]
        swapped = words[:3] + [words[4], words[3]] + words[5:]
        cases = [
            ("match", " ".join(words).upper(), {}, verdict(12)),
            ("numbered, with commas and abbreviations",
             " ".join(f"{i + 1}. {w[:4] if i % 2 else w}," for i, w in enumerate(words)), {},
             verdict(12)),
            ("one wrong word", " ".join(wrong), {}, verdict(12, differ=[7])),
            ("two swapped words", " ".join(swapped), {},
             verdict(12, differ=[4, 5], swapped=[(4, 5)])),
            ("a missing word", " ".join(words[:2] + words[3:]), {}, verdict(11, missing=3)),
            ("a typo in the typed copy", " ".join(words[:11] + [words[11] + "qx"]), {},
             verdict(12, not_list=[12], typed=[words[11] + "qx"])),
            ("a wrong secret", " ".join(words), {"secret": SECRET + "!"}, None),
        ]
        for name, copy, more, want in cases:
            with self.subTest(name):
                envelope = self.check(copy, **more)
                got = json.loads(envelope["body"])
                if want is None:
                    self.assertTrue(got["mostDiffer"])
                    self.assertFalse(got["match"])
                    self.assertGreaterEqual(len(got["differ"]), 9)
                else:
                    self.assertEqual(got, want)
                # Nothing of the phrase but what was typed.
                typed = set(re.findall(r"[a-z]+", copy.lower()))
                for word in set(re.findall(r"[a-z]+", envelope["body"])) - typed:
                    self.assertNotIn(word, words)

    def test_refused_as_generate_is(self):
        cases = [
            ("a short secret", {"secret": "short"},
             error_reply("secret must be at least 8 characters")),
            ("a bad mode", {"mode": 7}, error_reply("Invalid mode")),
            ("a bad count", {"wordCount": 13}, None),
        ]
        for name, more, want in cases:
            with self.subTest(name):
                body = self.check(" ".join(self.PHRASE), **more)["body"].encode()
                if want is None:
                    self.assertFalse(json.loads(body)["success"])
                else:
                    self.assertEqual(body, want)
        # Without the token, or from another site, nothing is derived.
        page = self.server.page()
        sealing, sealed, _ = page.seal("/api/check", b"{}")
        status, _, body = self.server.request("POST", "/api/check", body=sealed, headers=sealing)
        self.assertEqual((status, body), (401, UNAUTHORIZED))
        status, _, _ = self.server.request(
            "POST", "/api/check", body=sealed,
            headers={"X-Access-Token": self.token, "Origin": "https://attacker.example",
                     **sealing})
        self.assertEqual(status, 403)
        # A call sealed for another path does not open here.
        sealing, sealed, nonce = page.seal("/api/generate", json.dumps(
            {"secret": SECRET, "mode": 1, "wordCount": 12, "copy": "x"}).encode())
        status, _, raw = self.server.request(
            "POST", "/api/check", body=sealed, headers={"X-Access-Token": self.token, **sealing})
        self.assertIsNone(page.open("/api/check", nonce, raw))
        self.assertEqual(raw, INVALID_REQUEST)

    @property
    def token(self):
        return self.server.token

    def test_one_phrase_through_the_terminal_and_the_api(self):
        # Two-byte letters: 12 bytes, 6 characters; a passphrase with a space.
        for secret, passphrase in (("пароль", "pass word"), (SECRET, "")):
            with self.subTest(secret=secret):
                typed = terminal_phrase(secret, passphrase, 12)
                self.assertEqual(len(typed.split()), 12)
                body = {"secret": secret, "passphrase": passphrase, "mode": 1, "wordCount": 12}
                _, _, plain = self.server.generate(body)
                self.assertEqual(json.loads(plain)["result"], typed)
                envelope = self.server.sealed_generate(self.server.page(), body)[2]
                self.assertEqual(json.loads(envelope["body"])["result"], typed)
                checked = self.check(typed, secret=secret, passphrase=passphrase)
                self.assertTrue(json.loads(checked["body"])["match"])

if __name__ == "__main__":
    unittest.main()
