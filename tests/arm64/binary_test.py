"""The static aarch64 zeran, run under qemu-user: what a phone or a
single-board computer would run. Where the host's own zeran is at hand
(ZERAN_HOST_BINARY), both must answer alike."""

import os
import re
import select
import socket
import struct
import subprocess
import sys
import time
import unittest
import urllib.request

ZERAN = os.environ["ZERAN_BINARY"]
QEMU = os.environ.get("ZERAN_QEMU", "qemu-aarch64")
HOST_ZERAN = os.environ.get("ZERAN_HOST_BINARY", "")

EM_AARCH64 = 183
PT_INTERP = 3

BIP39_VALID = " ".join(["abandon"] * 11 + ["about"])
BIP39_BAD_CHECKSUM = " ".join(["abandon"] * 12)


def run_arm64(*args, stdin=""):
    # No -L sysroot and no QEMU_LD_PREFIX: a static binary needs neither.
    env = {k: v for k, v in os.environ.items() if k != "QEMU_LD_PREFIX"}
    env["TERM"] = "dumb"
    return subprocess.run([QEMU, ZERAN, *args], input=stdin, capture_output=True,
                          text=True, timeout=120, env=env)


def run_host(*args, stdin=""):
    return subprocess.run([HOST_ZERAN, *args], input=stdin, capture_output=True,
                          text=True, timeout=120, env=dict(os.environ, TERM="dumb"))


def program_headers(path):
    with open(path, "rb") as f:
        elf = f.read()
    assert elf[:4] == b"\x7fELF" and elf[4] == 2, "not a 64-bit ELF file"
    machine = struct.unpack_from("<H", elf, 18)[0]
    phoff, = struct.unpack_from("<Q", elf, 32)
    phentsize, phnum = struct.unpack_from("<HH", elf, 54)
    types = [struct.unpack_from("<I", elf, phoff + i * phentsize)[0] for i in range(phnum)]
    return machine, types


def free_loopback_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Arm64BinaryTest(unittest.TestCase):
    def test_static_aarch64_executable(self):
        machine, types = program_headers(ZERAN)
        self.assertEqual(machine, EM_AARCH64)
        self.assertNotIn(PT_INTERP, types, "dynamically linked: needs a loader")

    def test_help(self):
        shown = run_arm64("help")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertTrue(shown.stdout.startswith("\nUsage:\n"), shown.stdout[:200])
        self.assertRegex(shown.stdout, r"<command>  \[v\d+\.\d+\.\d+\]")

    @unittest.skipUnless(HOST_ZERAN, "no host build to compare with")
    def test_answers_like_the_host_build(self):
        cases = [
            ("help",),
            ("--help",),
            (),
            ("nonsense",),
            ("--words", "abc", "generate"),
            ("-m", "BIP39", "generate"),
            ("--web-mode", "EXTERNAL"),
        ]
        for args in cases:
            with self.subTest(args=args):
                arm64, host = run_arm64(*args), run_host(*args)
                self.assertEqual((arm64.returncode, arm64.stdout, arm64.stderr),
                                 (host.returncode, host.stdout, host.stderr))

    @unittest.skipUnless(HOST_ZERAN, "no host build to compare with")
    def test_verify_like_the_host_build(self):
        # The embedded word list and the SHA-256 checksum, on arm64.
        for phrase, status in ((BIP39_VALID, 0), (BIP39_BAD_CHECKSUM, 1)):
            with self.subTest(phrase=phrase):
                arm64 = run_arm64("verify", stdin=phrase + "\n")
                host = run_host("verify", stdin=phrase + "\n")
                self.assertEqual(arm64.returncode, status, arm64.stdout)
                self.assertEqual((arm64.returncode, arm64.stdout), (host.returncode, host.stdout))

    def test_web_mode_serves_with_token(self):
        # "localhost" counts as an external address, so start-up also lists the
        # interfaces and looks up the host name: in a static build that lookup
        # must fail quietly rather than break the banner.
        port = free_loopback_port()
        server = subprocess.Popen([QEMU, ZERAN, "--listen", f"localhost:{port}"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=dict(os.environ, TERM="dumb", PATH="/nonexistent"))
        try:
            banner, token = b"", None
            deadline = time.monotonic() + 60
            while token is None and time.monotonic() < deadline:
                ready, _, _ = select.select([server.stdout], [], [], 1)
                if ready:
                    chunk = os.read(server.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    banner += chunk
                    found = re.search(rb"http://127\.0\.0\.1:\d+/\?token=([0-9a-f]{64})\n", banner)
                    token = found and found.group(1).decode()
            self.assertIsNotNone(token, banner.decode(errors="replace"))
            # xdg-open is not on PATH, as on a phone: the server goes on. (The
            # warning itself is checked on the host: qemu-user runs posix_spawn
            # without a shared address space, so a failed exec goes unreported.)
            base = f"http://127.0.0.1:{port}"
            for attempt in range(50):
                try:
                    with urllib.request.urlopen(f"{base}/health", timeout=10) as reply:
                        self.assertEqual(reply.status, 200)
                    break
                except OSError:
                    time.sleep(0.2)
            else:
                self.fail("server did not answer")
            with urllib.request.urlopen(f"{base}/?token={token}", timeout=10) as reply:
                self.assertEqual(reply.status, 200)
                self.assertIn(token, reply.read().decode())
            with self.assertRaises(urllib.error.HTTPError) as refused:
                urllib.request.urlopen(f"{base}/?token={'0' * 64}", timeout=10)
            self.assertEqual(refused.exception.code, 401)
        finally:
            server.kill()
            server.wait()
            server.stdout.close()
            server.stderr.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
