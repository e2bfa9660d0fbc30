"""Builds the Debian package from the build tree, unpacks it into a throw-away
root and runs what it installed: the binary, the manual page, the completion."""

import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BUILD_DIR = Path(os.environ["ZERAN_BUILD_DIR"])
ZERAN = Path(os.environ["ZERAN_BINARY"])
COMPLETION = Path(os.environ["ZERAN_COMPLETION"])

INSTALLED = {
    "usr/bin/zeran": 0o755,
    "usr/share/man/man1/zeran.1.gz": 0o644,
    "usr/share/bash-completion/completions/zeran": 0o644,
}


def run(*args, **kw):
    return subprocess.run(list(map(str, args)), capture_output=True, check=True,
                          timeout=300, **kw)


def package_of(library_path):
    """The Debian package that ships a library (merged /usr: try both names)."""
    real = Path(library_path).resolve()
    candidates = {str(library_path), str(real)}
    for p in list(candidates):
        candidates.add(p[len("/usr"):] if p.startswith("/usr/") else "/usr" + p)
    for p in candidates:
        found = subprocess.run(["dpkg", "-S", p], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError(f"no package ships {library_path}")


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="zeran-deb-")
        out = Path(cls.tmp.name) / "out"
        # A directory of our own, so that a concurrent `make package` does
        # not share cpack's staging area.
        run("cpack", "-G", "DEB", "--config", BUILD_DIR / "CPackConfig.cmake", "-B", out)
        help_text = run(ZERAN, "help", text=True).stdout
        cls.version = re.search(r"\[v([\d.]+)\]", help_text).group(1)
        cls.help_text = help_text
        arch = run("dpkg", "--print-architecture", text=True).stdout.strip()
        cls.deb = out / f"zeran_{cls.version}_{arch}.deb"
        cls.arch = arch
        cls.root = Path(cls.tmp.name) / "root"
        if cls.deb.exists():
            run("dpkg", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name, text=True).stdout.strip()

    def test_file_name_and_control_fields(self):
        self.assertTrue(self.deb.exists(), f"missing {self.deb.name}")
        self.assertEqual(self.field("Package"), "zeran")
        self.assertEqual(self.field("Version"), self.version)
        self.assertEqual(self.field("Architecture"), self.arch)
        summary = self.field("Description").splitlines()[0]
        self.assertTrue(0 < len(summary) <= 80, summary)

    def test_depends_on_every_linked_library(self):
        needed = run("objdump", "-p", ZERAN, text=True).stdout
        sonames = re.findall(r"^\s*NEEDED\s+(\S+)", needed, re.M)
        depends = {d.split()[0] for d in re.split(r"\s*[,|]\s*", self.field("Depends")) if d}
        if not sonames:  # a static build needs nothing
            return
        paths = dict(re.findall(r"^\s*(\S+) => (\S+)", run("ldd", ZERAN, text=True).stdout, re.M))
        for soname in sonames:
            with self.subTest(library=soname):
                self.assertIn(package_of(paths[soname]), depends)

    def test_installs_exactly_its_files(self):
        files = {str(p.relative_to(self.root)): stat.S_IMODE(p.stat().st_mode)
                 for p in self.root.rglob("*") if not p.is_dir()}
        self.assertEqual(files, INSTALLED)
        self.assertEqual((self.root / "usr/share/bash-completion/completions/zeran").read_bytes(),
                         COMPLETION.read_bytes())

    def test_installed_binary_runs(self):
        installed = run(self.root / "usr/bin/zeran", "help", text=True)
        self.assertEqual(installed.stdout, self.help_text)
        self.assertIn("Usage:", installed.stdout)

    def test_installed_binary_ignores_the_test_seams(self):
        # Only the test build can be told to fail its self-test; the packaged
        # program must derive regardless.
        env = dict(os.environ, TERM="dumb", ZERAN_TEST_FAIL_SELF_TEST="SHA-256")
        done = subprocess.run([str(self.root / "usr/bin/zeran"), "-m", "bip39", "-w", "12",
                               "derive"], input=b"correct horse battery staple\n\n",
                              capture_output=True, env=env, timeout=60)
        out = done.stdout.decode()
        self.assertEqual(done.returncode, 0, out[-300:])
        self.assertNotIn("Self-test failed", out)
        self.assertIn("✅ Done. Memory zeroed.", out)

    def test_installed_manual_page_renders(self):
        page = self.root / "usr/share/man/man1/zeran.1.gz"
        self.assertEqual(page.read_bytes()[:2], b"\x1f\x8b")  # gzip
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        shown = run("man", "--warnings", "-l", page, text=True, env=env)
        self.assertEqual(shown.stderr, "")
        self.assertTrue(re.search(r"(?m)^NAME\n\s+zeran\s+-\s+derive", shown.stdout),
                        shown.stdout[:300])
        self.assertIn(f"zeran {self.version}", shown.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
