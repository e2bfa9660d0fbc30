"""The static musl zeran for phones (aarch64, or 32-bit ARM) inside Android's
app sandbox, checked without a phone. Every path a user can take runs under
qemu-user with its system calls logged (every thread and every child); each
call must be one that the app filter of every Android release from 8.0 to 15
allows (allowed-syscalls-<arch>.txt), because any other kills the program with
"Bad system call". On 32-bit ARM, musl asks for the 64-bit-time forms first,
which Android 8 to 10 trap: the program's SIGSYS handler, installed before
anything else, answers them with ENOSYS and musl repeats the call in its
32-bit form, so such a call passes when the handler was in place before it and
its 32-bit form is allowed. The same runs check what the program answers,
against known answers where it shows a phrase."""

import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ZERAN = os.environ["ZERAN_BINARY"]
# The same program with interface enumeration refused, as Android 13 refuses
# it to apps (a test-only build; see CMakeLists.txt).
ZERAN_NO_IFADDRS = os.environ["ZERAN_NO_IFADDRS_BINARY"]
QEMU = os.environ.get("ZERAN_QEMU", "qemu-aarch64")
# Android's name of the architecture: arm64 or arm.
ARCH = os.environ.get("ZERAN_ANDROID_ARCH", "arm64")
VECTORS_DIR = os.environ["ZERAN_VECTORS_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))

SECRET = "correct horse battery staple"
BIP39_VALID = " ".join(["abandon"] * 11 + ["about"])
BIP39_BAD_CHECKSUM = " ".join(["abandon"] * 12)

# qemu logs "<pid> <name>(<arguments>)" and, once the call returns, " = <result>";
# lines of concurrent threads can interleave, so a call may start mid-line.
LOGGED_CALL = re.compile(r"(?:^|(?<=[)\s]))\d+ ([a-z_][a-z0-9_]*)\(", re.M)
UNKNOWN_CALL = re.compile(r"Unknown syscall (\d+)")
SHOWN_WORD = re.compile(r"(?<![\d.])(\d+)\. ([a-z]+)\b")
TOKEN = re.compile(rb"http://127\.0\.0\.1:\d+/\?token=([0-9a-f]{64})\n")
# The banner's last line, printed once the server is about to serve.
BANNER_END = "Press Ctrl+C to exit the server\n".encode()

EM_AARCH64, EM_ARM, PT_INTERP, SHT_SYMTAB = 183, 40, 3, 2

# 32-bit ARM: each 64-bit-time call that musl repeats in a 32-bit form when
# the trapped call comes back as ENOSYS, and that form.
TIME32_FORMS = {
    "clock_gettime64": "clock_gettime",
    "clock_getres_time64": "clock_getres",
    "clock_nanosleep_time64": "clock_nanosleep",
    "timer_gettime64": "timer_gettime",
    "timer_settime64": "timer_settime",
    "timerfd_gettime64": "timerfd_gettime",
    "timerfd_settime64": "timerfd_settime",
    "utimensat_time64": "utimensat",
    "pselect6_time64": "pselect6",
    "ppoll_time64": "ppoll",
    "recvmmsg_time64": "recvmmsg",
    "rt_sigtimedwait_time64": "rt_sigtimedwait",
    "futex_time64": "futex",
    "sched_rr_get_interval_time64": "sched_rr_get_interval",
    "statx": "fstatat64",
} if ARCH == "arm" else {}
SIGSYS_HANDLER = re.compile(r"\d+ rt_sigaction\(SIGSYS,0x[0-9a-f]+,")

# Every system call seen on any path, for the summary at the end.
SEEN = set()


def allowed_calls():
    with open(os.path.join(HERE, f"allowed-syscalls-{ARCH}.txt"), encoding="ascii") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def call_names():
    """Number to name, for the calls this qemu does not name itself."""
    with open(os.path.join(HERE, f"syscall-numbers-{ARCH}.tsv"), encoding="ascii") as f:
        rows = [line.rstrip("\n").split("\t") for line in f][1:]
    return {int(row[0]): row[1] for row in rows}


ALLOWED = allowed_calls()
NAMES = call_names()


def known_phrase(fn, secret, passphrase="", n=27):
    with open(os.path.join(VECTORS_DIR, "known-answers.json"), encoding="utf-8") as f:
        for case in json.load(f)["cases"]:
            a = case["args"]
            if (case["fn"] == fn and a["secret"] == secret and a["passphrase"] == passphrase
                    and a["n"] == n and a.get("r", 0) == 0 and "derivation_salt" not in a):
                return case["expect"]
    raise KeyError((fn, secret, passphrase, n))


def shown_phrase(output):
    """The words the display showed ("7. word" cells, plain text), in order."""
    words = {int(n): word for n, word in SHOWN_WORD.findall(output)}
    return " ".join(words[n] for n in sorted(words))


def calls_in(log):
    calls = set(LOGGED_CALL.findall(log))
    calls |= {NAMES.get(int(n), f"unknown system call {n}") for n in UNKNOWN_CALL.findall(log)}
    return calls


def free_loopback_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def first_call_at(log, names):
    """Where the log first shows one of the named calls (or None)."""
    found = [m.start() for m in LOGGED_CALL.finditer(log) if m.group(1) in names]
    found += [m.start() for m in UNKNOWN_CALL.finditer(log) if NAMES.get(int(m.group(1))) in names]
    return min(found, default=None)


class Traced:
    """One run of a phone program under qemu-user, its system calls
    logged to a file of their own (standard error stays the program's)."""

    def __init__(self, args, binary=ZERAN, wrapper=(), **popen):
        if not os.access(binary, os.X_OK):
            raise AssertionError(f"{binary} is not built")
        self.log = tempfile.NamedTemporaryFile(prefix="zeran-strace-", suffix=".log")
        self.home = tempfile.TemporaryDirectory(prefix="zeran-home-")
        # As on a phone: no xdg-open on PATH, nothing but TERM and HOME set.
        env = {"TERM": "dumb", "HOME": self.home.name, "PATH": "/nonexistent"}
        self.command = [*wrapper, QEMU, "-strace", "-D", self.log.name, binary, *args]
        self.proc = subprocess.Popen(self.command, env=env, **popen)

    def text(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def calls(self):
        return calls_in(self.text())

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if stream:
                stream.close()
        self.log.close()
        self.home.cleanup()


class SandboxAudit(unittest.TestCase):
    def assertInsideSandbox(self, path, run):
        calls = run.calls()
        # A run that logged (almost) nothing proves nothing.
        self.assertGreater(len(calls), 5, f"{path}: no system calls logged")
        SEEN.update(calls)
        answered = {call for call in calls - ALLOWED if TIME32_FORMS.get(call) in ALLOWED}
        outside = sorted(calls - ALLOWED - answered)
        if outside:
            self.fail(f"{path}: system calls Android's app sandbox refuses: {', '.join(outside)}")
        if answered:
            log = run.text()
            handler = SIGSYS_HANDLER.search(log)
            first = first_call_at(log, answered)
            self.assertTrue(handler and handler.start() < first,
                            f"{path}: {', '.join(sorted(answered))} before the SIGSYS handler")


class BinaryTest(unittest.TestCase):
    def test_static_stripped_without_glibc(self):
        with open(ZERAN, "rb") as f:
            elf = f.read()
        if ARCH == "arm":
            self.assertEqual(elf[:5], b"\x7fELF\x01", "not a 32-bit ELF file")
            self.assertEqual(struct.unpack_from("<H", elf, 18)[0], EM_ARM)
            # EF_ARM_ABI_FLOAT_HARD: the hard-float calling convention.
            self.assertTrue(struct.unpack_from("<I", elf, 36)[0] & 0x400, "not hard float")
            phoff, shoff = struct.unpack_from("<II", elf, 28)
            phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHH", elf, 42)
        else:
            self.assertEqual(elf[:5], b"\x7fELF\x02", "not a 64-bit ELF file")
            self.assertEqual(struct.unpack_from("<H", elf, 18)[0], EM_AARCH64)
            phoff, shoff = struct.unpack_from("<QQ", elf, 32)
            phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHH", elf, 54)
        segments = [struct.unpack_from("<I", elf, phoff + i * phentsize)[0] for i in range(phnum)]
        self.assertNotIn(PT_INTERP, segments, "dynamically linked: needs a loader")
        sections = [struct.unpack_from("<I", elf, shoff + i * shentsize + 4)[0]
                    for i in range(shnum)]
        self.assertNotIn(SHT_SYMTAB, sections, "not stripped")
        # glibc's start-up code reads its tunables from this variable.
        self.assertNotIn(b"GLIBC_TUNABLES", elf, "glibc linked in")


class TerminalPathsTest(SandboxAudit):
    def test_commands(self):
        bip39 = known_phrase("derive_bip39", SECRET, n=12)
        # (path, arguments, standard input, exit status, text shown, phrase shown)
        cases = [
            ("help", ["help"], "", 0, "\nUsage:\n", None),
            ("usage error", ["--words", "abc", "generate"], "", 2,
             'invalid value "abc" for flag -words', None),
            ("unknown command", ["nonsense"], "", 1, "Unknown command: nonsense", None),
            ("verify, valid", ["verify"], BIP39_VALID + "\n", 0, "", None),
            ("verify, invalid", ["verify"], BIP39_BAD_CHECKSUM + "\n", 1, "", None),
            ("bip39 derive", ["-m", "bip39", "-w", "12", "derive"], f"{SECRET}\n\n", 0,
             "Memory zeroed", bip39),
            ("bip39 generate", ["-m", "bip39", "generate"], f"12\n{SECRET}\n\n", 0,
             "Memory zeroed", bip39),
            # check derives as derive does (bip39, to keep it quick) and
            # compares; a weak secret's warning costs no other system call.
            ("bip39 check", ["-m", "bip39", "-w", "12", "check"], f"{SECRET}\n\n{bip39}\n", 0,
             "The copy matches", None),
            ("bip39 check, weak secret, short copy", ["-m", "bip39", "-w", "12", "check"],
             "password1\n\nabandon\n", 1, "could be found", None),
            ("zeran generate, secret refused", ["generate"], "27\nshort\n", 1,
             "secret must be at least 8 characters", None),
            # The one full zeran derivation of the terminal paths: 4 threads
            # and 256 MiB.
            ("zeran derive", ["derive"], f"{SECRET}\nopen sesame\n", 0, "Memory zeroed",
             known_phrase("derive_zeran", SECRET, "open sesame")),
        ]
        for path, args, stdin, status, shown, phrase in cases:
            with self.subTest(path):
                run = Traced(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
                try:
                    out, err = (text.decode() for text in
                                run.proc.communicate(stdin.encode(), timeout=600))
                    self.assertEqual(run.proc.returncode, status, out + err)
                    self.assertIn(shown, out + err)
                    if phrase is not None:
                        self.assertEqual(shown_phrase(out), phrase)
                    self.assertInsideSandbox(path, run)
                finally:
                    run.close()

    def test_interrupted_prompt(self):
        # The signal task wipes the secret, restores the terminal and ends
        # the process with status 1.
        for sig in (signal.SIGINT, signal.SIGTERM):
            path = f"generate ended by {sig.name}"
            with self.subTest(path):
                run = Traced(["generate"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
                try:
                    shown = b""
                    deadline = time.monotonic() + 120
                    while b"Mnemonic length" not in shown and time.monotonic() < deadline:
                        ready, _, _ = select.select([run.proc.stdout], [], [], 1)
                        if ready:
                            chunk = os.read(run.proc.stdout.fileno(), 4096)
                            if not chunk:
                                break
                            shown += chunk
                    self.assertIn(b"Mnemonic length", shown)
                    run.proc.send_signal(sig)
                    self.assertEqual(run.proc.wait(timeout=60), 1)
                    self.assertInsideSandbox(path, run)
                finally:
                    run.close()


class WebServer:
    """The web server under qemu on a free loopback port."""

    def __init__(self, binary=ZERAN, args=None, wrapper=(), port=None):
        self.port = port or free_loopback_port()
        self.run = Traced(args or ["--listen", f"127.0.0.1:{self.port}"], binary=binary,
                          wrapper=wrapper, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
        # The whole banner, up to its last line (or the end of the output of
        # a server that failed to start).
        self.banner = b""
        deadline = time.monotonic() + 120
        while BANNER_END not in self.banner and time.monotonic() < deadline:
            ready, _, _ = select.select([self.run.proc.stdout], [], [], 1)
            if ready:
                chunk = os.read(self.run.proc.stdout.fileno(), 4096)
                if not chunk:
                    break
                self.banner += chunk
        found = TOKEN.search(self.banner)
        self.token = found and found.group(1).decode()

    def failure(self):
        """What the server showed, for a start-up that went wrong."""
        if self.run.proc.poll() is None:
            self.run.proc.kill()
        self.run.proc.wait()
        return (f"status {self.run.proc.returncode}\n{self.banner.decode(errors='replace')}"
                f"{self.run.proc.stderr.read().decode(errors='replace')}")

    def request(self, method, path, body=None, headers=None):
        # The socket listens before the banner is printed, so a connection is
        # refused only by a server that has not started or has gone.
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            reply = conn.getresponse()
            return reply.status, reply.read()
        finally:
            conn.close()

    def generate(self, body):
        return self.request("POST", "/api/generate", json.dumps(body),
                            headers={"X-Access-Token": self.token})

    def stop(self, sig):
        """Sends sig; the server stops and returns through main: status 1."""
        self.run.proc.send_signal(sig)
        return self.run.proc.wait(timeout=60)


class WebPathsTest(SandboxAudit):
    def test_serving_until_sigterm(self):
        server = WebServer()
        try:
            if server.token is None:
                self.fail(server.failure())
            self.assertEqual(server.request("GET", "/health")[0], 200)
            status, page = server.request("GET", f"/?token={server.token}")
            self.assertEqual(status, 200)
            self.assertIn(server.token.encode(), page)
            self.assertEqual(server.request("GET", f"/?token={'0' * 64}")[0], 401)

            status, reply = server.generate({"secret": SECRET, "mode": 1, "wordCount": 12})
            self.assertEqual((status, json.loads(reply)), (200, {
                "success": True, "result": known_phrase("derive_bip39", SECRET, n=12)}))
            status, reply = server.generate(
                {"secret": SECRET, "passphrase": "open sesame", "mode": 0, "wordCount": 27})
            self.assertEqual((status, json.loads(reply)), (200, {
                "success": True, "result": known_phrase("derive_zeran", SECRET, "open sesame")}))

            # A few connections at once: each gets a task of its own.
            replies = []
            def fetch(path):
                replies.append(server.request("GET", path)[0])
            paths = ["/health", f"/?token={server.token}", "/"] * 2
            threads = [threading.Thread(target=fetch, args=(p,)) for p in paths]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(sorted(replies), [200, 200, 200, 200, 401, 401])

            self.assertEqual(server.stop(signal.SIGTERM), 1)
            self.assertEqual(server.run.proc.stderr.read(), b"")
            self.assertInsideSandbox("web server ended by SIGTERM", server.run)
        finally:
            server.run.close()

    def test_serving_until_sigint(self):
        server = WebServer()
        try:
            self.assertEqual(server.request("GET", "/health")[0], 200)
            self.assertEqual(server.stop(signal.SIGINT), 1)
            self.assertInsideSandbox("web server ended by SIGINT", server.run)
        finally:
            server.run.close()

    def test_banner_without_resolver_or_interfaces(self):
        # As on a phone, in a namespace of its own with nothing but loopback:
        # no resolver configuration (an empty resolv.conf is the same to musl
        # as none), and either interface enumeration refused (Android 13 and
        # later) or a host name that only a resolver could answer for, which
        # then fails. External mode lists the machine's addresses.
        tools = "/usr/sbin:/usr/bin:/sbin:/bin"
        unshare, sh, ip, mount, hostname = (
            shutil.which(name, path=tools) for name in ("unshare", "sh", "ip", "mount", "hostname"))
        for binary, name in ((ZERAN_NO_IFADDRS, "localhost"), (ZERAN, "zeran-phone")):
            path = f"web server without resolver ({os.path.basename(binary)}, host {name})"
            with self.subTest(path):
                setup = (f"{hostname} {name} && {ip} link set lo up"
                         f" && {mount} --bind /dev/null /etc/resolv.conf && exec \"$@\"")
                server = WebServer(binary=binary, args=["--web", "external"],
                                   wrapper=(unshare, "-rmnu", sh, "-c", setup, "sh"), port=9990)
                try:
                    banner = server.banner.decode(errors="replace")
                    if server.token is None:
                        self.fail(server.failure())
                    for host in ("127.0.0.1", "localhost"):
                        self.assertIn(f"http://{host}:9990/?token={server.token}\n", banner)
                    self.assertNotIn("❌", banner)
                    self.assertEqual(server.stop(signal.SIGTERM), 1)
                    self.assertEqual(server.run.proc.stderr.read(), b"")
                    self.assertInsideSandbox(path, server.run)
                finally:
                    server.run.close()


def tearDownModule():
    print("\nsystem calls seen: " + " ".join(sorted(SEEN)), file=sys.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
