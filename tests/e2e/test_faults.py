"""The terminal commands under faults: closed and early-closed streams,
hostile input at every prompt, signals and resizes during the display, a
build that fails its self-test, and the secrets the process holds while the
phrase is on screen."""
import os
import signal
import subprocess
import termios
import unicodedata
import unittest

from test_terminal import plain
from zeran_test_support import (BINARY, FAST_CLOCK_BINARY, SECRET, SELF_TEST_CHECKS, SLOW_EXIT,
                                answer_secret, finish, read_memory, spawn, wait_for_echo_off)

RED = "\x1b[38;5;196m"
RESET = "\x1b[0m"


def run(args, stdin=b"", timeout=60, binary=BINARY, **kwargs):
    """The binary behind pipes; a hang fails through the time-out."""
    return subprocess.run([binary, *args], input=stdin, capture_output=True, timeout=timeout,
                          **kwargs)


def assertRestored(test, lflag):
    test.assertTrue(lflag & termios.ECHO, "echo left off")
    test.assertTrue(lflag & termios.ICANON, "canonical mode left off")


class SelfTestTests(unittest.TestCase):
    """A build that fails a known answer shows no phrase. Only the test build
    can be told to fail a check."""

    def test_each_check_stops_generate(self):
        for check in SELF_TEST_CHECKS:
            with self.subTest(check):
                child = spawn(["-m", "bip39", "-w", "12", "generate"], binary=FAST_CLOCK_BINARY,
                              extra_env={"ZERAN_TEST_FAIL_SELF_TEST": check})
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                self.assertTrue(plain(out).endswith(
                    RED + "❌ Self-test failed: " + check + RESET + "\n"), out[-200:])
                self.assertNotIn("Master Secret", out)
                assertRestored(self, lflag)

    def test_derive_and_validate_refuse_too(self):
        env = dict(os.environ, ZERAN_TEST_FAIL_SELF_TEST="Argon2id", TERM="dumb")
        for args in (["derive"], ["-m", "bip39", "derive"], ["validate"]):
            with self.subTest(args):
                proc = run(args, stdin=(SECRET + "\n\n").encode(), env=env,
                           binary=FAST_CLOCK_BINARY)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stdout.decode().splitlines()[-1],
                                 "❌ Self-test failed: Argon2id")

    def test_passing_self_test_prints_nothing(self):
        proc = run(["-m", "bip39", "-w", "12", "derive"], stdin=(SECRET + "\n\n").encode(),
                   env=dict(os.environ, TERM="dumb"))
        self.assertEqual(proc.returncode, 0)
        self.assertNotIn(b"Self-test", proc.stdout)

    def test_the_program_has_no_failure_seam(self):
        env = dict(os.environ, TERM="dumb", ZERAN_TEST_FAIL_SELF_TEST="SHA-256")
        proc = run(["-m", "bip39", "-w", "12", "derive"], stdin=(SECRET + "\n\n").encode(),
                   env=env)
        self.assertEqual(proc.returncode, 0, proc.stdout[-300:])
        self.assertNotIn(b"Self-test", proc.stdout)


class StreamTests(unittest.TestCase):
    """Closed and early-closed streams end the command, never by a signal."""

    def test_output_pipe_closed_early(self):
        proc = subprocess.Popen([BINARY, "help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdout.readline()
        proc.stdout.close()
        self.assertGreaterEqual(proc.wait(30), 0, "ended by a signal")
        proc.stderr.close()

    def test_output_that_cannot_be_written_is_a_failure(self):
        # A full device fails the command with one line on standard error
        # (when that can be written); a reader that went away does not.
        bip39 = ["-m", "bip39", "-w", "12", "derive"]
        no_space = "❌ Cannot write output: no space left on device\n"
        cases = [
            (bip39, "full", "pipe", 1, no_space),
            (["help"], "full", "pipe", 1, no_space),
            (["--bogus"], "full", "pipe", 1,
             "flag provided but not defined: -bogus\n" + no_space),
            (["help"], "full", "full", 1, ""),
            (["help"], "closed pipe", "pipe", 0, ""),
            (bip39, "closed pipe", "pipe", 0, ""),
        ]
        for args, stdout, stderr, status, said in cases:
            with self.subTest(args=args, stdout=stdout, stderr=stderr):
                with open("/dev/full", "wb") as full:
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    targets = {"full": full, "closed pipe": write_end, "pipe": subprocess.PIPE}
                    proc = subprocess.run([BINARY, *args], input=(SECRET + "\n\n").encode(),
                                          stdout=targets[stdout], stderr=targets[stderr],
                                          timeout=60)
                    os.close(write_end)
                self.assertEqual(proc.returncode, status)
                if stderr == "pipe":
                    self.assertEqual(proc.stderr.decode(), said)

    def test_output_closed(self):
        for args in (["help"], ["-m", "bip39", "-w", "12", "derive"]):
            with self.subTest(args):
                proc = subprocess.run([BINARY, *args], input=(SECRET + "\n\n").encode(),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                      timeout=60, preexec_fn=lambda: os.close(1))
                self.assertGreaterEqual(proc.returncode, 0)

    def test_input_ends_at_every_prompt(self):
        # Each prefix stops before one more prompt's answer.
        answers = ["12\n", SECRET + "\n", "\n"]
        for args in (["-m", "bip39", "generate"], ["verify"]):
            for cut in range(len(answers) + 1):
                stdin = "".join(answers[:cut])
                with self.subTest(args=args, lines=cut):
                    proc = run(args, stdin=stdin.encode())
                    self.assertGreaterEqual(proc.returncode, 0)
        proc = subprocess.run([BINARY, "derive"], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=60, preexec_fn=lambda: os.close(0))
        self.assertEqual(proc.returncode, 1)

    def test_terminal_input_ends_at_every_prompt(self):
        # Ctrl+D on an empty line ends the input at that prompt and at every
        # later one: the length takes its default, an empty secret is
        # refused, an empty confirmation differs (the secret is asked for
        # again, and refused empty), an empty passphrase is none.
        prompts = ["Mnemonic length", "Master Secret: ", "Master Secret again: ", "Passphrase: "]
        answers = ["12", SECRET, SECRET]
        for cut in range(len(prompts)):
            with self.subTest(prompt=prompts[cut]):
                child = spawn(["-m", "bip39", "generate"])
                for i, answer in enumerate(answers[:cut]):
                    child.expect_exact(prompts[i])
                    if i > 0:
                        wait_for_echo_off(child)
                    child.sendline(answer)
                for later in prompts[cut:]:
                    child.expect_exact(later)
                    if later != prompts[0]:
                        # Turning echo off discards input typed before it.
                        wait_for_echo_off(child)
                    child.sendeof()
                    if later == "Master Secret again: ":
                        child.expect_exact("Master Secret: ")
                        wait_for_echo_off(child)
                        child.sendeof()
                        break
                    if later == "Master Secret: ":
                        break
                if cut == 3:
                    # The strength warning's wait is one more line read.
                    child.expect_exact("Ctrl+C: stop")
                    child.sendeof()
                    child.expect_exact("Batch 1/")
                    child.sendintr()
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                if cut < 3:
                    self.assertIn("secret must be at least 8 characters", out)
                assertRestored(self, lflag)


class HostileInputTests(unittest.TestCase):
    def test_huge_line_at_every_prompt(self):
        huge = "a" * (1 << 20)
        cases = [
            (["-m", "bip39", "generate"], [huge, SECRET, ""]),
            (["-m", "bip39", "-w", "12", "generate"], [huge, ""]),
            (["-m", "bip39", "-w", "12", "generate"], [SECRET, huge]),
            (["verify"], [huge]),
        ]
        for args, lines in cases:
            with self.subTest(args=args, at=[len(l) for l in lines]):
                proc = run(args, stdin=("\n".join(lines) + "\n").encode(), timeout=120)
                self.assertIn(proc.returncode, (0, 1))

    def test_invalid_utf8_and_nul_bytes(self):
        for raw in (b"\xff\xfe\xfdabcdefgh", b"abcd\x00efgh\x00ijk", b"\xc3\x28abcdefgh",
                    b"\xed\xa0\x80surrogate"):
            for args, stdin in ((["-m", "bip39", "-w", "12", "derive"], raw + b"\n\n"),
                                (["-m", "bip39", "-w", "12", "derive"],
                                 SECRET.encode() + b"\n" + raw + b"\n"),
                                (["verify"], raw + b"\n")):
                with self.subTest(args=args, stdin=stdin[:20]):
                    proc = run(args, stdin=stdin)
                    self.assertIn(proc.returncode, (0, 1))


class DisplayFaultTests(unittest.TestCase):
    FAST = {"ZERAN_TEST_TICK_MS": "250"}

    def test_sigterm_restores_the_terminal(self):
        # During the display the alternate screen is left before the end;
        # during the derivation it was never entered.
        cases = [(["-m", "bip39", "-w", "24", "derive"], "Batch 1/", True),
                 (["derive"], "Deriving ZERAN mnemonic", False)]
        for args, moment, on_alternate_screen in cases:
            with self.subTest(moment=moment):
                child = spawn(args)
                answer_secret(child, SECRET)
                child.expect_exact(moment)
                child.kill(signal.SIGTERM)
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                assertRestored(self, lflag)
                self.assertIn("Terminal restored", out)
                if on_alternate_screen:
                    self.assertIn("\x1b[?1049l", out[out.rindex("\x1b[?1049h"):])
                else:
                    self.assertNotIn("\x1b[?1049h", out)

    def test_the_interrupt_has_the_last_word(self):
        # The process ends a while after the interrupt's lines, as on a
        # loaded machine, while the countdown ticks fast: the display's
        # thread runs on all that time and must write nothing more, neither
        # in the middle of the interrupt's lines nor below them.
        if not SLOW_EXIT:
            self.skipTest("this build preloads no library (a sanitizer or cross build)")
        extra = {"ZERAN_TEST_TICK_MS": "20", "LD_PRELOAD": SLOW_EXIT,
                 "ZERAN_SLOW_EXIT_MS": "300"}
        for way_out in ("SIGTERM", "Ctrl+C"):
            with self.subTest(way_out):
                child = spawn(["-m", "bip39", "-w", "24", "derive"], binary=FAST_CLOCK_BINARY,
                              extra_env=extra)
                answer_secret(child, SECRET)
                child.expect_exact("Batch 1/")
                child.expect_exact("Auto-exit in 18")
                if way_out == "SIGTERM":
                    child.kill(signal.SIGTERM)
                else:
                    child.sendintr()
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                assertRestored(self, lflag)
                after = out[out.rindex("^C"):]
                self.assertTrue(after.endswith("⚠️  Terminal restored" + RESET + "\r\n"),
                                repr(after))
                for display_text in ("Auto-exit", "> ", "Batch", "Screen cleared"):
                    self.assertNotIn(display_text, after)

    def test_resize_during_the_display(self):
        # The last batches are left to the idle time-out, on the fast clock.
        child = spawn(["-m", "bip39", "-w", "24", "derive"], binary=FAST_CLOCK_BINARY,
                      extra_env=self.FAST)
        answer_secret(child, SECRET)
        for batch, size in enumerate([(10, 30), (80, 250), (3, 5), (60, 200)], start=1):
            child.expect_exact("Batch %d/" % batch)
            child.setwinsize(*size)
            child.expect_exact("> ")
            child.sendline("")
        out, status, lflag = finish(child)
        # Batches 6 to 8 were never shown: no success.
        self.assertEqual(status, 1)
        assertRestored(self, lflag)
        self.assertIn("words 16-24 were not shown", out)
        self.assertIn("Not every word was shown", out)


class ResidueTests(unittest.TestCase):
    """While the phrase is on screen the process keeps the master secret
    once (the copy the interrupt path wipes) and the passphrase nowhere."""

    def test_secrets_held_during_the_display(self):
        if os.geteuid() != 0:
            self.skipTest("reading another process's memory needs root")
        if "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ:
            self.skipTest("a sanitizer's shadow memory is too large to read")
        secret = "Rmq7-residue-Vx9w-\u00e9t\u00e9"
        passphrase = "Pz4k-residue-Lw2n-\ufb01n"
        child = spawn(["-m", "bip39", "-w", "24", "derive"])
        child.expect_exact("Enter Master Secret: ")
        answer_secret(child, secret, passphrase)
        # The first batch drawn, the display waits for Enter.
        child.expect_exact("Batch 1/")
        child.expect_exact("> ")
        chunks = read_memory(child.pid)
        child.sendintr()
        _, status, lflag = finish(child)
        self.assertEqual(status, 1)
        assertRestored(self, lflag)
        secret_forms = {unicodedata.normalize(f, secret).encode() for f in ("NFC", "NFKD")}
        pass_forms = {unicodedata.normalize(f, passphrase).encode() for f in ("NFC", "NFKD")}
        self.assertLessEqual(sum(c.count(f) for c in chunks for f in secret_forms), 1)
        self.assertEqual(sum(c.count(f) for c in chunks for f in pass_forms), 0)


if __name__ == "__main__":
    unittest.main()
