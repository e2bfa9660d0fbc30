"""The manual page and the bash completion against the real binary's usage
text: a renamed or added option must show up in all three."""

import os
import re
import subprocess
import sys
import unittest

ZERAN = os.environ["ZERAN_BINARY"]
MANPAGE = os.environ["ZERAN_MANPAGE"]
COMPLETION = os.environ["ZERAN_COMPLETION"]

OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")
# Options of the parser that the usage text does not list as options:
# --help/-h it lists as the command "help", --version not at all (the text is
# fixed); the manual and the completion name them as options.
HELP_OPTIONS = {"--help", "-h", "--version"}


def usage_text():
    run = subprocess.run([ZERAN, "help"], capture_output=True, text=True, timeout=30)
    assert run.returncode == 0, run
    return run.stdout


def sections(text, heading):
    """Lines of each section, keyed by heading; `heading` tells heading lines."""
    result, current = {}, None
    for line in text.splitlines():
        name = heading(line)
        if name is not None:
            current = result.setdefault(name, [])
        elif current is not None:
            current.append(line)
    return result


def usage_names():
    text = usage_text()
    parts = sections(text, lambda l: l[:-1] if re.fullmatch(r"[A-Z][\w ]*:", l) else None)
    options = set()
    for line in parts["Usage"] + parts["Options"]:
        options |= set(OPTION.findall(line))
    commands = {line.split()[0] for line in parts["Commands"] if line.strip()}
    version = re.search(r"\[v([\d.]+)\]", text).group(1)
    return options, commands, version


def rendered_manpage():
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    run = subprocess.run(["man", "--warnings", "-l", MANPAGE], capture_output=True,
                         text=True, env=env, timeout=30)
    return run


def manpage_names():
    text = rendered_manpage().stdout
    parts = sections(text, lambda l: l if re.fullmatch(r"[A-Z][A-Z ]+", l) else None)
    # Tags of the tagged paragraphs stand at the first indent (7 spaces).
    tags = lambda name: [l[7:] for l in parts[name] if re.match(r" {7}\S", l)]
    options = set()
    for tag in tags("OPTIONS"):
        if tag.startswith("-"):
            options |= set(OPTION.findall(tag.split("  ")[0]))
    commands = {tag.split()[0] for tag in tags("COMMANDS")}
    version = re.search(r"^zeran (\S+)", text.splitlines()[-1]).group(1)
    return options, commands, version


def complete(*words):
    """COMPREPLY of the completion for a command line ending in words[-1]."""
    line = " ".join(words)
    script = (
        f"source {COMPLETION!r}\n"
        f"COMP_WORDS=({' '.join(repr(w) for w in ('zeran',) + words)})\n"
        f"COMP_CWORD={len(words)}\n"
        f"COMP_LINE={('zeran ' + line)!r}; COMP_POINT=${{#COMP_LINE}}\n"
        "_zeran\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n"
    )
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", script],
                         capture_output=True, text=True, timeout=30)
    assert run.returncode == 0 and not run.stderr, run
    return [w for w in run.stdout.splitlines() if w]


class ManualPageTest(unittest.TestCase):
    def test_renders_without_warnings(self):
        run = rendered_manpage()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        for heading in ("NAME", "SYNOPSIS", "COMMANDS", "OPTIONS", "WEB MODE",
                        "EXIT STATUS", "FILES", "EXAMPLES"):
            self.assertRegex(run.stdout, rf"(?m)^{heading}$")

    def test_names_agree_with_usage_text(self):
        usage_options, usage_commands, usage_version = usage_names()
        man_options, man_commands, man_version = manpage_names()
        self.assertEqual(man_options, usage_options | HELP_OPTIONS)
        self.assertEqual(man_commands, usage_commands)
        self.assertEqual(man_version, usage_version)


class CompletionTest(unittest.TestCase):
    def test_names_agree_with_usage_text(self):
        usage_options, usage_commands, _ = usage_names()
        self.assertEqual(set(complete("-")), usage_options | HELP_OPTIONS)
        self.assertEqual(set(complete("")), usage_commands)

    def test_cases(self):
        zeran_counts = "9 18 27 36 45 54 63 72 81 90 99".split()
        cases = [
            (("ge",), ["generate"]),
            (("v",), ["verify", "validate"]),
            (("--we",), ["--web", "--web-mode"]),
            (("--mode", ""), ["zeran", "bip39"]),
            (("-m", "b"), ["bip39"]),
            # bash splits "--mode=b" at "=" into three words
            (("--mode", "=", "b"), ["bip39"]),
            (("--mode", "="), ["zeran", "bip39"]),
            (("--web-mode", ""), ["internal", "external"]),
            (("--web", ""), ["internal", "external"]),
            (("--web", "e"), ["external"]),
            (("--words", ""), zeran_counts),
            (("--mode", "bip39", "-w", ""), ["12", "24"]),
            (("-m=bip39", "--words", ""), ["12", "24"]),
            # a switch takes no value: the next word is the command
            (("--debug", "g"), ["generate"]),
            (("--trust-proxy", "--li"), ["--listen"]),
            # free text: nothing to offer
            (("--passphrase", ""), []),
            (("--custom-salt", ""), []),
            # options end at the command, and "--" leaves the command to come
            (("generate", ""), []),
            (("generate", "--m"), []),
            (("--mode", "bip39", "derive", ""), []),
            (("--", ""), ["generate", "derive", "check", "verify", "validate", "help"]),
            (("ch",), ["check"]),
            (("--", "verify", ""), []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(sorted(complete(*words)), sorted(expected))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
