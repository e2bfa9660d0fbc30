"""Narrow terminals as a phone shows them: the real binary in a pseudo-terminal
of 40 or 60 columns, its output rendered by a terminal emulator (pyte) that
notes every line it had to wrap."""
import os
import re
import signal
import subprocess
import tempfile
import termios
import unittest

import pexpect

from zeran_test_support import (BINARY, FAST_CLOCK_BINARY, SECRET, STRONG_SECRET, TREZOR_SECRET,
                                Terminal, bip39_phrase, end_of, free_port, known_answers,
                                known_phrase)

FAKE_VALIDATE_BIN = os.environ["ZERAN_FAKE_VALIDATE_BIN"]

BIP39_PHRASES = {(case["args"]["secret"], case["args"]["passphrase"], case["args"]["n"]):
                 case["expect"].split()
                 for case in known_answers("derive_bip39")}

# The countdown line, rewritten in place every second; it differs from run
# to run in how many times it was written.
COUNTDOWN = re.compile(r"\r   \x1b\[38;5;226m⏱  Auto-exit in \d+ seconds[^\x1b]*\x1b\[0m   ")


class NarrowDisplayTests(unittest.TestCase):
    """The whole generate flow on a narrow screen: nothing wraps, every word of
    a batch is on the screen exactly once, the grid holds as many words per
    row as fit."""

    def check_batch(self, terminal, batch, batches, words, per_row):
        terminal.wait_for(lambda: f"Batch {batch}/{batches}" in terminal.text()
                          and "Auto-exit in" in terminal.text(), f"batch {batch}")
        grid = terminal.grid()
        self.assertEqual([n for row in grid for n, _ in row], list(range(1, len(words) + 1)),
                         terminal.text())
        self.assertTrue(all(len(row) == per_row for row in grid[:-1]), terminal.text())
        shown = [(n, text) for row in grid for n, text in row if text.isalpha()]
        first = 3 * (batch - 1)
        expected = list(zip(range(first + 1, first + 4), words[first:first + 3]))
        self.assertEqual(shown, expected)
        for _, word in expected:
            self.assertEqual(len(re.findall(rf"\b{word}\b", terminal.text())), 1, word)
        self.assertIn("═" * terminal.screen.columns, terminal.screen.rows())
        self.assertEqual(terminal.screen.wraps, 0, terminal.text())

    def test_generate_fits_the_screen(self):
        words = BIP39_PHRASES[(TREZOR_SECRET, "TREZOR", 12)]
        for columns, term, per_row in ((40, "xterm-256color", 1), (60, "xterm-256color", 2),
                                       (40, None, 1)):
            with self.subTest(columns=columns, term=term):
                terminal = Terminal(["--mode", "bip39", "generate"], columns, term=term)
                try:
                    terminal.wait_for_text("Mnemonic length")
                    terminal.child.sendline("12")
                    terminal.answer_secret(TREZOR_SECRET, "TREZOR")
                    for batch in range(1, 5):
                        self.check_batch(terminal, batch, 4, words, per_row)
                        terminal.child.sendline("")
                    end_of(terminal)
                    words_shown = " ".join(terminal.text().split())
                    self.assertIn("💡 Remember: Your Master Secret is your backup.", words_shown)
                    self.assertIn("⚠ You used a passphrase - you MUST remember it!", words_shown)
                    self.assertEqual(terminal.screen.wraps, 0, terminal.text())
                finally:
                    self.assertEqual(terminal.close(), 0)

    def test_prompts_and_failures_fit_the_screen(self):
        terminal = Terminal(["generate"], 40)
        try:
            terminal.wait_for_text("(default 27, valid:")
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
            terminal.child.sendline("10")
            end_of(terminal)
            self.assertIn("❌ For mode zeran, word count must be:", terminal.text())
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        finally:
            self.assertEqual(terminal.close(), 1)

    def test_countdown_stays_on_one_row_until_the_time_out(self):
        terminal = Terminal(["--mode", "bip39", "--words", "12", "derive"], 40,
                            binary=FAST_CLOCK_BINARY, env={"ZERAN_TEST_TICK_MS": "100"})
        try:
            terminal.answer_secret()
            end_of(terminal)
            raw = terminal.raw.decode()
            self.assertEqual(re.findall(r"\r\x1b\[38;5;226m⏱  Auto-exit in (\d+) seconds? if idle",
                                        raw), [str(n) for n in range(18, 0, -1)])
            self.assertIn("Auto-exit in 1 second if idle", raw)
            self.assertIn("Auto-exit for security", raw)
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        finally:
            self.assertEqual(terminal.close(), 1)


class ResizeTests(unittest.TestCase):
    def test_a_resize_lays_the_batch_out_again(self):
        words = BIP39_PHRASES[(SECRET, "", 12)]
        terminal = Terminal(["--mode", "bip39", "--words", "12", "derive"], 60)
        try:
            terminal.answer_secret()
            terminal.wait_for(lambda: len(terminal.grid()) == 6, "two words a row")
            self.assertEqual(terminal.grid()[0], [(1, words[0]), (2, words[1])])

            terminal.resize(40)
            terminal.wait_for(lambda: len(terminal.grid()) == 12, "one word a row", timeout=5)
            terminal.wait_for_text("Auto-exit in")
            self.assertEqual(terminal.grid()[:3], [[(1, words[0])], [(2, words[1])],
                                                   [(3, words[2])]])
            self.assertIn("═" * 40, terminal.screen.rows())
            self.assertEqual(terminal.text().count("Batch 1/4"), 1, terminal.text())
            terminal.screen.wraps = 0
            terminal.child.sendline("")
            terminal.wait_for_prompt(2, 4)
            self.assertEqual([cells[0][1] for cells in terminal.grid()[3:6]], words[3:6])
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())

            terminal.resize(100)
            terminal.wait_for(lambda: len(terminal.grid()) == 4, "three words a row", timeout=5)
            self.assertEqual(terminal.grid()[1], [(4, words[3]), (5, words[4]), (6, words[5])])
            for batch in (2, 3, 4):
                terminal.wait_for_prompt(batch, 4)
                terminal.child.sendline("")
            end_of(terminal)
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        finally:
            self.assertEqual(terminal.close(), 0)


# Words of the display's own texts on a batch screen: a phrase word that is
# one of them may stand there without being shown in clear.
DISPLAY_WORDS = set("""your mnemonic words mode zeran bip39 batch press enter for next final
clear and exit auto in seconds if idle to now shown not yet word""".split())
ZERAN_PHRASE = known_phrase("derive_zeran", SECRET).split()


def steps_through_batches(test, terminal, batches, phrase=None):
    """Checks every batch as the screen shows it and presses Enter; returns
    the words shown in clear, by number."""
    seen = {}
    for batch in range(1, batches + 1):
        seen.update(test.check_short_screen(terminal, batch, batches, phrase, seen))
        terminal.child.sendline("")
    end_of(terminal)
    return seen


class ShortScreenTests(unittest.TestCase):
    """Screens shorter than the whole grid (a phone held upright, or with its
    keyboard up): every batch shows its title, each of its words with its
    number, the prompt and the countdown at once, and no other word."""

    def check_short_screen(self, terminal, batch, batches, phrase, seen):
        terminal.wait_for(lambda: f"Batch {batch}/{batches}" in terminal.text()
                          and "Auto-exit in" in terminal.text(), f"batch {batch}")
        text = terminal.text()
        count = len(phrase) if phrase else 3 * batches
        first, last = 3 * (batch - 1), min(3 * batch, count)
        self.assertIn("🔐 YOUR MNEMONIC", text)
        self.assertIn("Final batch" if batch == batches else "Press ENTER for next 3 words", text)
        clear = [(n, word) for row in terminal.grid() for n, word in row if word.isalpha()]
        self.assertEqual([n for n, _ in clear], list(range(first + 1, last + 1)), text)
        for n, _ in clear:
            self.assertEqual(len(re.findall(rf"(?<!\d){n}\. ", text)), 1, text)
        words = [word for _, word in clear]
        if phrase:
            self.assertEqual(words, phrase[first:last])
        # Words of other batches appear nowhere (those the display's own
        # texts hold aside).
        others = set((phrase or []) + list(seen.values())) - set(words) - DISPLAY_WORDS
        for word in others:
            self.assertNotRegex(text, rf"\b{word}\b", text)
        for word in set(words) - DISPLAY_WORDS:
            self.assertEqual(len(re.findall(rf"\b{word}\b", text)), words.count(word), text)
        self.assertEqual(terminal.screen.wraps, 0, text)
        return dict(clear)

    def test_every_batch_fits_the_screen(self):
        bip39 = (["--mode", "bip39", "--words", "12", "derive"], BIP39_PHRASES[(SECRET, "", 12)])
        zeran = (["derive"], ZERAN_PHRASE)
        for (args, phrase), (columns, lines) in [
                (bip39, (40, 12)), (bip39, (40, 30)), (bip39, (60, 20)),
                (zeran, (40, 12)), (zeran, (40, 30)), (zeran, (60, 20))]:
            with self.subTest(words=len(phrase), columns=columns, lines=lines):
                terminal = Terminal(args, columns, lines)
                try:
                    terminal.answer_secret()
                    steps_through_batches(self, terminal, len(phrase) // 3, phrase)
                finally:
                    self.assertEqual(terminal.close(), 0)

    def test_ninety_nine_words_on_a_desktop_terminal(self):
        terminal = Terminal(["--words", "99", "derive"], 80, 24)
        try:
            terminal.answer_secret()
            # the example secret's warning is wrapped by the terminal itself
            terminal.wait_for(lambda: b"make a strong secret." in terminal.raw, "the warning")
            terminal.screen.wraps = 0
            seen = steps_through_batches(self, terminal, 33)
            self.assertEqual(sorted(seen), list(range(1, 100)))
        finally:
            self.assertEqual(terminal.close(), 0)

    def test_the_keyboard_coming_up_redraws_the_batch(self):
        phrase = BIP39_PHRASES[(SECRET, "", 12)]
        terminal = Terminal(["--mode", "bip39", "--words", "12", "derive"], 40, 30)
        try:
            terminal.answer_secret()
            terminal.wait_for(lambda: len(terminal.grid()) == 12, "the whole grid")
            terminal.resize(40, 12)
            terminal.wait_for(lambda: len(terminal.grid()) == 3, "the batch alone", timeout=5)
            self.check_short_screen(terminal, 1, 4, phrase, {})
            self.assertIn("words 4-12 (not shown yet)", terminal.text())
            terminal.child.sendline("")
            self.check_short_screen(terminal, 2, 4, phrase, {})
            self.assertIn("words 1-3 (shown)", terminal.text())
            for batch in (2, 3, 4):
                terminal.wait_for_prompt(batch, 4)
                terminal.child.sendline("")
            end_of(terminal)
        finally:
            self.assertEqual(terminal.close(), 0)


def lflag(terminal):
    return termios.tcgetattr(terminal.child.child_fd)[3]


class DisplayEdgeTests(unittest.TestCase):
    """What the display says and does at its edges: the end by time-out, keys
    typed while it waits, and colour turned off by the user."""

    def test_a_time_out_says_which_words_were_not_shown(self):
        terminal = Terminal(["--mode", "bip39", "--words", "12", "derive"], 40, 12,
                            binary=FAST_CLOCK_BINARY, env={"ZERAN_TEST_TICK_MS": "50"})
        try:
            # A secret without a warning said again below the ending, which
            # would push it off a 12-line screen.
            terminal.answer_secret(STRONG_SECRET)
            end_of(terminal)
            said = " ".join(terminal.text().split())
            self.assertIn("⏱ The display timed out after batch 1 of 4: words 4-12 were not "
                          "shown. Run the command again to see them.", said)
            raw = terminal.raw.decode()
            self.assertLess(raw.rindex("\x1b[?1049l"), raw.index("The display timed out"))
            self.assertLess(raw.index("The display timed out"), raw.index("Not every word was shown"))
            self.assertNotIn("Done", raw)
        finally:
            self.assertEqual(terminal.close(), 1)

    def test_keys_are_not_echoed_and_echo_comes_back_on_every_way_out(self):
        def enter(terminal):
            for batch in range(2, 5):
                terminal.child.sendline("")
                terminal.wait_for_prompt(batch, 4)
            terminal.child.sendline("")

        def time_out(terminal):
            pass

        def ctrl_c(terminal):
            terminal.child.sendintr()

        def sigterm(terminal):
            terminal.child.kill(signal.SIGTERM)

        for way_out, status in ((enter, 0), (time_out, 1), (ctrl_c, 1), (sigterm, 1)):
            with self.subTest(way_out.__name__):
                terminal = Terminal(["--mode", "bip39", "--words", "12", "derive"], 40, 12,
                                    binary=FAST_CLOCK_BINARY, env={"ZERAN_TEST_TICK_MS": "300"})
                try:
                    terminal.answer_secret()
                    terminal.wait_for_text("Auto-exit in 18")
                    self.assertFalse(lflag(terminal) & termios.ECHO)
                    terminal.child.send("typedkeys")
                    # A tick later the terminal has long shown any echo.
                    terminal.wait_for_text("Auto-exit in 16")
                    self.assertNotIn("typedkeys", terminal.text())
                    way_out(terminal)
                    end_of(terminal)
                    self.assertNotIn(b"typedkeys", terminal.raw)
                    self.assertTrue(lflag(terminal) & termios.ECHO)
                    self.assertTrue(lflag(terminal) & termios.ICANON)
                finally:
                    self.assertEqual(terminal.close(), status)

    def test_no_color_turns_colour_off_and_clears_all_the_same(self):
        # A secret without a warning said again below "Screen cleared".
        words = bip39_phrase(STRONG_SECRET).split()
        for args, batches in ((["--mode", "bip39", "--words", "12", "derive"], 4), (["help"], 0)):
            with self.subTest(args):
                terminal = Terminal(args, 40, 12, env={"NO_COLOR": "1"})
                try:
                    if batches:
                        terminal.answer_secret(STRONG_SECRET)
                    for batch in range(1, batches + 1):
                        terminal.wait_for_prompt(batch, batches)
                        terminal.child.sendline("")
                    end_of(terminal)
                    self.assertNotRegex(terminal.raw, rb"\x1b\[[0-9;]*m")  # no colour
                    if batches:
                        self.assertIn(b"\x1b[?1049h", terminal.raw)
                        self.assertIn("Screen cleared", terminal.text())
                        for word in set(words) - DISPLAY_WORDS:
                            self.assertNotRegex(terminal.screen.everything(), rf"\b{word}\b")
                finally:
                    self.assertEqual(terminal.close(), 0)


class ScreenEdgeTests(unittest.TestCase):
    """Usage errors and the web banner as a terminal shows them."""

    def test_a_usage_error_leaves_its_reason_on_the_screen(self):
        for args, reason, status in (
                (["--bogus"], "flag provided but not defined: -bogus", 2),
                (["frobnicate"], "❌ Unknown command: frobnicate", 1)):
            with self.subTest(args):
                terminal = Terminal(args, 80, 24)
                try:
                    end_of(terminal)
                    rows = [row for row in terminal.screen.rows() if row]
                    self.assertEqual(rows[-1], reason, terminal.text())
                    self.assertIn("Examples:", rows)  # the usage text came first
                finally:
                    self.assertEqual(terminal.close(), status)

    def test_web_banner_on_a_phone(self):
        port = free_port()
        with tempfile.TemporaryDirectory() as no_programs:  # no browser to start
            terminal = Terminal(["--listen", f"127.0.0.1:{port}"], 40, 30,
                                env={"PATH": no_programs})
            try:
                terminal.wait_for_text("Press Ctrl+C")
                rows = terminal.screen.rows()
                self.assertIn("─" * 40, rows)
                self.assertFalse(any("─" * 41 in row for row in rows), terminal.text())
                # The terminal wraps the URL, but it is one line of its own.
                shown = terminal.raw.decode().replace("\r\n", "\n")
                self.assertRegex(shown, rf"\n\nhttp://127\.0\.0\.1:{port}/\?token=[0-9a-f]{{64}}\n")
                self.assertNotRegex(shown, r"• http://")
            finally:
                terminal.child.kill(signal.SIGTERM)
                terminal.close()


def without_countdown(raw):
    return COUNTDOWN.sub("", raw.decode())


class WideTerminalTests(unittest.TestCase):
    """At 80 columns, and with standard output not a terminal, the program
    writes exactly what it always wrote."""

    def run_derive(self, columns):
        terminal = Terminal(["--mode", "bip39", "--words", "12", "derive"], columns)
        try:
            # A secret without a warning: the warning is wrapped between
            # words at every width, so it is the one text that differs.
            terminal.answer_secret(STRONG_SECRET)
            for batch in range(1, 5):
                terminal.wait_for(lambda: f"Batch {batch}/4" in terminal.text()
                                  and "Auto-exit in" in terminal.text(), f"batch {batch}")
                terminal.child.sendline("")
            end_of(terminal)
            return terminal
        finally:
            self.assertEqual(terminal.close(), 0)

    def test_eighty_columns_write_what_a_wide_terminal_gets(self):
        eighty = self.run_derive(80)
        wide = self.run_derive(200)
        self.assertEqual(without_countdown(eighty.raw), without_countdown(wide.raw))
        first = bip39_phrase(STRONG_SECRET).split()[0]
        self.assertIn(f"\x1b[38;5;15m{first:15}\x1b[0m \x1b[38;5;226m  2.\x1b[0m",
                      eighty.raw.decode())
        self.assertEqual(eighty.screen.wraps, 0, eighty.text())

PROGRESS = re.compile(r"\r   Deriving test phrases: (\d+)/100")


class VerifyEraseTests(unittest.TestCase):
    """verify erases the typed phrase once it is read, however many rows its
    echo took and wherever on the screen it stood; the verdict stays."""

    def test_no_typed_word_stays_on_a_small_screen(self):
        phrase = known_phrase("derive_zeran", SECRET)
        # NO_COLOR turns colour off, not the erasing.
        for columns, lines, env in ((40, 12, None), (60, 30, None), (40, 24, {"NO_COLOR": "1"})):
            with self.subTest(columns=columns, lines=lines, env=env):
                terminal = Terminal(["verify"], columns, lines, env=env)
                terminal.wait_for_text("Enter mnemonic to verify:")
                terminal.child.sendline(phrase)
                end_of(terminal)
                screen = terminal.text()
                self.assertIn("Valid mnemonic!", screen)
                self.assertIn("run zeran check", screen)
                for word in set(phrase.split()):
                    self.assertNotRegex(screen, rf"\b{word}\b")


class ValidateProgressTests(unittest.TestCase):
    """validate over a fake derivation of a few milliseconds."""

    def test_a_terminal_sees_the_progress_line_until_the_report(self):
        terminal = Terminal([], 40, lines=80, binary=FAKE_VALIDATE_BIN)
        try:
            terminal.wait_for(
                lambda: any(re.fullmatch(r"   Deriving test phrases: \d+/100", row)
                            for row in terminal.screen.rows()), "the progress line")
            self.assertNotIn("Progress: 1000/10000", terminal.text())
            end_of(terminal)
            raw = terminal.raw.decode()
            self.assertEqual([int(n) for n in PROGRESS.findall(raw)], list(range(100)))
            self.assertIn("Deriving test phrases: 99/100\r\x1b[K", raw)
            rows = terminal.screen.rows()
            self.assertNotIn("Deriving", terminal.text())
            self.assertEqual(rows[rows.index("Generating test data...") + 1],
                             "   Progress: 1000/10000")
            self.assertIn("✅ Validation complete", rows)
            self.assertIn("═" * 40, rows)
            self.assertEqual(terminal.screen.wraps, 0, terminal.text())
        finally:
            self.assertEqual(terminal.close(), 0)

    def test_pipes_get_the_report_alone(self):
        piped = subprocess.run([FAKE_VALIDATE_BIN], capture_output=True, timeout=60,
                               env={k: v for k, v in os.environ.items() if k != "TERM"}).stdout
        self.assertNotIn(b"Deriving", piped)
        self.assertNotIn(b"\r", piped)
        self.assertTrue(piped.endswith("✅ Validation complete\n".encode()))
        # A terminal without colour: the report is the same once the progress
        # line and the spaces that erased it are taken out.
        terminal = Terminal([], 100, term=None, binary=FAKE_VALIDATE_BIN)
        try:
            end_of(terminal)
        finally:
            self.assertEqual(terminal.close(), 0)
        raw = terminal.raw.decode().replace("\r\n", "\n")
        self.assertRegex(raw, PROGRESS)
        shown = re.sub(r"\r +\r", "", PROGRESS.sub("", raw))
        self.assertEqual(shown, piped.decode())


if __name__ == "__main__":
    unittest.main()
