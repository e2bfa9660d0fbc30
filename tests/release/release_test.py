"""The release directory `make release` fills: exactly the files a user can
download, SHA256SUMS over all of them as `sha256sum -c` reads it, and each
file doing its job: every static binary runs, and every package unpacks
(`dpkg-deb -x`, as into a scratch root) into a zeran that answers --version,
foreign architectures under qemu-user.

  release_test.py RELEASE_DIR"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

RELEASE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
with open(os.path.join(TOP, "CMakeLists.txt"), encoding="utf-8") as f:
    VERSION = re.search(r"project\(zeran VERSION ([\d.]+)", f.read()).group(1)

TERMUX_PREFIX = "data/data/com.termux/files/usr"
# file name: (how it runs here, ELF machine, ELF class)
BINARIES = {
    f"zeran-{VERSION}-linux-aarch64": (["qemu-aarch64"], 183, 2),
    f"zeran-{VERSION}-linux-armv7": (["qemu-arm"], 40, 1),
    f"zeran-{VERSION}-linux-x86_64": ([], 62, 2),
}
# package: (the binary it carries, its prefix)
PACKAGES = {
    f"zeran_{VERSION}_arm64.deb": (f"zeran-{VERSION}-linux-aarch64", "usr"),
    f"zeran_{VERSION}_armhf.deb": (f"zeran-{VERSION}-linux-armv7", "usr"),
    f"zeran_{VERSION}_amd64.deb": (f"zeran-{VERSION}-linux-x86_64", "usr"),
    f"zeran_{VERSION}_aarch64.deb": (f"zeran-{VERSION}-linux-aarch64", TERMUX_PREFIX),
    f"zeran_{VERSION}_arm.deb": (f"zeran-{VERSION}-linux-armv7", TERMUX_PREFIX),
}


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=120, **kw)


def version_of(runner, binary):
    done = run(*runner, binary, "--version", env={"PATH": "/usr/bin:/bin", "TERM": "dumb"})
    return done.returncode, done.stdout + done.stderr


class ReleaseTest(unittest.TestCase):
    def test_exactly_the_published_files(self):
        self.assertEqual(sorted(os.listdir(RELEASE)),
                         sorted([*BINARIES, *PACKAGES, "SHA256SUMS"]))

    def test_sums_check_and_cover_every_file(self):
        checked = run("sha256sum", "--strict", "-c", "SHA256SUMS", cwd=RELEASE)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with open(os.path.join(RELEASE, "SHA256SUMS"), encoding="ascii") as f:
            named = [line.split("  ", 1)[1].strip() for line in f if line.strip()]
        self.assertEqual(named, sorted([*BINARIES, *PACKAGES]))

    def test_static_binaries_run(self):
        for name, (runner, machine, elf_class) in BINARIES.items():
            with self.subTest(name):
                path = os.path.join(RELEASE, name)
                with open(path, "rb") as f:
                    head = f.read(20)
                self.assertEqual(head[:4], b"\x7fELF")
                self.assertEqual(head[4], elf_class)
                self.assertEqual(int.from_bytes(head[18:20], "little"), machine)
                self.assertTrue(os.access(path, os.X_OK))
                status, shown = version_of(runner, path)
                self.assertEqual(status, 0, shown)
                self.assertIn(VERSION, shown)

    def test_no_build_paths_inside(self):
        # A path of the machine that built it (the checkout, the build tree's
        # links to the dependencies' headers, Zig's folder) would make each
        # rebuild elsewhere differ.
        for name in BINARIES:
            with self.subTest(name):
                with open(os.path.join(RELEASE, name), "rb") as f:
                    data = f.read()
                for path in (TOP.encode(), b"/musl-deps/", b"node_modules", b"/usr/include/"):
                    self.assertNotIn(path, data)

    def test_packages_unpack_and_run(self):
        for name, (binary, prefix) in PACKAGES.items():
            with self.subTest(name):
                deb = os.path.join(RELEASE, name)
                arch = run("dpkg-deb", "--field", deb, "Architecture").stdout.strip()
                self.assertEqual(name, f"zeran_{VERSION}_{arch}.deb")
                with tempfile.TemporaryDirectory(prefix="zeran-release-") as root:
                    unpacked = run("dpkg-deb", "-x", deb, root)
                    self.assertEqual(unpacked.returncode, 0, unpacked.stderr)
                    installed = os.path.join(root, prefix, "bin", "zeran")
                    for page in ("share/man/man1/zeran.1.gz",
                                 "share/bash-completion/completions/zeran"):
                        self.assertTrue(os.path.isfile(os.path.join(root, prefix, page)), page)
                    with open(installed, "rb") as a, open(os.path.join(RELEASE, binary),
                                                          "rb") as b:
                        self.assertEqual(a.read(), b.read(), "not the released binary")
                    status, shown = version_of(BINARIES[binary][0], installed)
                    self.assertEqual(status, 0, shown)
                    self.assertIn(VERSION, shown)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
