"""The module-edge check against small trees with one include planted in
each: every forbidden edge is reported with its place, every allowed one
passes."""
import importlib.machinery
import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"
_loader = importlib.machinery.SourceFileLoader("check_includes", str(SCRIPT))
check_includes = importlib.util.module_from_spec(
    importlib.util.spec_from_loader("check_includes", _loader))
_loader.exec_module(check_includes)


def plant(root, files):
    for path, text in files.items():
        target = pathlib.Path(root, path)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)


def check(files):
    """The check over a tree of {path: text}: the lines it reports."""
    with tempfile.TemporaryDirectory() as root:
        plant(root, files)
        return check_includes.violations(pathlib.Path(root))


class ModuleEdgeTest(unittest.TestCase):
    def test_forbidden_edges_are_reported(self):
        cases = [
            ("engine/a.cpp", "terminal/input.hpp"),
            ("engine/a.hpp", "console/output.hpp"),
            ("engine/argon2/x.cpp", "web/server.hpp"),
            ("console/output.cpp", "terminal/session.hpp"),
            ("web/banner.cpp", "terminal/output.hpp"),
            ("terminal/screen.cpp", "web/banner.hpp"),
            ("web/server.cpp", "cmd/zeran/entry.hpp"),
            ("terminal/a.cpp", "cmd/zeran/options.hpp"),
            ("cmd/zeran/platform_native/lookup_host.cpp", "cmd/zeran/options.hpp"),
            ("web/a.cpp", "web/../terminal/input.hpp"),
        ]
        for source, include in cases:
            with self.subTest(source=source, include=include):
                text = '// a comment\n#include <vector>\n\n#  include "%s"\n' % include
                found = check({source: text})
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith("%s:4: " % source), found)

    def test_allowed_edges_pass(self):
        files = {
            "engine/a.cpp": '#include "engine/b.hpp"\n#include "assets/embedded_assets.hpp"\n',
            "console/output.cpp": '#include "engine/unicode.hpp"\n',
            "terminal/a.cpp": '#include "console/output.hpp"\n#include "engine/modes.hpp"\n',
            "web/a.cpp": '#include "console/output.hpp"\n'
                         '#include "cmd/zeran/platform_native/lookup_host.hpp"\n',
            "cmd/zeran/entry.cpp": '#include "terminal/input.hpp"\n#include "web/server.hpp"\n',
            "tests/e2e/main.cpp": '#include "cmd/zeran/entry.hpp"\n',
            "bench/b.cpp": '#include "terminal/word_distribution.hpp"\n',
            "build/web/x.cpp": '#include "terminal/input.hpp"\n',
        }
        self.assertEqual(check(files), [])

    def test_exit_status(self):
        for include, status in (("engine/b.hpp", 0), ("web/server.hpp", 1)):
            with self.subTest(include=include), tempfile.TemporaryDirectory() as root:
                plant(root, {"engine/a.cpp": '#include "%s"\n' % include})
                done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, status, done.stderr)


if __name__ == "__main__":
    unittest.main()
