"""The module-edge and link-line checks against small trees with one include
or link planted in each: every forbidden edge and every include its target
does not link is reported with its place, every allowed one passes."""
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
            ("platform/lookup_host.cpp", "cmd/zeran/options.hpp"),
            ("platform/lookup_host.cpp", "terminal/input.hpp"),
            ("terminal/checks/word_distribution.cpp", "terminal/input.hpp"),
            ("assets/embedded_assets.hpp", "engine/error.hpp"),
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
            "terminal/b.cpp": '#include "console/output.hpp"\n#include "engine/modes.hpp"\n',
            "web/a.cpp": '#include "console/output.hpp"\n'
                         '#include "platform/lookup_host.hpp"\n',
            "terminal/a.cpp": '#include "terminal/checks/mnemonic_check.hpp"\n'
                              '#include "platform/signal_set.hpp"\n',
            "terminal/checks/a.cpp": '#include "console/output.hpp"\n',
            "cmd/zeran/entry.cpp": '#include "terminal/input.hpp"\n#include "web/server.hpp"\n',
            "tests/e2e/main.cpp": '#include "cmd/zeran/entry.hpp"\n',
            "bench/b.cpp": '#include "terminal/checks/word_distribution.hpp"\n',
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


# A small tree of three libraries: web links the engine and, through it
# (PUBLIC), the assets; the engine absorbs an object library.
LINKED_TREE = {
    "assets/CMakeLists.txt": "add_library(zeran_assets STATIC files.cpp)\n",
    "assets/files.cpp": "",
    "assets/files.hpp": "",
    "engine/CMakeLists.txt": "add_library(zeran_engine STATIC error.cpp)  # the engine\n"
                             "target_link_libraries(zeran_engine\n"
                             "  PUBLIC zeran_assets PRIVATE zeran_argon2)\n",
    "engine/error.cpp": "",
    "engine/error.hpp": "",
    "engine/argon2/CMakeLists.txt": "add_library(zeran_argon2 OBJECT core.cpp)\n",
    "engine/argon2/core.cpp": '#include "engine/error.hpp"\n',
    "platform/CMakeLists.txt": "add_library(zeran_platform STATIC lookup.cpp)\n",
    "platform/lookup.cpp": "",
    "platform/signals.hpp": "",
    "web/CMakeLists.txt": "add_library(zeran_web STATIC server.cpp)\n"
                          "target_link_libraries(zeran_web PRIVATE zeran_engine)\n",
    "web/server.hpp": "",
}


def check_links(files, known=None):
    with tempfile.TemporaryDirectory() as root:
        plant(root, {**LINKED_TREE, **files})
        return check_includes.link_violations(pathlib.Path(root), known or {})


class LinkLineTest(unittest.TestCase):
    def test_includes_the_link_line_does_not_cover_are_reported(self):
        cases = [
            ("web/server.cpp", "platform/lookup.hpp", "zeran_platform"),
            ("web/server.hpp", "platform/signals.hpp", "zeran_platform"),
            ("engine/error.hpp", "web/server.hpp", "zeran_web"),
        ]
        for source, include, missing in cases:
            with self.subTest(source=source, include=include):
                text = '#include <vector>\n#include "%s"\n' % include
                found = check_links({source: text, "platform/lookup.hpp": ""})
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith("%s:2: " % source), found)
                self.assertTrue(found[0].endswith("does not link %s" % missing), found)

    def test_direct_public_and_absorbed_links_pass(self):
        files = {
            "web/server.cpp": '#include "engine/error.hpp"\n#include "assets/files.hpp"\n'
                              '#include "web/server.hpp"\n',
        }
        self.assertEqual(check_links(files), [])

    def test_a_known_gap_passes_until_it_is_closed(self):
        known = {("zeran_web", "platform/signals.hpp"): "moves"}
        self.assertEqual(check_links({"web/server.cpp": '#include "platform/signals.hpp"\n'},
                                     known), [])
        stale = check_links({"web/server.cpp": ""}, known)
        self.assertEqual(len(stale), 1, stale)
        self.assertIn("remove it from KNOWN", stale[0])


if __name__ == "__main__":
    unittest.main()
