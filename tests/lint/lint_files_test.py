"""Which files `make lint` looks at (scripts/lint-files), in a throw-away
repository: every file in CI or without a main branch, otherwise those
changed against main and, for clang-tidy, the sources that include a changed
header directly or through other headers."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "lint-files"

TREE = {
    "engine/error.hpp": "",
    "engine/error.cpp": '#include "engine/error.hpp"\n',
    "engine/secret.hpp": '#include "engine/error.hpp"\n',
    "engine/secret.cpp": '#include "engine/secret.hpp"\n',
    "web/server.cpp": '#include "engine/secret.hpp"\n',
    "console/output.cpp": "",
    "tests/engine/secret_test.cpp": '#include "engine/secret.hpp"\n',
}


class LintFilesTest(unittest.TestCase):

    def setUp(self):
        self.top = pathlib.Path(tempfile.mkdtemp(prefix="zeran-lint-"))
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        (self.top / "scripts").mkdir()
        shutil.copy(SCRIPT, self.top / "scripts" / "lint-files")
        for path, text in TREE.items():
            self.write(path, text)
        self.git("init", "-q", "-b", "main")
        self.git("add", ".")
        self.git("commit", "-q", "-m", "start")
        self.git("checkout", "-q", "-b", "work")

    def git(self, *args):
        subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *args],
                       cwd=self.top, check=True, capture_output=True)

    def write(self, path, text):
        (self.top / path).parent.mkdir(parents=True, exist_ok=True)
        (self.top / path).write_text(text)

    def files(self, what, ci=False):
        env = {k: v for k, v in os.environ.items() if k != "CI"}
        if ci:
            env["CI"] = "true"
        run = subprocess.run([self.top / "scripts" / "lint-files", what], cwd=self.top, env=env,
                             capture_output=True, text=True, check=True)
        return run.stdout.split()

    def test_a_changed_header_brings_the_sources_that_include_it(self):
        self.write("engine/error.hpp", "// changed\n")
        self.assertEqual(self.files("format"), ["engine/error.hpp"])
        # Through engine/secret.hpp as well; tests are not tidied.
        self.assertEqual(self.files("tidy"),
                         ["engine/error.cpp", "engine/secret.cpp", "web/server.cpp"])

    def test_committed_staged_and_new_files_count_and_deleted_ones_do_not(self):
        self.write("console/output.cpp", "// committed\n")
        self.git("commit", "-q", "-am", "change")
        self.write("web/new.cpp", "")
        self.git("rm", "-q", "engine/error.cpp")
        self.assertEqual(self.files("format"), ["console/output.cpp", "web/new.cpp"])
        self.assertEqual(self.files("tidy"), ["console/output.cpp", "web/new.cpp"])

    def test_nothing_changed_is_nothing_to_check(self):
        self.assertEqual(self.files("format"), [])
        self.assertEqual(self.files("tidy"), [])

    def test_ci_and_a_tree_without_main_check_everything(self):
        program_sources = ["console/output.cpp", "engine/error.cpp", "engine/secret.cpp",
                           "web/server.cpp"]
        self.assertEqual(self.files("format", ci=True), sorted(TREE))
        self.assertEqual(self.files("tidy", ci=True), program_sources)
        self.git("branch", "-q", "-m", "main", "old")
        self.assertEqual(self.files("tidy"), program_sources)


if __name__ == "__main__":
    unittest.main()
