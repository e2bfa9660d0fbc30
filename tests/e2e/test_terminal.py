"""The terminal commands driven as a user drives them: the real binary in a
pseudo-terminal (pexpect), or behind pipes and files."""
import os
import re
import signal
import subprocess
import termios
import unittest

from wcwidth import wcswidth

from zeran_test_support import (BINARY, FAST_CLOCK_BINARY, SECRET, TREZOR_SECRET, VERSION,
                                acknowledge_warning, answer_secret, bip39_phrase, finish, known_phrase,
                                run_at_terminal, spawn, step_through, wait_for_echo_off)

# The countdown line carries its colour whether colour is on or not.
COUNTDOWN = re.compile(r"\x1b\[38;5;226m⏱  Auto-exit in \d+ seconds[^\x1b]*\x1b\[0m")
CELL = re.compile(r"(\d+)\.(?:\x1b\[0m)? (?:\x1b\[38;5;\d+m)?([^\s\x1b]+)")
GREEN_BLOCK = "\x1b[38;5;46m" + "█" * 15 + "\x1b[0m"
GRAY_SHADE = "\x1b[38;5;244m" + "░" * 15 + "\x1b[0m"


def shown_phrase(output):
    """The words the display showed, in order, read off its grid cells."""
    words = {}
    for m in CELL.finditer(output):
        if m.group(2)[0].isalpha():
            words[int(m.group(1))] = m.group(2)
    return " ".join(words[i] for i in sorted(words))


def plain(output):
    return output.replace("\r\n", "\n")


def columns_of(text):
    """The columns the program gives `text`: an emoji sign with its
    variation selector is two."""
    return wcswidth(text.replace("\ufe0f", "")) + text.count("\ufe0f")


def wrapped(message, columns=200):
    """A signed message (sign, two spaces, text) as it reaches a terminal
    `columns` wide (spawn's pseudo-terminal): broken between words, short of
    the last column, its later lines indented four spaces."""
    sign, text = message.split("  ", 1)
    lines = [sign + " "]
    for word in text.split(" "):
        if lines[-1].strip() != sign and columns_of(f"{lines[-1]} {word}") >= columns:
            lines.append("   ")
        lines[-1] += " " + word
    return "\n".join(lines)


def without_countdown(output):
    return COUNTDOWN.sub("", output)


def run_piped(args, stdin, timeout=120):
    proc = subprocess.run([BINARY, *args], input=stdin.encode(), capture_output=True,
                          timeout=timeout)
    return proc.stdout.decode(), proc.returncode


USAGE = f"""
Usage:
  zeran [--mode <mode>] [--words <count>] [--passphrase <phrase>] [--debug] [--custom-salt <salt>] [--stretch <n>] [--web [internal|external]] [--web-mode <mode>] [--trust-proxy] [--listen <addr>] <command>  [v{VERSION}]

Commands:
  generate    Generate new mnemonic
  derive      Derive mnemonic from Master Secret
  check       Compare a written-down mnemonic with the Master Secret
  verify      Verify mnemonic is valid
  validate    Run statistical validation tests
  help        Show this help message

Options:
  --mode, -m <mode>        Generation mode: zeran (default) or bip39
  --words, -w <count>      Word count (auto-detected in verify mode)
  --passphrase, -p <phrase> Optional passphrase (both modes)
  --custom-salt <salt>     Custom salt for both modes
  --stretch <n>            Extra stretching factor for ZERAN (0=none)
  --debug, -d               Enable debug output
  --web [internal|external] Start web server (default: internal/localhost)
  --web-mode <mode>         Web server mode: internal or external
  --trust-proxy             Trust reverse proxy (Traefik/nginx)
  --listen <addr>           Start web server on custom address

Word Counts per Mode:
  zeran:  9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99 (default: 27)
  bip39:  12, 15, 18, 21, 24 (default: 24)

Examples:
  zeran generate                          # ZERAN mode (27 words)
  zeran --mode bip39 generate             # BIP39 mode (24 words)
  zeran --stretch 10 generate             # ZERAN with extra stretching
  zeran check                             # Test a written copy (27 words)
  zeran validate                          # Test word distribution
  zeran --web                             # Web server (localhost only)
  zeran --web external                    # Web server (external access)
  zeran --web-mode external               # Web server (external access)
  zeran --listen 0.0.0.0:9990             # Web server on custom address
  zeran --web --trust-proxy               # Web server behind reverse proxy

"""

RULE = "=" * 71
NOTICE = """ ⚠️ SECURITY NOTICE:
   • Close terminal after use to clear scrollback
   • Do not run in terminal multiplexers (tmux, screen)
   • Mnemonic is NEVER stored on disk
   • Words are confirmed in batches of 3
   • 18-second timeout per batch (auto-exit if idle)
   • Terminal state reset on Ctrl+C
   • Supports ZERAN (9,18,27,36,45,54,63,72,81,90,99 words)
   • Supports BIP39 (12,15,18,21,24 words) with checksum
   • Web QR code available in browser interface
   • Reverse proxy support: --trust-proxy
   • New: --stretch factor for extra ZERAN security
   • New: validate command for statistical testing
"""
TITLE = " " * 16 + f"BRIX Mnemonic System v{VERSION} (ZERAN)" + " " * 19 + "\n"


class EntryTests(unittest.TestCase):
    """Options, dispatch and exit statuses, with output to pipes (colour off)."""

    def run_zeran(self, *args):
        proc = subprocess.run([BINARY, *args], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=30)
        return proc.stdout.decode(), proc.stderr.decode(), proc.returncode

    def test_usage_text_and_statuses(self):
        cases = [
            ((), "", 1),
            (("help",), "", 0),
            (("--help",), "", 0),
            (("-h", "generate"), "", 0),
            (("frobnicate",), "❌ Unknown command: frobnicate\n", 1),
            (("",), "❌ Unknown command: \n", 1),
        ]
        for args, before, status in cases:
            with self.subTest(args=args):
                out, err, code = self.run_zeran(*args)
                self.assertEqual(out, before + USAGE)
                self.assertEqual(err, "")
                self.assertEqual(code, status)

    def test_syntax_errors_go_to_stderr_with_status_2(self):
        cases = [
            (("--mode",), "flag needs an argument: -mode\n"),
            (("--words", "abc", "generate"),
             'invalid value "abc" for flag -words: parse error\n'),
            (("-h", "--bogus"), "flag provided but not defined: -bogus\n"),
            (("---x",), "bad flag syntax: ---x\n"),
            (("--web=maybe",), 'invalid boolean value "maybe" for -web: parse error\n'),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                out, err, code = self.run_zeran(*args)
                self.assertEqual(err, line)
                self.assertEqual(out, USAGE)
                self.assertEqual(code, 2)

    def test_rejected_modes(self):
        cases = [
            (("-m", "BIP39", "generate"), "❌ Invalid mode: BIP39\n"),
            (("--mode", "nonsense", "derive"), "❌ Invalid mode: nonsense\n"),
            (("--web-mode", "EXTERNAL"), "❌ Invalid web mode: EXTERNAL\n"),
            (("--web-mode", "EXTERNAL", "--listen", "127.0.0.1:1"),
             "❌ Invalid web mode: EXTERNAL\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                out, err, code = self.run_zeran(*args)
                self.assertEqual(out, message)
                self.assertEqual(code, 1)

    def test_version(self):
        for option in ("--version", "-version"):
            with self.subTest(option):
                self.assertEqual(self.run_zeran(option, "generate"), (f"zeran {VERSION}\n", "", 0))

    def test_mode_is_checked_only_for_generate_and_derive(self):
        out, _, _ = self.run_zeran("-m", "nonsense", "help")
        self.assertEqual(out, USAGE)
        out, _, _ = self.run_zeran("-m", "nonsense", "verify")
        self.assertNotIn("Invalid mode", out)

    def test_usage_headings_are_coloured_at_a_terminal(self):
        child = spawn(["help"])
        out, status, _ = finish(child)
        self.assertEqual(status, 0)
        self.assertIn("\x1b[38;5;51mUsage:\x1b[0m", out)
        self.assertIn("\x1b[38;5;51mWord Counts per Mode:\x1b[0m", out)
        self.assertIn("\x1b[38;5;46mExamples:\x1b[0m", out)
        self.assertEqual(COUNTDOWN.sub("", re.sub(r"\x1b\[[0-9;]*m", "", plain(out))), USAGE)


class PromptTests(unittest.TestCase):
    """The bip39 flows and the prompts' errors, in a pseudo-terminal."""

    def test_derive_bip39_shows_twelve_words_in_four_batches(self):
        out, status, _ = run_at_terminal(["-m", "bip39", "-w", "12", "derive"], batches=4)
        self.assertEqual(status, 0)
        self.assertIn("\x1b[38;5;226m🔑 Enter Master Secret: \x1b[0m", out)
        self.assertNotIn(SECRET, out)
        self.assertIn("🔐 DERIVE MNEMONIC [Mode: BIP39]", out)
        self.assertNotIn("Deriving", out)
        self.assertEqual(shown_phrase(out), known_phrase("derive_bip39", SECRET, n=12))
        self.assertIn("\x1b[?1049h", out)
        self.assertIn("\x1b[?25l", out)

        screens = re.split(r"YOUR MNEMONIC \(12 WORDS\) \[Mode: BIP39\] - Batch ", out)[1:]
        self.assertEqual(len(screens), 4)
        for b, screen in enumerate(screens):
            with self.subTest(batch=b + 1):
                grid = screen.split("👉")[0].split("⚠️  Final")[0]
                self.assertEqual(grid.count(GREEN_BLOCK), 3 * b)
                self.assertEqual(grid.count(GRAY_SHADE), 12 - 3 * (b + 1))
                self.assertEqual(grid.count("\x1b[38;5;15m"), 3)
                # numbers right-aligned in three columns, in yellow
                self.assertIn(f"\x1b[38;5;226m{3 * b + 1:3d}.\x1b[0m ", grid)
        self.assertIn("Press ENTER for next 3 words", screens[2])
        self.assertIn("⚠️  Final batch - Press ENTER to clear and exit", screens[3])

        tail = out[out.rindex("Final batch"):]
        self.assertLess(tail.index("\x1b[?1049l"), tail.index("✅ Screen cleared - memory zeroed"))
        # The standard secret is a well-known phrase: said again at the end.
        self.assertTrue(plain(tail).endswith(
            "\x1b[38;5;46m✅ Screen cleared - memory zeroed\n\x1b[0m\n"
            "\x1b[38;5;46m✅ Done. Memory zeroed.\n\x1b[0m\x1b[38;5;226m"
            + STRENGTH_REMINDER + "\n\x1b[0m"), repr(tail[-600:]))

    def test_generate_bip39_asks_length_and_passphrase(self):
        out, status, _ = run_at_terminal(["-m", "bip39", "generate"], TREZOR_SECRET, "TREZOR",
                                         batches=4, length="12")
        self.assertEqual(status, 0)
        self.assertIn("\x1b[38;5;39m📏 Mnemonic length\x1b[0m (default 24, valid: 12, 24): ", out)
        self.assertNotIn(TREZOR_SECRET, out)
        self.assertNotIn("TREZOR", out)
        self.assertIn("🔐 MNEMONIC GENERATOR [Mode: BIP39]", out)
        self.assertIn("🔐 Deriving BIP39 mnemonic (PBKDF2 + SHA512)...", out)
        self.assertEqual(shown_phrase(out),
                         known_phrase("derive_bip39", TREZOR_SECRET, "TREZOR", n=12))
        self.assertTrue(plain(out).endswith(
            "✅ Done. Memory zeroed.\n\x1b[0m"
            "\x1b[38;5;51m💡 Remember: Your Master Secret is your backup.\n\x1b[0m"
            "\x1b[38;5;196m⚠️  You used a passphrase - you MUST remember it!\n\x1b[0m"
            "\x1b[38;5;51m📝 Once it is written down, run zeran check with the same options to"
            " test your copy.\n\x1b[0m"))

    def test_typed_secret_is_normalised_but_not_trimmed(self):
        expected = known_phrase("derive_bip39", SECRET, n=12)
        cases = [
            ("ｃｏｒｒｅｃｔ horse battery staple", True),  # full-width letters: NFKD
            (SECRET + " ", False),  # a trailing space belongs to the secret
        ]
        for typed, same in cases:
            with self.subTest(typed=typed):
                out, status, _ = run_at_terminal(["-m", "bip39", "-w", "12", "derive"], typed,
                                                 batches=4)
                self.assertEqual(status, 0)
                self.assertEqual(shown_phrase(out) == expected, same)

    def test_word_count_errors_stop_before_the_secret(self):
        zeran_counts = "9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99"
        cases = [
            ([], "10", f"❌ For mode zeran, word count must be: {zeran_counts}"),
            ([], "-9", f"❌ For mode zeran, word count must be: {zeran_counts}"),
            (["-m", "bip39", "-w", "18"], None, "❌ For mode bip39, word count must be: 12, 24"),
        ]
        for options, answer, message in cases:
            with self.subTest(options=options, answer=answer):
                child = spawn([*options, "generate"])
                if answer is not None:
                    child.expect_exact("Mnemonic length")
                    child.sendline(answer)
                out, status, _ = finish(child)
                self.assertEqual(status, 1)
                self.assertIn(f"\x1b[38;5;196m{message}\x1b[0m", out)
                self.assertNotIn("Master Secret", out)
                if answer is None:
                    self.assertNotIn("Mnemonic length", out)

    def test_rejected_secrets(self):
        cases = [
            ("short", "❌ secret must be at least 8 characters"),
            ("12345678", "❌ secret cannot be numbers only - please include letters or symbols"),
            (None, "❌ secret must be at least 8 characters"),  # Ctrl+D at the prompt
        ]
        for secret, message in cases:
            with self.subTest(secret=secret):
                child = spawn(["-w", "36", "generate"])
                child.expect_exact("Master Secret: ")
                wait_for_echo_off(child)
                if secret is None:
                    child.sendeof()
                else:
                    child.sendline(secret)
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                self.assertIn(message, out)
                self.assertTrue(plain(out).startswith(
                    f"\x1b[38;5;141m{RULE}\n{TITLE}{RULE}\n\x1b[38;5;196m{NOTICE}"
                    f"\x1b[38;5;141m{RULE}\n\x1b[0m\n"))
                self.assertNotIn("Optional passphrase", out)
                self.assertNotIn("Mnemonic length", out)
                self.assertTrue(lflag & termios.ECHO)
                # a given word count: the rule, two empty lines, the prompt
                self.assertIn("═" * 60 + "\n\n\n\x1b[38;5;226m🔑 Enter your Master Secret",
                              plain(out))


class DisplayTests(unittest.TestCase):
    """Idle time-outs (with a fast clock) and colour off."""

    FAST = {"ZERAN_TEST_TICK_MS": "250"}

    def test_first_batch_times_out(self):
        out, status, _ = run_at_terminal(["-m", "bip39", "-w", "12", "derive"],
                                         binary=FAST_CLOCK_BINARY, extra_env=self.FAST)
        # Only 3 of the 12 words were shown: no success.
        self.assertEqual(status, 1)
        self.assertEqual(re.findall(r"Auto-exit in (\d+) seconds? if idle", out),
                         [str(n) for n in range(18, 0, -1)])
        self.assertNotIn("Batch 2/4", out)
        self.assertNotIn("Done", out)
        tail = plain(out)[out.index("Auto-exit in 1 second if idle"):]
        order = ["\n⏱  Auto-exit for security\n", "\x1b[?1049l", "✅ Screen cleared - memory zeroed",
                 "words 4-12 were not shown",
                 "\x1b[38;5;226m⚠️  Not every word was shown: what you wrote down is not the whole "
                 "phrase. Memory zeroed.\n\x1b[0m"]
        positions = [tail.index(text) for text in order]
        self.assertEqual(positions, sorted(positions))

    def test_final_batch_times_out(self):
        child = spawn(["-m", "bip39", "-w", "12", "derive"], binary=FAST_CLOCK_BINARY,
                      extra_env=self.FAST)
        answer_secret(child, SECRET)
        step_through(child, 4, upto=3)
        child.expect_exact("Batch 4/4")
        out, status, _ = finish(child)
        self.assertEqual(status, 0)
        final = out[out.index("Batch 4/4"):]
        self.assertEqual(re.findall(r"Auto-exit in (\d+) seconds?\.\.\. \(Enter to exit now\)", final),
                         [str(n) for n in range(18, 0, -1)])
        self.assertIn("Auto-exit for security", final)
        self.assertIn("✅ Done. Memory zeroed.", final)
        self.assertNotIn("timed out", final)  # every word was shown

    def test_colour_off_writes_no_sequences_but_the_countdown(self):
        for term in ("dumb", "", None):
            with self.subTest(term=term):
                out, status, _ = run_at_terminal(["-m", "bip39", "-w", "12", "derive"],
                                                 batches=4, term=term)
                self.assertEqual(status, 0)
                self.assertIn("\x1b[38;5;226m⏱  Auto-exit in 18 seconds if idle...\x1b[0m", out)
                self.assertNotIn("\x1b", without_countdown(out))
                text = plain(out)
                # two clearings of 50 empty lines before the first batch
                self.assertIn("\n" * 101 + "🔐 YOUR MNEMONIC (12 WORDS) [Mode: BIP39] - Batch 1/4",
                              text)
                self.assertIn("  1. " + "█" * 15 + "   2. ", text)
                self.assertEqual(shown_phrase(out), known_phrase("derive_bip39", SECRET, n=12))


class InterruptTests(unittest.TestCase):
    """Ctrl+C and SIGTERM: the orderly exit with status 1 and echo back on."""

    def test_signal_at_the_secret_prompt(self):
        # Ctrl+C follows the half-typed text through the line discipline in
        # order; SIGTERM comes out of band, so it gets no text before it
        # (its echo, once the handler turned echo back on, would race).
        def ctrl_c(child):
            child.send("half typed")
            child.sendintr()

        def sigterm(child):
            child.kill(signal.SIGTERM)

        coloured = ("\r\x1b[K\x1b[38;5;196m^C\x1b[0m\n"
                    "\x1b[0m\x1b[?25h\x1b[?7h\r\x1b[K\r\n"
                    "\x1b[38;5;226m⚠️  Interrupted - memory zeroed\x1b[0m\n"
                    "\x1b[38;5;46m⚠️  Terminal restored\x1b[0m\n")
        uncoloured = "\r^C\n\r\n\n⚠️  Interrupted - memory zeroed\n⚠️  Terminal restored\n"
        cases = [("xterm-256color", ctrl_c, coloured), ("xterm-256color", sigterm, coloured),
                 ("dumb", ctrl_c, uncoloured)]
        for term, send, tail in cases:
            with self.subTest(term=term, signal=send.__name__):
                child = spawn(["derive"], term=term)
                child.expect_exact("Enter Master Secret: ")
                wait_for_echo_off(child)
                send(child)
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                self.assertTrue(lflag & termios.ECHO)
                self.assertTrue(lflag & termios.ICANON)
                self.assertTrue(plain(out).endswith(tail), repr(out[-200:]))
                self.assertNotIn("half typed", out)
                self.assertNotIn("\x1b[?1049", out)
                if term == "dumb":
                    self.assertNotIn("\x1b", out)

    def test_ctrl_c_during_the_display_and_the_derivation(self):
        # On the alternate screen the screen is left before the messages and
        # before the cursor comes back; while deriving it was never entered.
        cases = [(["-m", "bip39", "-w", "12", "derive"], ["Batch 1/4", "Auto-exit in 18"], True),
                 (["derive"], ["Deriving ZERAN mnemonic"], False)]
        for args, moments, on_alternate_screen in cases:
            with self.subTest(moment=moments[0]):
                child = spawn(args)
                answer_secret(child, SECRET)
                for moment in moments:
                    child.expect_exact(moment)
                child.sendintr()
                out, status, lflag = finish(child)
                self.assertEqual(status, 1)
                self.assertTrue(lflag & termios.ECHO)
                self.assertIn("Interrupted - memory zeroed", out)
                if on_alternate_screen:
                    tail = out[out.rindex("^C"):]
                    self.assertLess(tail.index("\x1b[?1049l"),
                                    tail.index("Interrupted - memory zeroed"))
                    self.assertLess(tail.index("\x1b[?1049l"), tail.index("\x1b[?25h"))
                else:
                    self.assertNotIn("\x1b[?1049", out)


class PipeTests(unittest.TestCase):
    """Standard input from a pipe, output to a pipe: every line reaches its
    prompt, the display passes at end of input, and colour is off."""

    def test_piped_answers_reach_their_prompts(self):
        bip39 = ["-m", "bip39", "-w", "12", "derive"]
        cases = [
            (bip39, f"{SECRET}\n\n", known_phrase("derive_bip39", SECRET, n=12)),
            (bip39, f"{SECRET}\n", known_phrase("derive_bip39", SECRET, n=12)),
            (bip39, f" \t{SECRET}\u3000\n\n", known_phrase("derive_bip39", SECRET, n=12)),
            (bip39, f"{TREZOR_SECRET}\nTREZOR\n",
             known_phrase("derive_bip39", TREZOR_SECRET, "TREZOR", n=12)),
            (bip39, f"{TREZOR_SECRET}\r\nTREZOR\r\n",
             known_phrase("derive_bip39", TREZOR_SECRET, "TREZOR", n=12)),
            (["-m", "bip39", "generate"], f"12\n{SECRET}\n\n",
             known_phrase("derive_bip39", SECRET, n=12)),
            (["derive"], f"{SECRET}\nopen sesame\n",
             known_phrase("derive_zeran", SECRET, "open sesame")),
        ]
        for args, stdin, phrase in cases:
            with self.subTest(args=args, stdin=stdin):
                out, status = run_piped(args, stdin)
                self.assertEqual(status, 0, out)
                self.assertEqual(shown_phrase(out), phrase)
                self.assertNotIn("\x1b", without_countdown(out))
                for line in stdin.split("\n")[:2]:
                    if len(line.strip()) > 2:
                        self.assertNotIn(line.strip(), out)
                # end of input counts as Enter: no batch waits a second for it
                self.assertNotIn("Auto-exit in 17", out)
                self.assertIn("✅ Done. Memory zeroed.", out)

    def test_passphrase_sources(self):
        bip39 = ["-m", "bip39", "-w", "12"]
        trezor = known_phrase("derive_bip39", TREZOR_SECRET, "TREZOR", n=12)
        cases = [
            # generate: a second argument is the passphrase, unless -p gives one
            ([*bip39, "generate", "TREZOR"], f"{TREZOR_SECRET}\n", trezor, False),
            ([*bip39, "-p", "TREZOR", "generate", "other"], f"{TREZOR_SECRET}\n", trezor, False),
            # derive ignores a second argument and asks
            ([*bip39, "derive", "TREZOR"], f"{SECRET}\n\n",
             known_phrase("derive_bip39", SECRET, n=12), True),
        ]
        for args, stdin, phrase, asked in cases:
            with self.subTest(args=args):
                out, status = run_piped(args, stdin)
                self.assertEqual(status, 0)
                self.assertEqual(shown_phrase(out), phrase)
                self.assertEqual("Optional passphrase" in out, asked)

    def test_a_passphrase_argument_draws_one_warning(self):
        warning = ("⚠️  A passphrase on the command line can be seen by other programs and "
                   "stays in the shell history: leave it out to be asked for it.\n")
        bip39 = ["-m", "bip39", "-w", "12"]
        cases = [
            ([*bip39, "generate", "TREZOR"], f"{TREZOR_SECRET}\n", warning),
            ([*bip39, "--passphrase", "TREZOR", "derive"], f"{TREZOR_SECRET}\n", warning),
            ([*bip39, "-p", "TREZOR", "generate"], f"{TREZOR_SECRET}\n", warning),
            ([*bip39, "derive"], f"{TREZOR_SECRET}\nTREZOR\n", ""),  # typed
        ]
        for args, stdin, said in cases:
            with self.subTest(args=args):
                proc = subprocess.run([BINARY, *args], input=stdin.encode(), capture_output=True,
                                      timeout=60)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(proc.stderr.decode(), said)
                self.assertEqual(shown_phrase(proc.stdout.decode()),
                                 known_phrase("derive_bip39", TREZOR_SECRET, "TREZOR", n=12))

    def test_empty_input_is_a_too_short_secret(self):
        out, status = run_piped(["derive"], "")
        self.assertEqual(status, 1)
        self.assertEqual(out, f"{RULE}\n{TITLE}{RULE}\n{NOTICE}{RULE}\n\n"
                              "🔐 DERIVE ZERAN MNEMONIC [Stretch: 0]\n" + "═" * 60 + "\n\n\n"
                              "🔑 Enter Master Secret: \n"
                              "❌ secret must be at least 8 characters\n")


WEAK_SECRET = "password1"
YELLOW = "\x1b[38;5;226m"
RED = "\x1b[38;5;196m"
RESET = "\x1b[0m"


# The strength warning said again after the display, in one line.
STRENGTH_REMINDER = "⚠️  This secret is very weak: see the warning above the phrase."


def strength_warning(when, mode, grade="very weak", why="a common password"):
    return (f"⚠️  This secret is {grade}: it could be found in {when} by a well-equipped attacker"
            f" ({mode} mode), because it is built on {why}. If money already depends on it, move"
            " the money to a phrase from a stronger secret. Six or more words picked at random"
            " make a strong secret.")


def bip39_phrase_with(secret, passphrase):
    return bip39_phrase(secret, passphrase)


class StrengthWarningTests(unittest.TestCase):
    """A guessable secret is named after the passphrase is read and before
    the derivation, in both modes; the phrase is derived all the same. A
    strong secret adds nothing."""

    def test_warning_at_its_place_in_each_mode(self):
        # At a terminal the warning waits for Enter before anything follows;
        # the words come only after it, and the secret is never refused.
        wait = f"{YELLOW}Enter: show the phrase anyway · Ctrl+C: stop{RESET} "
        cases = [
            # bip39: derived and shown as ever
            (["-m", "bip39", "-w", "12", "derive"], "bip39", "\x1b[?1049h"),
            # zeran: a count the engine refuses at once, so that no 256 MiB
            # derivation is needed to see where the warning stands
            (["-w", "5000", "derive"], "zeran",
             "\x1b[38;5;46m🔐 Deriving ZERAN mnemonic (Argon2id + HKDF)...\x1b[0m"
             f"{RED}❌ Failed to derive mnemonic: "),
        ]
        for args, mode, after_enter in cases:
            with self.subTest(mode=mode):
                child = spawn(args)
                answer_secret(child, WEAK_SECRET, acknowledge=False)
                child.expect_exact("Ctrl+C: stop")
                self.assertNotIn("\x1b[?1049h", child.logfile_read.getvalue())
                child.sendline("")
                if mode == "bip39":
                    step_through(child, 4)
                out, status, _ = finish(child)
                out = plain(out)
                self.assertEqual(status, 0 if mode == "bip39" else 1)
                warning = f"{YELLOW}{wrapped(strength_warning('under a second', mode))}\n{RESET}\n"
                self.assertIn("\x1b[38;5;141m   Passphrase: \x1b[0m\n\n" + warning + wait + "\n\n"
                              + after_enter, out)
                if mode == "bip39":
                    self.assertEqual(shown_phrase(out), bip39_phrase(WEAK_SECRET))
                    # said again, in one line, once the display is over
                    self.assertIn("✅ Done. Memory zeroed.\n\x1b[0m" + YELLOW
                                  + STRENGTH_REMINDER + "\n", out)
                self.assertEqual(out.count("could be found"), 1)

    def test_passphrase_counts_and_strong_secrets_add_nothing(self):
        cases = [
            ("x7#Kp2!vQ9zL@m4R\n\n", False),
            (f"{SECRET}\n\n", True),  # the example secret is a well-known phrase
            (f"{WEAK_SECRET}\nx7#Kp2!vQ9zL@m4R\n", False),  # a strong passphrase
            (f"{WEAK_SECRET}\n\n", True),
        ]
        for stdin, warned in cases:
            with self.subTest(stdin=stdin):
                out, status = run_piped(["-m", "bip39", "-w", "12", "derive"], stdin)
                self.assertEqual(status, 0)
                self.assertEqual("could be found" in out, warned)
                self.assertLessEqual(out.count("⚠️  This"), 1)


def compare_step(which):
    return (f"   Next: compare {which} on your paper with what you typed; if they agree, run zeran"
            " derive with the same options to see the phrase and correct the paper.\n")


RECOUNT_STEP = "   Next: check the copy against your paper and run zeran check again.\n"
RETYPE_STEP = ("   Next: check those words against your paper and run zeran check again; if the"
               " paper shows them as you typed them, run zeran derive with the same options to"
               " see the right ones.\n")


class CheckTests(unittest.TestCase):
    """check: the prompts of derive, the written copy read without echo,
    and an answer that names word numbers only."""

    PHRASE = None

    @classmethod
    def setUpClass(cls):
        cls.PHRASE = known_phrase("derive_bip39", SECRET, n=12).split()

    def check_piped(self, copy, args=("-m", "bip39", "-w", "12")):
        out, status = run_piped([*args, "check"], f"{SECRET}\n\n{copy}\n")
        tail = out[out.index("   Phrase: \n"):]
        return tail, status, out

    def test_answers_through_a_pipe(self):
        words = self.PHRASE
        swapped = words[:3] + [words[4], words[3]] + words[5:]
        wrong = words[:6] + ["zoo" if words[6] != "zoo" else "abandon"] + words[7:]
        cases = [
            ("match", " ".join(words).upper(), 0, "✅ The copy matches: all 12 words are right.\n"),
            ("one wrong word", " ".join(wrong), 1,
             "❌ Word 7 differs from the phrase.\n" + compare_step("word 7")),
            ("two swapped words", " ".join(swapped), 1,
             "❌ Words 4 and 5 differ from the phrase.\n   Words 4 and 5 are swapped.\n"
             + compare_step("words 4 and 5")),
            ("a missing word", " ".join(words[:2] + words[3:]), 1,
             "❌ The copy has 11 words, the phrase 12: 1 word missing.\n"
             "   Word 3 of the phrase is missing from the copy.\n" + RECOUNT_STEP),
            ("numbered, with commas and abbreviations",
             " ".join(f"{i + 1}. {w[:4] if i % 2 else w}," for i, w in enumerate(words)), 0,
             "✅ The copy matches: all 12 words are right.\n"),
            ("a typo in the typed copy", " ".join(words[:11] + [words[11] + "qx"]), 1,
             f"❌ Word 12 is not a list word (typed as {words[11]}qx).\n"
             "   The other 11 words are right.\n" + RETYPE_STEP),
        ]
        for name, copy, status, verdict in cases:
            with self.subTest(name):
                tail, got, out = self.check_piped(copy)
                self.assertEqual(got, status, out)
                self.assertEqual(tail, "   Phrase: \n\n" + verdict)
                self.assertIn("🔍 CHECK A WRITTEN MNEMONIC [Mode: BIP39]", out)
                self.assertNotIn("\x1b", out)

    def test_wrong_mode_or_length(self):
        copy = " ".join(known_phrase("derive_bip39", SECRET, n=24).split())
        cases = [
            # a 24-word phrase checked as 12 words, then as the zeran default
            (["-m", "bip39", "-w", "12"],
             "❌ The copy has 24 words, the phrase 12: 12 words too many.\n"
             "   If you wrote down a phrase of 24 words, check it with --words 24.\n"
             + RECOUNT_STEP),
            (["-w", "5000"], None),  # the engine's refusal, before any comparison
            (["-m", "bip39"], "✅ The copy matches: all 24 words are right.\n"),
        ]
        for args, verdict in cases:
            with self.subTest(args=args):
                out, status = run_piped([*args, "check"], f"{SECRET}\n\n{copy}\n")
                if verdict is None:
                    self.assertEqual(status, 1)
                    self.assertIn("❌ Failed to derive mnemonic: ", out)
                    continue
                self.assertEqual(status, 0 if verdict.startswith("✅") else 1)
                self.assertTrue(out.endswith("   Phrase: \n\n" + verdict), out)

    def test_typed_copy_leaves_no_word_on_screen(self):
        words = self.PHRASE
        copy = " ".join(words[:5] + [words[6], words[5]] + words[7:])
        child = spawn(["-m", "bip39", "-w", "12", "check"])
        answer_secret(child, SECRET)
        child.expect_exact("   Phrase: ")
        wait_for_echo_off(child)
        child.sendline(copy)
        out, status, lflag = finish(child)
        self.assertEqual(status, 1)
        self.assertTrue(lflag & termios.ECHO)
        self.assertIn(f"{RED}❌ Words 6 and 7 differ from the phrase.{RESET}\n"
                      "   Words 6 and 7 are swapped.\n", plain(out))
        for word in set(words):
            self.assertIsNone(re.search(rf"\b{word}\b", out), word)
        self.assertNotIn("\x1b[?1049h", out)  # no display at all

    def test_a_wrong_secret_is_named_not_the_paper(self):
        out, status = run_piped(["-m", "bip39", "-w", "12", "check"],
                                f"{SECRET}x\n\n{' '.join(self.PHRASE)}\n")
        self.assertEqual(status, 1)
        self.assertTrue(out.endswith(
            "   Phrase: \n\n❌ Most words differ from the phrase: the secret, passphrase or"
            " settings are not the ones the phrase was made with (a typo in the secret is the usual"
            " cause).\n   Next: run zeran check again and type the secret with care; check the"
            " passphrase, mode, word count, custom salt and stretch factor too.\n"), out)


class TypedTwiceTests(unittest.TestCase):
    """generate at a terminal asks for the secret twice; piped input, derive
    and check read it once. A space at either end is pointed out."""

    ARGS = ["-m", "bip39", "-w", "12", "generate"]

    def type_secret(self, child, first, second):
        child.expect_exact("   Master Secret: ")
        wait_for_echo_off(child)
        child.sendline(first)
        child.expect_exact("   Master Secret again: ")
        wait_for_echo_off(child)
        child.sendline(second)

    def test_a_mismatch_asks_again(self):
        child = spawn(self.ARGS)
        self.type_secret(child, SECRET, SECRET + "x")
        child.expect_exact("The two entries differ: type the secret again.")
        self.type_secret(child, SECRET, SECRET)
        child.expect_exact("Passphrase: ")
        wait_for_echo_off(child)
        child.sendline("")
        self.assertTrue(acknowledge_warning(child))  # a well-known phrase
        step_through(child, 4)
        out, status, _ = finish(child)
        self.assertEqual(status, 0)
        self.assertEqual(shown_phrase(out), bip39_phrase(SECRET))

    def test_three_mismatches_derive_nothing(self):
        child = spawn(self.ARGS)
        for attempt in range(3):
            self.type_secret(child, SECRET, f"{SECRET}{attempt}")
        out, status, lflag = finish(child)
        self.assertEqual(status, 1)
        self.assertEqual(out.count("The two entries differ: type the secret again."), 2)
        self.assertIn(f"{RED}❌ The two entries of the secret differed three times: nothing was"
                      f" derived.{RESET}", plain(out))
        self.assertNotIn("Passphrase", out)
        self.assertNotIn("Deriving", out)
        self.assertTrue(lflag & termios.ECHO)

    def test_piped_and_derive_read_once(self):
        for args in (self.ARGS, ["-m", "bip39", "-w", "12", "derive"]):
            with self.subTest(args=args):
                out, status = run_piped(args, f"{SECRET}\n\n")
                self.assertEqual(status, 0)
                self.assertNotIn("again", out)
                self.assertEqual(shown_phrase(out), bip39_phrase(SECRET))

    def test_spaces_at_the_ends_are_pointed_out(self):
        cases = [
            (f" {SECRET}", "", "⚠️  Your secret begins with a space: it counts here."),
            (f"{SECRET} ", "", "⚠️  Your secret ends with a space: it counts here."),
            (SECRET, " pass ", "⚠️  Your passphrase begins and ends with a space: they count here."),
            (SECRET, "", None),
        ]
        for secret, passphrase, said in cases:
            with self.subTest(secret=secret, passphrase=passphrase):
                out, status, _ = run_at_terminal(["-m", "bip39", "-w", "12", "derive"], secret,
                                                 passphrase, batches=4)
                self.assertEqual(status, 0)
                if said is None:
                    self.assertNotIn("space: it counts", out)
                else:
                    self.assertIn(f"{YELLOW}{said}{RESET}", plain(out))
                self.assertEqual(shown_phrase(out), bip39_phrase_with(secret, passphrase))


class ZeranPhraseTests(unittest.TestCase):
    """Full zeran derivations typed at a terminal (256 MiB each: kept few)."""

    def test_derive_typed_secret(self):
        out, status, _ = run_at_terminal(["derive"], batches=9)
        self.assertEqual(status, 0)
        self.assertNotIn(SECRET, out)
        self.assertIn("🔐 DERIVE ZERAN MNEMONIC [Stretch: 0]", out)
        self.assertIn("\x1b[38;5;46m🔐 Deriving ZERAN mnemonic (Argon2id + HKDF)...\x1b[0m", out)
        self.assertNotIn("Extra stretching", out)
        self.assertIn("YOUR MNEMONIC (27 WORDS) [Mode: ZERAN] - Batch 9/9", out)
        self.assertEqual(shown_phrase(out), known_phrase("derive_zeran", SECRET))
        self.assertNotIn("Remember", out)

    def test_generate_with_passphrase_argument(self):
        out, status, _ = run_at_terminal(["generate", "open sesame"], passphrase=None, batches=9,
                                         length="")
        self.assertEqual(status, 0)
        self.assertIn(
            "📏 Mnemonic length\x1b[0m (default 27, valid: 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99): ",
            out)
        self.assertIn("Master Secret: ", out)
        self.assertNotIn("Optional passphrase", out)
        self.assertIn("🔐 ZERAN MNEMONIC GENERATOR [Mode: ZERAN, Stretch: 0]", out)
        self.assertEqual(shown_phrase(out), known_phrase("derive_zeran", SECRET, "open sesame"))
        self.assertIn("⚠️  You used a passphrase - you MUST remember it!", out)

    def test_stretch_reaches_the_engine(self):
        out, status, _ = run_at_terminal(["--stretch", "5", "derive"], batches=9)
        self.assertEqual(status, 0)
        self.assertIn("🔐 DERIVE ZERAN MNEMONIC [Stretch: 5]", out)
        self.assertIn("(Argon2id + HKDF)...\x1b[0m\x1b[38;5;226m   Extra stretching factor: 5\n",
                      plain(out))
        self.assertEqual(shown_phrase(out), known_phrase("derive_zeran", SECRET, r=5))

    def test_check_a_zeran_copy(self):
        words = known_phrase("derive_zeran", SECRET).split()
        words[26] = "zoo" if words[26] != "zoo" else "abandon"
        out, status = run_piped(["check"], f"{SECRET}\n\n{' '.join(words)}\n")
        self.assertEqual(status, 1)
        self.assertTrue(out.endswith(
            "🔐 Deriving ZERAN mnemonic (Argon2id + HKDF)...\n"
            "❌ Word 27 differs from the phrase.\n" + compare_step("word 27")), out)

    def test_custom_salt_reaches_the_engine(self):
        out, status = run_piped(["--custom-salt", "MY-CUSTOM-SALT-2024", "derive"], f"{SECRET}\n\n")
        self.assertEqual(status, 0)
        self.assertEqual(shown_phrase(out),
                         known_phrase("derive_zeran", SECRET, salt="MY-CUSTOM-SALT-2024"))

if __name__ == "__main__":
    unittest.main()
