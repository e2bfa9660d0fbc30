"""The validate command through the real binary.

  validate_test.py fast     the failure path (a derivation that cannot get
                            its memory), seconds
  validate_test.py slow     a full run with the default salt against
                            figures computed independently (100 derivations)

What the options that must not matter and a custom salt do to the command's
derivations is checked at one derivation each, in
tests/terminal/validate_inputs_test.cpp.
"""
import os
import re
import resource
import subprocess
import sys
import unittest

from zeran_test_support import BINARY

WORDS = set(open(os.environ["ZERAN_WORDLIST"], encoding="utf-8").read().split())
EXPECTED = 270000 / 2048

HEAD = ("\n📊 WORD DISTRIBUTION VALIDATION\n" + "═" * 60 + "\n\n"
        "This test generates 10,000 mnemonics (270,000 words)\n"
        "and analyzes the statistical distribution.\n"
        "Generating test data...\n")
PROGRESS = "".join(f"   Progress: {i}/10000\n" for i in range(1000, 10000, 1000))

# The figures of the default derivation salt, from an independent computation.
DEFAULT_FIGURES = ("   Total words analyzed: 270000\n"
                   "   Expected per word:     131.84\n"
                   "   Actual range:          0 - 600\n"
                   "   Standard deviation:    113.96\n"
                   "   Chi-square:            201646.81\n"
                   "   Threshold (p=0.05):    2137.00\n")

REPORT = re.compile(
    re.escape(HEAD + PROGRESS + "\n📈 RESULTS:\n" + "─" * 40 + "\n")
    + r"(?P<figures>(?:   .*\n){6})"
    + re.escape("\n") + r"(?P<verdict>(?:   .*\n)+)"
    + re.escape("\n📊 TOP & BOTTOM 10 WORDS:\n" + "─" * 60 + "\n\nMost frequent:\n")
    + r"(?P<top>(?:   .*\n){10})"
    + re.escape("\nLeast frequent:\n")
    + r"(?P<bottom>(?:   .*\n){10})"
    + re.escape("\n✅ Validation complete\n") + r"\Z")

RANK = re.compile(r"   (?P<word>.{15}) (?P<count>[ \d]{5,})  \((?P<sign>[+-])(?P<value>-?\d+\.\d\d)σ\)\n")


def run(args, limit_memory=None):
    def limit():
        if limit_memory:
            resource.setrlimit(resource.RLIMIT_AS, (limit_memory, limit_memory))
    env = {k: v for k, v in os.environ.items() if k != "TERM"}
    done = subprocess.run([BINARY] + args + ["validate"], capture_output=True, env=env,
                          preexec_fn=limit, timeout=3600)
    return done.returncode, done.stdout.decode()


class Report:
    """One report parsed into its parts, checked for what holds for any salt."""

    def __init__(self, test, out):
        match = REPORT.match(out)
        test.assertIsNotNone(match, out)
        self.figures = match["figures"]
        self.verdict = match["verdict"]
        sigma = float(re.search(r"Standard deviation: +(\S+)", self.figures)[1])
        self.top = self.ranking(test, match["top"], "+", sigma)
        self.bottom = self.ranking(test, match["bottom"], "-", sigma)
        counts = [c for _, c in self.top + self.bottom]
        test.assertEqual(counts, sorted(counts, reverse=True))
        for count in counts:
            test.assertEqual(count % 100, 0)
        low, high = map(int, re.search(r"range: +(\d+) - (\d+)", self.figures).groups())
        test.assertEqual((self.top[0][1], self.bottom[-1][1]), (high, low))

    @staticmethod
    def ranking(test, text, sign, sigma):
        lines = RANK.findall(text)
        test.assertEqual(len(lines), 10, text)
        entries = []
        for word, count, got_sign, value in lines:
            test.assertIn(word.rstrip(" "), WORDS)
            test.assertEqual(got_sign, sign)
            count = int(count)
            deviation = (count - EXPECTED if sign == "+" else EXPECTED - count) / sigma
            test.assertAlmostEqual(float(value), deviation, delta=0.006)
            entries.append((word.rstrip(" "), count))
        return entries


class ValidateFailure(unittest.TestCase):
    def test_derivation_without_memory(self):
        # 256 MiB cannot be had under this limit, so run 0 fails; the command
        # still ends normally.
        status, out = run([], limit_memory=192 << 20)
        self.assertEqual(status, 0, out)
        self.assertTrue(out.startswith(HEAD), out)
        failure = out[len(HEAD):]
        self.assertRegex(failure, r"\A❌ Derivation failed: \S.*\n\Z")


class ValidateFullRuns(unittest.TestCase):
    def test_default_salt(self):
        status, out = run([])
        self.assertEqual(status, 0)
        report = Report(self, out)
        self.assertEqual(report.figures, DEFAULT_FIGURES)
        self.assertEqual(report.verdict, "   ⚠️  Distribution may not be uniform\n"
                                         "      This is normal for small samples\n")
        self.assertEqual(report.top[0][1], 600)
        self.assertLess(report.top[1][1], 600)  # one word holds the highest count
        self.assertIn("(+4.11σ)", out.split("Most frequent:\n")[1].splitlines()[0])
        for line in out.split("Least frequent:\n")[1].splitlines()[:10]:
            self.assertTrue(line.endswith("    0  (-1.16σ)"), line)


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else "fast"
    names = {"fast": [ValidateFailure], "slow": [ValidateFullRuns]}[which]
    tests = [t for cls in names for t in unittest.defaultTestLoader.loadTestsFromTestCase(cls)]
    if len(sys.argv) > 2:  # run one named test of the group
        tests = [t for t in tests if t._testMethodName == sys.argv[2]]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))
    sys.exit(0 if result.wasSuccessful() else 1)
