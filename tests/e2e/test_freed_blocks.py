"""No heap block leaves the terminal commands with a secret in it: the probe
(support/free_probe.cpp) looks into every block the real binary frees, in
both modes, with the answers typed at a pseudo-terminal and piped in, for
the master secret, the passphrase, the phrase and, in the zeran mode, the
derived salt, key and entropy; and after `verify`, for a mistyped word that
the verdict quotes back."""
import os
import subprocess
import unittest

from zeran_test_support import (BINARY, FREE_PROBE, FREE_PROBE_CONTROL, FreeProbe, answer_secret,
                                finish, secret_markers, spawn, step_through)

# (arguments, markers, batches of the display)
DERIVATIONS = [(["derive"], secret_markers("zeran"), 9),
               (["-m", "bip39", "-w", "12", "derive"], secret_markers("bip39"), 4)]


@unittest.skipUnless(FREE_PROBE, "this build has no free-time probe")
class FreedBlockTests(unittest.TestCase):

    def test_the_probe_sees_an_unwiped_block(self):
        marker = "Kq8v-unwiped-copy-Zt3m"
        with FreeProbe({"copy": marker}) as probe:
            proc = subprocess.Popen([FREE_PROBE_CONTROL, marker],
                                    env={**os.environ, **probe.env()})
            self.assertEqual(proc.wait(30), 0)
            found = probe.findings(proc.pid)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith("%d freed: copy in a block of " % proc.pid), found)

    def test_no_secret_in_a_freed_block_at_a_terminal(self):
        for args, markers, batches in DERIVATIONS:
            with self.subTest(args=args), FreeProbe(markers) as probe:
                child = spawn(args, extra_env=probe.env())
                child.expect_exact("Enter Master Secret: ")
                answer_secret(child, markers["secret"], markers["passphrase"])
                step_through(child, batches)
                out, status, _ = finish(child)
                self.assertEqual(status, 0, out)
                self.assertIn("Done. Memory zeroed.", out)
                self.assertEqual(probe.findings(child.pid), [])

    def test_no_secret_in_a_freed_block_behind_pipes(self):
        for args, markers, _ in DERIVATIONS:
            with self.subTest(args=args), FreeProbe(markers) as probe:
                proc = subprocess.Popen([BINARY, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env={**os.environ, **probe.env()})
                answers = "%s\n%s\n" % (markers["secret"], markers["passphrase"])
                out, _ = proc.communicate(answers.encode(), timeout=120)
                self.assertEqual(proc.returncode, 0, out)
                self.assertIn("Done. Memory zeroed.", out.decode())
                self.assertEqual(probe.findings(proc.pid), [])

    def test_no_typed_word_in_a_freed_block_after_verify(self):
        # A phrase with words not in the list: the verdict quotes each word
        # back, coloured and fitted to the screen, and suggests words close to
        # it. The second holds a control character, so the verdict shows it
        # escaped, and is long enough that its escaped form outgrows a first
        # buffer on the way.
        typo = "abandqnxv"
        control = "qzmx\x07vwtrplkqzmxvwtrplkqzmxvwtr"
        shown = "qzmx\\avwtrplkqzmxvwt"  # the start of its escaped form
        line = " ".join(["abandon"] * 4 + [typo, control] + ["abandon"] * 5 + ["about"])
        with FreeProbe({"typo": typo, "control": control, "shown": shown,
                        "line": line}) as probe:
            child = spawn(["verify"], extra_env=probe.env())
            child.expect_exact("Enter mnemonic to verify: ")
            child.sendline(line)
            out, status, _ = finish(child)
            self.assertEqual(status, 1, out)
            self.assertIn("Invalid words: ", out)
            self.assertIn(typo, out)
            self.assertIn(shown, out)
            self.assertEqual(probe.findings(child.pid), [])


if __name__ == "__main__":
    unittest.main()
