"""The Termux package zeran_<version>_<arch>.deb (aarch64, arm): the control fields Termux's
dpkg and `pkg install` read, and exactly the files it installs, under
Termux's prefix, with the modes they need."""

import gzip
import os
import subprocess
import sys
import tempfile
import unittest

DEB = os.environ["ZERAN_TERMUX_DEB"]
ZERAN = os.environ["ZERAN_BINARY"]
COMPLETION = os.environ["ZERAN_COMPLETION"]
MANPAGE = os.environ["ZERAN_MANPAGE"]
VERSION = os.environ["ZERAN_VERSION"]
ARCH = os.environ.get("ZERAN_TERMUX_ARCH", "aarch64")
PREFIX = "./data/data/com.termux/files/usr/"


def dpkg_deb(action, *args):
    return subprocess.run(["dpkg-deb", action, DEB, *args], capture_output=True, text=True,
                          check=True, timeout=60).stdout


class TermuxPackageTest(unittest.TestCase):
    def test_control_fields(self):
        fields = {name: dpkg_deb("--field", name).strip()
                  for name in ("Package", "Version", "Architecture", "Maintainer",
                               "Installed-Size", "Description")}
        self.assertEqual(fields["Package"], "zeran")
        self.assertEqual(fields["Version"], VERSION)
        # Termux names the architecture as the kernel does, not Debian's
        # arm64 or armhf.
        self.assertEqual(fields["Architecture"], ARCH)
        self.assertTrue(fields["Maintainer"])
        self.assertTrue(fields["Description"].startswith("derive mnemonic word phrases"))
        # A static binary: nothing to depend on.
        self.assertEqual(dpkg_deb("--field", "Depends").strip(), "")
        installed_kib = int(fields["Installed-Size"])
        self.assertGreaterEqual(installed_kib * 1024, os.path.getsize(ZERAN))
        self.assertEqual(os.path.basename(DEB), f"zeran_{VERSION}_{ARCH}.deb")

    def test_files_and_modes(self):
        files = {}
        for line in dpkg_deb("--contents").splitlines():
            mode, owner, size, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                files[path] = mode
        self.assertEqual(files, {
            PREFIX + "bin/zeran": "-rwxr-xr-x",
            PREFIX + "share/man/man1/zeran.1.gz": "-rw-r--r--",
            PREFIX + "share/bash-completion/completions/zeran": "-rw-r--r--",
        })

    def test_contents_are_the_build(self):
        with tempfile.TemporaryDirectory(prefix="zeran-termux-") as unpacked:
            dpkg_deb("--extract", unpacked)
            usr = os.path.join(unpacked, PREFIX)
            for packed, built in (("bin/zeran", ZERAN),
                                  ("share/bash-completion/completions/zeran", COMPLETION)):
                with open(os.path.join(usr, packed), "rb") as a, open(built, "rb") as b:
                    self.assertEqual(a.read(), b.read(), packed)
            with gzip.open(os.path.join(usr, "share/man/man1/zeran.1.gz")) as a, \
                    open(MANPAGE, "rb") as b:
                self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
