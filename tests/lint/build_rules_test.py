"""What each make target asks scripts/install-deps for: the cross tool chain
(the arm64 and armhf architectures, Zig) only for the static musl targets,
the emulator and the test packages only where tests run, the browser tests'
npm packages only where the browser tests run, and for the program alone and
the unit tests only what they build with. Read from
`make -n` and the script's --dry-run, so nothing is installed."""
import os
import pathlib
import re
import subprocess
import unittest

TOP = pathlib.Path(__file__).resolve().parents[2]
DEPS_CALL = re.compile(r'^ZERAN_DEPS="([^"]*)" scripts/install-deps$', re.M)


def requested(target):
    """The lists and npm directories install-deps would use for a target."""
    plan = subprocess.run(["make", "-n", "--no-print-directory", target], cwd=TOP,
                          capture_output=True, text=True, check=True).stdout
    calls = DEPS_CALL.findall(plan)
    if not calls:
        raise AssertionError(f"make {target} does not run install-deps:\n{plan}")
    wanted = set()
    for lists in calls:
        dry = subprocess.run([TOP / "scripts" / "install-deps", "--dry-run"], cwd=TOP,
                             env=dict(os.environ, ZERAN_DEPS=lists),
                             capture_output=True, text=True, check=True).stdout
        wanted |= set(dry.splitlines())
    return wanted


class DependencyRequestTest(unittest.TestCase):
    def test_each_target_asks_for_what_it_uses(self):
        cross = {"list scripts/deps/cross.txt", "npm toolchain/zig"}
        emulated = "list scripts/deps/android.txt"
        tests = "list scripts/deps/test.txt"
        browser = "npm tests/browser"
        # (target, wants the cross tool chain, the emulated tests' packages,
        #  the test packages, the browser tests' npm packages)
        cases = [
            ("run", False, False, False, False),
            ("unit", False, False, False, False),
            ("lint", False, False, True, True),
            ("test", False, False, True, True),
            ("tsan", False, False, True, True),
            ("sanitize", False, False, True, True),
            ("package", False, False, False, False),
            ("android", True, True, True, False),
            ("test-android", True, True, True, False),
            ("test-android-arm", True, True, True, False),
            ("release", True, False, False, False),
            ("check-reproducible", True, False, False, False),
            ("test-release", False, True, False, False),
        ]
        for target, wants_cross, wants_emulated, wants_tests, wants_browser in cases:
            with self.subTest(target=target):
                wanted = requested(target)
                self.assertIn("npm assets", wanted)
                if wants_cross:
                    self.assertLessEqual(cross, wanted)
                else:
                    self.assertFalse(cross & wanted, sorted(wanted))
                self.assertEqual(emulated in wanted, wants_emulated, sorted(wanted))
                self.assertEqual(tests in wanted, wants_tests, sorted(wanted))
                self.assertEqual(browser in wanted, wants_browser, sorted(wanted))

    def test_run_builds_the_program_alone(self):
        self.assertEqual(requested("run") - {"npm assets"},
                         {"list scripts/deps/base.txt", "list scripts/deps/web.txt"})

    def test_unit_installs_no_lint_browser_fuzz_or_package_tools(self):
        self.assertEqual(requested("unit") - {"npm assets"},
                         {"list scripts/deps/base.txt", "list scripts/deps/web.txt",
                          "list scripts/deps/unit.txt"})


if __name__ == "__main__":
    unittest.main()
