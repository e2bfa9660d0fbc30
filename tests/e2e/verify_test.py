"""The verify command through the real binary: a pipe (colour off) and a
pseudo-terminal (colour on)."""
import os
import subprocess
import sys
import unittest

import pexpect

from zeran_test_support import BINARY

RED = "\033[38;5;196m"
GREEN = "\033[38;5;46m"
BLUE = "\033[38;5;39m"
PURPLE = "\033[38;5;141m"
CYAN = "\033[38;5;51m"
RESET = "\033[0m"

# The 27-word zeran phrase of "correct horse battery staple", no passphrase.
DERIVED = ("spike sketch maid guard ski poverty quarter charge blast goose math endless cat "
           "escape glance video good language final great design alarm exchange truck "
           "sister explain say")
VALID_12 = "abandon " * 11 + "about"
VALID_24 = "abandon " * 23 + "art"
LIST_WORDS = DERIVED.split()

HEAD = "\n🔍 VERIFY MNEMONIC\n" + "═" * 60 + "\n\n📝 Enter mnemonic to verify: "


# After every verdict on a zeran-length phrase.
NO_CHECKSUM = ("💡 A ZERAN phrase has no checksum: this only checks that each word is in the "
               "list. To compare a written copy with your secret, run zeran check.\n")


def valid(count, mode):
    return (f"\n📋 Detected mode: {mode}\n\n✅ Valid mnemonic!\n"
            f"   Word Count:  {count}\n   Mode:        {mode}\n"
            + (NO_CHECKSUM if mode == "ZERAN" else ""))


def with_words(replacements):
    words = list(LIST_WORDS)
    for position, word in replacements.items():
        words[position - 1] = word
    return " ".join(words)


# (name, standard input, what follows the prompt, exit status)
CASES = [
    ("empty line", "\n", "❌ Invalid word count: 0\n", 1),
    ("no input at all", "", "❌ Invalid word count: 0\n", 1),
    # A wrong count is reported by its count alone, unknown words or not.
    ("15 words", " ".join(LIST_WORDS[:14] + ["notaword"]) + "\n",
     "❌ Invalid word count: 15\n", 1),
    ("21 words", " ".join(LIST_WORDS[:21]) + "\n", "❌ Invalid word count: 21\n", 1),
    ("18 list words, no checksum", " ".join(LIST_WORDS[:18]) + "\n", valid(18, "ZERAN"), 0),
    ("27 words from derive", DERIVED + "\n", valid(27, "ZERAN"), 0),
    ("spaces and tabs", " \t " + DERIVED.replace(" ", " \t  ", 5).replace(" ", "  ") + " \t\r\n",
     valid(27, "ZERAN"), 0),
    # Unicode white space that NFKD keeps (line separator, next line) splits too.
    ("other white space", DERIVED.replace(" ", "\u2028", 3).replace(" ", "\u0085", 2) + "\n",
     valid(27, "ZERAN"), 0),
    ("mixed case", with_words({1: "Spike", 2: "SKETCH", 27: "sAy"}) + "\n", valid(27, "ZERAN"), 0),
    ("no line feed at the end", DERIVED, valid(27, "ZERAN"), 0),
    ("unknown words 2 and 5 of 27", with_words({2: "Sketchy", 5: "SKIX"}) + "\n",
     "\n📋 Detected mode: ZERAN\n❌ Invalid words: 2:Sketchy, 5:SKIX\n"
     "   2:Sketchy - did you mean sketch?\n   5:SKIX - did you mean six, ski or skin?\n"
     + NO_CHECKSUM, 1),
    # The suggestions: a letter left out, two letters swapped, four letters
    # that name a word, a letter wrong, and nothing close (no line).
    ("suggestions", "abandn abnadon abou abandon abandon qqqqqq abandon abandon abandon "
     "abandon abandon abandun\n",
     "\n📋 Detected mode: BIP39\n❌ Invalid words: 1:abandn, 2:abnadon, 3:abou, 6:qqqqqq, "
     "12:abandun\n   1:abandn - did you mean abandon?\n   2:abnadon - did you mean abandon?\n"
     "   3:abou - did you mean about?\n   12:abandun - did you mean abandon?\n", 1),
    ("12 words, wrong checksum", "abandon " * 11 + "abandon\n",
     "\n📋 Detected mode: BIP39\n❌ Invalid BIP39 checksum\n", 1),
    ("12 words, right checksum", VALID_12 + "\n", valid(12, "BIP39"), 0),
    # Full-width letters reach the lookup in their compatibility form.
    ("12 words, full-width capitals", "ＡＢＡＮＤＯＮ " + "abandon " * 10 + "about\n",
     valid(12, "BIP39"), 0),
    ("24 words in upper case", VALID_24.upper() + "\n", valid(24, "BIP39"), 0),
    ("24 words, unknown word before checksum", "abandon " * 23 + "artx\n",
     "\n📋 Detected mode: BIP39\n❌ Invalid words: 24:artx\n   24:artx - did you mean art?\n", 1),
]


class VerifyThroughPipe(unittest.TestCase):
    def test_cases(self):
        for name, stdin, tail, status in CASES:
            with self.subTest(name):
                run = subprocess.run([BINARY, "verify"], input=stdin.encode(),
                                     capture_output=True, timeout=30)
                out = run.stdout.decode()
                self.assertEqual(run.returncode, status, out)
                self.assertNotIn("\033", out)
                at = out.find(HEAD)
                self.assertGreater(at, 0, out)  # the banner comes first
                self.assertEqual(out[at + len(HEAD):], tail)

    def test_options_have_no_effect(self):
        run = subprocess.run(
            [BINARY, "--mode", "bip39", "--words", "12", "--passphrase", "x", "verify"],
            input=(DERIVED + "\n").encode(), capture_output=True, timeout=30)
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.decode().endswith(valid(27, "ZERAN")))


# (name, line typed, coloured text after the echoed line, exit status)
PTY_CASES = [
    ("valid", VALID_24.upper(),
     f"\n{PURPLE}📋 Detected mode: BIP39{RESET}\n\n{GREEN}✅ Valid mnemonic!{RESET}\n"
     "   Word Count:  24\n   Mode:        BIP39\n", 0),
    ("unknown words", with_words({2: "Sketchy", 5: "SKIX"}),
     f"\n{PURPLE}📋 Detected mode: ZERAN{RESET}\n"
     f"{RED}❌ Invalid words: 2:Sketchy, 5:SKIX{RESET}\n"
     "   2:Sketchy - did you mean sketch?\n   5:SKIX - did you mean six, ski or skin?\n"
     + NO_CHECKSUM, 1),
    ("wrong count", "abandon", f"{RED}❌ Invalid word count: 1{RESET}\n", 1),
    ("wrong checksum", "abandon " * 11 + "abandon",
     f"\n{PURPLE}📋 Detected mode: BIP39{RESET}\n{RED}❌ Invalid BIP39 checksum{RESET}\n", 1),
]


ERASED = (f"\033[1A\r\033[J{BLUE}📝 Enter mnemonic to verify: {RESET}"
          f"\033[38;5;244m(erased from the screen){RESET}\n")


class VerifyInTerminal(unittest.TestCase):
    def test_cases(self):
        env = dict(os.environ, TERM="xterm-256color")
        for name, line, tail, status in PTY_CASES:
            with self.subTest(name):
                child = pexpect.spawn(BINARY, ["verify"], env=env, encoding="utf-8",
                                      timeout=30, dimensions=(50, 300))
                prompt = f"{BLUE}📝 Enter mnemonic to verify: {RESET}"
                child.expect_exact(prompt)
                head = child.before.replace("\r\n", "\n")
                self.assertTrue(
                    head.endswith(f"\n{CYAN}🔍 VERIFY MNEMONIC{RESET}\n" + "═" * 60 + "\n\n"),
                    repr(head))
                child.sendline(line)
                child.expect(pexpect.EOF)
                child.close()
                out = child.before.replace("\r\n", "\n")
                # The line is echoed as typed, then erased: back up its one
                # row, clear to the end of the screen, the prompt again.
                self.assertEqual(out, line + "\n" + ERASED + tail)
                self.assertEqual(child.exitstatus, status)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
