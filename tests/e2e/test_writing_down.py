"""The moment the phrase is written down, as a person at a phone (40x12) or a
desktop terminal (80x24) lives it: the real binary in a pseudo-terminal,
rendered by a terminal emulator (pyte) that keeps the alternate screen and
the scrollback apart. Nothing is skipped, nothing is claimed that did not
happen, and every warning is read before the words."""
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

from zeran_test_support import (BINARY, FAST_CLOCK_BINARY, SECRET, STRONG_SECRET, Terminal,
                                bip39_phrase, end_of, known_answers)

BIP39_ARGS = ["--mode", "bip39", "--words", "12", "derive"]
PHRASE = next(case["expect"].split() for case in known_answers("derive_bip39")
              if case["args"]["secret"] == SECRET and case["args"]["passphrase"] == ""
              and case["args"]["n"] == 12)
# Where the whole ending must be on a 12-line screen, a secret without the
# warning that is said again below it.
STRONG_PHRASE = bip39_phrase(STRONG_SECRET).split()
WEAK_SECRET = "password1"
SIZES = ((40, 12), (80, 24))
# Words of the program's own texts that a phrase word may share.
OWN_WORDS = set("""your mnemonic words mode batch press enter for next final clear and exit
auto in seconds if idle to now shown not yet word back""".split())


def words_on(text, phrase=PHRASE):
    """The phrase's words that stand anywhere in `text`."""
    return {w for w in set(phrase) - OWN_WORDS if re.search(rf"\b{w}\b", text)}


def said(terminal):
    """The screen's text with its line breaks and runs of spaces as single
    spaces: what it says, however a narrow screen broke its lines."""
    return " ".join(terminal.text().split())


def wait_until_said(terminal, text, timeout=30):
    terminal.wait_for(lambda: text in said(terminal), repr(text), timeout)


def clear_cells(terminal):
    return [(n, word) for row in terminal.grid() for n, word in row if word.isalpha()]


def pump_for(terminal, seconds):
    """Feeds the screen for `seconds`: for checks that something does not
    happen within a time the program itself promises."""
    until = time.monotonic() + seconds
    while time.monotonic() < until and terminal.pump():
        pass


class BatchPacingTests(unittest.TestCase):
    """Enter pressed twice in quick succession passes one batch, not two:
    every batch is on the screen for at least 0.4 s, and `b` goes back."""

    def test_a_double_enter_never_skips_a_batch(self):
        for (columns, lines) in SIZES:
            for gap in (0, 0.15, 0.3):
                with self.subTest(columns=columns, lines=lines, gap=gap):
                    terminal = Terminal(BIP39_ARGS, columns, lines)
                    try:
                        terminal.answer_secret()
                        terminal.wait_for_text("Batch 1/4")
                        drawn = time.monotonic()
                        for batch in range(1, 5):
                            terminal.wait_for_prompt(batch, 4)
                            self.assertGreaterEqual(time.monotonic() - drawn, 0.4)
                            first = 3 * (batch - 1)
                            self.assertEqual(clear_cells(terminal),
                                             list(zip(range(first + 1, first + 4),
                                                      PHRASE[first:first + 3])))
                            terminal.child.send("\r")
                            time.sleep(gap)  # the double tap under test
                            terminal.child.send("\r")
                            if batch < 4:
                                terminal.wait_for_text(f"Batch {batch + 1}/4")
                                drawn = time.monotonic()
                                # The second Enter came too soon: dropped.
                                pump_for(terminal, 0.4)
                                self.assertIn(f"Batch {batch + 1}/4", terminal.text())
                        end_of(terminal)
                        self.assertIn("Done. Memory zeroed.", terminal.text())
                    finally:
                        self.assertEqual(terminal.close(), 0)

    def test_b_goes_back_a_batch(self):
        terminal = Terminal(BIP39_ARGS, 40, 12)
        try:
            terminal.answer_secret()
            terminal.wait_for_prompt(1, 4)
            self.assertNotIn("back", terminal.text())  # nothing before the first
            terminal.child.sendline("")
            terminal.wait_for_prompt(2, 4)
            self.assertIn("b ENTER: back", said(terminal))
            terminal.child.sendline("b")
            terminal.wait_for_prompt(1, 4)
            self.assertEqual(clear_cells(terminal), list(zip((1, 2, 3), PHRASE[:3])))
            # Words 4-6 were on the screen, 7-12 never.
            self.assertIn("words 4-6 (shown)", said(terminal))
            self.assertIn("words 7-12 (not shown", said(terminal))
            for batch in range(1, 5):
                terminal.wait_for_prompt(batch, 4)
                terminal.child.sendline("")
            end_of(terminal)
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        finally:
            self.assertEqual(terminal.close(), 0)


class WarningBeforeTheWordsTests(unittest.TestCase):
    """A guessable secret's warning is on the screen, fitted, and waits for
    Enter before the first word; it never refuses."""

    def test_the_strength_warning_waits_before_the_first_word(self):
        for args, mode, words in ((BIP39_ARGS, "bip39", 12), (["--words", "9", "derive"],
                                                              "zeran", 9)):
            with self.subTest(mode=mode):
                terminal = Terminal(args, 40, 12)
                try:
                    terminal.answer_secret(WEAK_SECRET, acknowledge=False)
                    wait_until_said(terminal, "Ctrl+C: stop")
                    self.assertIn(f"could be found in under a second by a well-equipped "
                                  f"attacker ({mode} mode)", said(terminal))
                    self.assertIn("Enter: show the phrase anyway", said(terminal))
                    self.assertIn("Ctrl+C: stop", said(terminal))
                    self.assertEqual(terminal.screen.wraps, 0, terminal.text())
                    pump_for(terminal, 0.5)
                    self.assertNotIn(b"\x1b[?1049h", terminal.raw)  # still waiting
                    terminal.child.sendline("")
                    batches = (words + 2) // 3
                    for batch in range(1, batches + 1):
                        terminal.wait_for_prompt(batch, batches, timeout=60)
                        first = 3 * (batch - 1)
                        self.assertEqual([n for n, _ in clear_cells(terminal)],
                                         list(range(first + 1, min(first + 3, words) + 1)))
                        terminal.child.sendline("")
                    end_of(terminal)
                    # Said again, in one line of the screen, once the words
                    # are gone.
                    self.assertIn("Weak secret (see above).", said(terminal))
                finally:
                    self.assertEqual(terminal.close(), 0)

    def test_a_passphrase_argument_is_named_where_it_can_be_read(self):
        terminal = Terminal(["-p", "TREZOR", *BIP39_ARGS], 40, 12)
        try:
            terminal.wait_for_text("Enter Master Secret:")
            # After the banner, on the screen with the first prompt.
            self.assertIn("A passphrase on the command line can be seen by other programs",
                          said(terminal))
            terminal.wait_for_echo_off()
            terminal.child.sendline(STRONG_SECRET)
            wait_until_said(terminal, "Passphrase: taken from the command line")
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        finally:
            terminal.close()


class HonestEndingTests(unittest.TestCase):
    """A display that ends before its last batch says so, in place of "Done",
    and the status is 1."""

    def check_early_end(self, terminal, how):
        end_of(terminal)
        text = said(terminal)
        self.assertIn(f"{how} after batch 1 of 4: words 4-12 were not shown", text)
        self.assertIn("⚠ Not every word was shown: what you wrote down is not the whole phrase.",
                      text)
        self.assertNotIn("Done", text)
        self.assertEqual(terminal.screen.wraps, 0, terminal.text())

    def test_an_idle_time_out(self):
        for columns, lines in SIZES:
            with self.subTest(columns=columns):
                terminal = Terminal(BIP39_ARGS, columns, lines, binary=FAST_CLOCK_BINARY,
                                    env={"ZERAN_TEST_TICK_MS": "50"})
                try:
                    terminal.answer_secret(STRONG_SECRET)
                    self.check_early_end(terminal, "The display timed out")
                finally:
                    self.assertEqual(terminal.close(), 1)

    def test_the_end_of_input(self):
        terminal = Terminal(BIP39_ARGS, 40, 12)
        try:
            terminal.answer_secret(STRONG_SECRET)
            terminal.wait_for_prompt(1, 4)
            terminal.child.sendeof()
            self.check_early_end(terminal, "The input ended")
        finally:
            self.assertEqual(terminal.close(), 1)


class KeyboardTests(unittest.TestCase):
    """A person at a terminal sees every word: piped answers take the
    display's Enter from the terminal, and output sent elsewhere is refused
    before the person types a secret blind."""

    def test_piped_answers_wait_for_enter_at_the_terminal(self):
        terminal = Terminal(["-c", 'printf "%s\\n\\n" "$SECRET" | exec "$0" "$@"', BINARY,
                             *BIP39_ARGS], 40, 12, binary="/bin/sh", env={"SECRET": SECRET})
        try:
            for batch in range(1, 5):
                terminal.wait_for_prompt(batch, 4)
                pump_for(terminal, 0.5)
                self.assertIn(f"Batch {batch}/4", terminal.text())  # it waits
                first = 3 * (batch - 1)
                self.assertEqual([w for _, w in clear_cells(terminal)], PHRASE[first:first + 3])
                terminal.child.sendline("")
            end_of(terminal)
            self.assertIn("Done. Memory zeroed.", terminal.text())
        finally:
            self.assertEqual(terminal.close(), 0)

    def test_output_to_a_file_is_refused_before_any_prompt(self):
        with tempfile.NamedTemporaryFile() as out:
            terminal = Terminal(["-c", 'exec "$0" "$@" > "$OUT"', BINARY, *BIP39_ARGS], 40, 12,
                                binary="/bin/sh", env={"OUT": out.name})
            try:
                end_of(terminal)
                self.assertIn("❌ Standard output is not a terminal: the phrase is shown on a "
                              "terminal only, so the output does not hold it.", said(terminal))
                self.assertNotIn("Master Secret", said(terminal))
                self.assertEqual(terminal.screen.wraps, 0, terminal.text())
                self.assertEqual(out.read(), b"")
            finally:
                self.assertEqual(terminal.close(), 1)


class ClearMeansClearedTests(unittest.TestCase):
    def test_no_screen_control_says_the_phrase_is_in_the_scrollback(self):
        for term in ("dumb", None):
            with self.subTest(term=term):
                terminal = Terminal(BIP39_ARGS, 40, 12, term=term)
                try:
                    terminal.answer_secret(STRONG_SECRET)
                    for batch in range(1, 5):
                        terminal.wait_for_prompt(batch, 4)
                        terminal.child.sendline("")
                    end_of(terminal)
                    self.assertIn("the phrase is still in its scrollback. Close the window to "
                                  "clear it, or run: TERM=xterm clear", said(terminal))
                    self.assertNotIn("Screen cleared", said(terminal))
                    # as it says
                    self.assertTrue(words_on(terminal.screen.everything(), STRONG_PHRASE))
                finally:
                    self.assertEqual(terminal.close(), 0)


class WordWrapTests(unittest.TestCase):
    """No line the program writes is broken inside a word by the terminal:
    the pyte screen counts every line the terminal had to wrap."""

    def test_no_width_breaks_a_word(self):
        for columns in (40, 80, 120):
            with self.subTest(columns=columns):
                terminal = Terminal(["-p", "TREZOR", "--mode", "bip39", "generate"], columns, 200)
                try:
                    terminal.wait_for_text("Mnemonic length")
                    terminal.child.sendline("12")
                    terminal.answer_secret(WEAK_SECRET, passphrase=None, acknowledge=False)
                    wait_until_said(terminal, "Ctrl+C: stop")
                    terminal.child.sendline("")
                    for batch in range(1, 5):
                        terminal.wait_for_prompt(batch, 4)
                        terminal.child.sendline("")
                    end_of(terminal)
                    self.assertIn("run zeran check", said(terminal))
                    # The progress line stays whole under the restored screen.
                    self.assertIn("Deriving BIP39 mnemonic (PBKDF2 + SHA512)...", said(terminal))
                    self.assertEqual(terminal.screen.wraps, 0, terminal.text())
                finally:
                    self.assertEqual(terminal.close(), 0)

    def test_the_usage_text_is_reflowed_on_a_narrow_terminal_only(self):
        terminal = Terminal(["help"], 40, 80)
        end_of(terminal)
        terminal.close()
        self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        self.assertIn("--passphrase, -p <phrase>", terminal.text())
        piped = subprocess.run([BINARY, "help"], capture_output=True, timeout=30).stdout
        wide = Terminal(["help"], 80, 80, term="dumb")
        end_of(wide)
        wide.close()
        self.assertEqual(bytes(wide.raw).replace(b"\r\n", b"\n"), piped)


class SignalTests(unittest.TestCase):
    """Ctrl+\\ ends like Ctrl+C; Ctrl+Z does not stop the display with the
    phrase on the screen; typed escape sequences are shown, never obeyed."""

    def test_ctrl_backslash_leaves_no_word(self):
        terminal = Terminal(BIP39_ARGS, 40, 12)
        try:
            terminal.answer_secret()
            terminal.wait_for_prompt(1, 4)
            self.assertTrue(words_on(terminal.text()))
            terminal.child.send("\x1c")
            end_of(terminal)
            self.assertIn("Interrupted - memory zeroed", terminal.text())
            self.assertEqual(words_on(terminal.screen.everything()), set())
        finally:
            self.assertEqual(terminal.close(), 1)

    def test_ctrl_z_does_not_stop_the_display(self):
        # Under a shell with job control, as at a prompt: the program runs in
        # a process group of its own in the terminal's foreground, where the
        # suspend key would stop it (a pseudo-terminal's session leader would
        # not be stopped at all).
        terminal = Terminal(["--norc", "--noprofile", "-c", 'set -m; "$0" "$@"; echo "status $?"',
                             FAST_CLOCK_BINARY, *BIP39_ARGS], 40, 12, binary="/bin/bash",
                            env={"ZERAN_TEST_TICK_MS": "200"})
        try:
            terminal.answer_secret()
            terminal.wait_for_text("Auto-exit in 18")
            terminal.child.send("\x1a")
            # Still counting down: not stopped with the phrase on the screen.
            terminal.wait_for_text("Auto-exit in 14")
            end_of(terminal)  # the idle time-out still ends it
            self.assertIn("status 1", terminal.text())
            self.assertNotIn("Stopped", terminal.text())
            self.assertEqual(words_on(terminal.screen.everything()), set())
        finally:
            terminal.close()

    def test_a_typed_escape_sequence_is_shown_not_obeyed(self):
        hostile = "\x1b]0;pwned\x07"
        words = list(PHRASE)
        words[1] = hostile
        terminal = Terminal(["verify"], 40, 12)
        terminal.wait_for_text("Enter mnemonic to verify:")
        terminal.child.sendline(" ".join(words))
        end_of(terminal)
        terminal.close()
        self.assertNotEqual(terminal.screen.title, "pwned")
        self.assertIn('2:"\\x1b]0;pwned\\a"', said(terminal))
        for args in ([hostile], ["--web-mode", hostile]):
            with self.subTest(args=args):
                out = subprocess.run([BINARY, *args], capture_output=True, timeout=30).stdout
                self.assertNotIn(hostile.encode(), out)
                self.assertIn(b'"\\x1b]0;pwned\\a"', out)


if __name__ == "__main__":
    unittest.main()
