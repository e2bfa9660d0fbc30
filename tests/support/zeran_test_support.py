"""What the Python suites share: where the programs under test are, the
known answers, waiting for a condition with a deadline, what a process holds
(its memory, its resident size, its processor time), and the real binary in
a pseudo-terminal, driven through pexpect and, where the layout matters,
rendered by a terminal emulator (pyte).

The suites find this module on PYTHONPATH, which tests/CMakeLists.txt sets
for every suite it runs."""

import copy
import hashlib
import io
import json
import os
import re
import shutil
import socket
import tempfile
import termios
import time
import unicodedata

import pexpect
import pyte
from pyte import modes
from wcwidth import wcwidth

# The program under test, the tree's version and the known answers, as the
# build passes them in.
BINARY = os.environ.get("ZERAN_BINARY", "")
# Test builds: the display's second shortened and a self-test check failed on
# purpose, from the environment.
FAST_CLOCK_BINARY = os.environ.get("ZERAN_FAST_CLOCK_BIN", "")
VERSION = os.environ.get("ZERAN_VERSION", "")
VECTORS_DIR = os.environ.get("ZERAN_VECTORS_DIR", "")

SECRET = "correct horse battery staple"
# A secret the strength warning leaves alone, for tests about other things
# that read the whole screen; its phrases come from `bip39_phrase`.
STRONG_SECRET = "x7#Kp2!vQ9zL@m4R"
TREZOR_SECRET = "legal winner thank year wave sausage worth useful legal winner thank yellow"

# At a terminal, the strength warning waits for Enter, before the phrase is
# derived, after its last line, which ends with this. The standard secret
# draws it (a well-known phrase), and so does the other one without the
# passphrase it is used with; whether a passphrase makes up for a secret
# depends on the mode, so the helpers below read the answer off the screen.
WARNING_WAIT = "Ctrl+C: stop"
# What comes after the passphrase in place of the warning's wait: the
# progress line, the display (on the alternate screen, or without screen
# control), a failure, check's copy prompt.
AFTER_NO_WARNING = ("Deriving", "\x1b[?1049h", "YOUR MNEMONIC", "❌", "Enter the phrase as you wrote")

# The checks of the self-test, by the names a failing one is reported under.
SELF_TEST_CHECKS = ["SHA-256", "HKDF-SHA256", "PBKDF2-HMAC-SHA512", "Argon2id", "NFKD",
                    "word list", "zeran derivation", "bip39 derivation"]

# The memory of one zeran derivation's Argon2id.
ARGON2ID_KIB = 256 * 1024

_known_answers = None


def known_answers(fn):
    """The cases of the known-answer vectors for the function `fn`."""
    global _known_answers
    if _known_answers is None:
        with open(os.path.join(VECTORS_DIR, "known-answers.json"), encoding="utf-8") as f:
            _known_answers = json.load(f)["cases"]
    return [case for case in _known_answers if case["fn"] == fn]


def known_phrase(fn, secret, passphrase="", n=27, r=0, salt=None):
    """The phrase an independent implementation derived for these inputs."""
    for case in known_answers(fn):
        a = case["args"]
        if (a["secret"] == secret and a["passphrase"] == passphrase and a["n"] == n
                and a.get("r", 0) == r and a.get("derivation_salt") == salt):
            return case["expect"]
    raise KeyError((fn, secret, passphrase, n, r, salt))


def bip39_phrase(secret, passphrase="", n=12):
    """The bip39-mode phrase computed here, independently of the program:
    the BIP39 seed of the secret as a "mnemonic sentence" (its salt takes the
    passphrase after "mnemonic"), its first bytes as entropy, the standard
    checksum and word mapping."""
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "wordlist.txt"),
              encoding="utf-8") as f:
        words = f.read().split("\n")
    size = n * 4 // 3
    entropy = hashlib.pbkdf2_hmac("sha512", unicodedata.normalize("NFKD", secret).encode(),
                                  ("mnemonic" + unicodedata.normalize("NFKD", passphrase)).encode(),
                                  2048)[:size]
    bits = int.from_bytes(entropy, "big") << (n // 3)
    bits |= hashlib.sha256(entropy).digest()[0] >> (8 - n // 3)
    return " ".join(words[(bits >> (11 * (n - 1 - i))) & 2047] for i in range(n))


def wait_until(condition, what, timeout=30, poll=0.01):
    """Calls `condition` until it returns a true value and returns that
    value; fails, naming `what` (a text, or a function that gives one),
    once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("%s: not within %s s" % (what() if callable(what) else what,
                                                          timeout))
        time.sleep(poll)


def free_port():
    """A loopback port nobody listens on at the moment."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# -- What a process holds ----------------------------------------------------

def status_kib(pid, field):
    """A size from /proc/PID/status (VmRSS, VmHWM, ...) in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for process %d" % (field, pid))


def process_state(pid):
    """The state letter of /proc/PID/stat: "Z" once it ended unreaped."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def cpu_seconds(pid, user_only=False):
    """The processor time all threads of a process used, its ended ones
    included; readable until the process is reaped. With user_only, the
    kernel's share (faulting pages in, giving them back at exit) is left
    out."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields of the whole line.
    ticks = int(fields[11]) + (0 if user_only else int(fields[12]))
    return ticks / os.sysconf("SC_CLK_TCK")


def read_memory(pid):
    """Every readable mapping of a process, as a list of chunks."""
    chunks = []
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            path = fields[5] if len(fields) > 5 else ""
            if "r" not in fields[1] or path in ("[vvar]", "[vsyscall]"):
                continue
            try:
                mem.seek(start)
                chunks.append(mem.read(end - start))
            except (OSError, ValueError, OverflowError):
                continue
    return chunks


# -- Blocks freed with a secret in them --------------------------------------

# The free-time probe (support/free_probe.cpp) and its control, a program
# that frees an unwiped copy of its argument; unset where the build has no
# probe (a sanitizer build, a cross build).
FREE_PROBE = os.environ.get("ZERAN_FREE_PROBE", "")
FREE_PROBE_CONTROL = os.environ.get("ZERAN_FREE_PROBE_CONTROL", "")
# An _exit() that waits before the end (support/slow_exit.cpp), as a loaded
# machine does; unset where the build has none.
SLOW_EXIT = os.environ.get("ZERAN_SLOW_EXIT", "")


class FreeProbe:
    """The probe preloaded into the programs started with `env()`, looking
    for `markers` (label to text, or to bytes) in every heap block they
    free."""

    def __init__(self, markers):
        self.markers = markers
        self.dir = tempfile.mkdtemp(prefix="zeran-probe-")
        self.report = os.path.join(self.dir, "report")

    def env(self):
        return {
            "LD_PRELOAD": FREE_PROBE,
            "ZERAN_PROBE_REPORT": self.report,
            "ZERAN_PROBE_MARKERS": ",".join(
                "%s=%s" % (label, (value.encode() if isinstance(value, str) else value).hex())
                for label, value in self.markers.items()),
        }

    def findings(self, pid):
        """What the probe reported of the process `pid`: one text per block
        freed with a marker in it, with the stack that freed it. Fails if the
        probe never watched that process."""
        with open(self.report, encoding="utf-8", errors="replace") as f:
            report = f.read()
        watching = "probe: watching %d markers in %d\n" % (len(self.markers), pid)
        assert watching in report, "the probe did not watch process %d:\n%s" % (pid, report)
        found, ours = [], False
        for line in report.splitlines():
            if re.match(r"\d+ freed: ", line):
                ours = line.startswith("%d freed: " % pid)
                if ours:
                    found.append(line)
            elif not line or line.startswith("probe: "):
                ours = False
            elif ours:
                found[-1] += "\n" + line  # the stack that freed it
        return found

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def secret_markers(mode):
    """What no freed block may hold after a derivation of a known answer in
    `mode` ("zeran": 27 words, "bip39": 12), by label: the master secret,
    the passphrase and the phrase, and for zeran the derived salt, key and
    entropy the vectors give."""
    if mode == "bip39":
        case = next(c for c in known_answers("derive_bip39")
                    if c["args"]["passphrase"] and c["args"]["n"] == 12)
        return {"secret": case["args"]["secret"], "passphrase": case["args"]["passphrase"],
                "phrase": case["expect"]}
    case = next(c for c in known_answers("derive_zeran")
                if c["args"]["passphrase"] and c["args"]["n"] == 27)
    detail = case["detail"]
    return {"secret": case["args"]["secret"], "passphrase": case["args"]["passphrase"],
            "phrase": case["expect"], "salt": bytes.fromhex(detail["salt_hex"]),
            "key": bytes.fromhex(detail["key_hex"]),
            "entropy": bytes.fromhex(detail["entropy_hex"])}


# -- The binary in a pseudo-terminal -----------------------------------------

def terminal_env(term, extra=None):
    """This environment with TERM set to `term` (taken out for None)."""
    env = dict(os.environ)
    env.pop("TERM", None)
    if term is not None:
        env["TERM"] = term
    env.update(extra or {})
    return env


def spawn(args, term="xterm-256color", binary=None, extra_env=None):
    """The program in a pseudo-terminal of 60 rows by 200 columns; its output
    is kept, as text, for `finish`."""
    child = pexpect.spawn(binary or BINARY, args, env=terminal_env(term, extra_env),
                          encoding="utf-8", codec_errors="replace", dimensions=(60, 200),
                          timeout=120)
    child.logfile_read = io.StringIO()
    return child


def finish(child):
    """Waits for the end; returns the output, the exit status and the local
    flags of the terminal as the process left it."""
    child.expect(pexpect.EOF)
    lflag = termios.tcgetattr(child.child_fd)[3]
    child.close()
    return child.logfile_read.getvalue(), child.exitstatus, lflag


def echo_is_off(child):
    return not termios.tcgetattr(child.child_fd)[3] & termios.ECHO


def wait_for_echo_off(child):
    """Turning echo off discards what was typed before it: wait for it."""
    wait_until(lambda: echo_is_off(child), "echo turned off", timeout=5, poll=0.005)


def asks_twice(args):
    """generate at a terminal asks for the secret a second time."""
    return "generate" in [a.decode() if isinstance(a, bytes) else a for a in args]


def peek_for(child, texts, timeout=30):
    """Waits until one of `texts` has been written and returns its index,
    leaving it and what came before it unread for the expectations that
    follow (EOF: the program ended before any)."""
    index = child.expect_exact([*texts, pexpect.EOF], timeout=timeout)
    child.buffer = child.before + (child.after if index < len(texts) else "") + child.buffer
    return index


def acknowledge_warning(child, timeout=30):
    """Presses Enter at the strength warning, as a person who has read it
    would, when the program shows one; True if it did."""
    if peek_for(child, (WARNING_WAIT, *AFTER_NO_WARNING), timeout) != 0:
        return False
    child.sendline("")
    return True


def answer_secret(child, secret, passphrase="", acknowledge=True):
    """Types the secret (twice where generate asks for it again) and then the
    passphrase, each once echo is off; a passphrase of None is one the
    program does not ask for. Then, unless told not to (a test of the
    warning itself), presses Enter at the strength warning where the program
    shows one; what was written stays unread."""
    wait_for_echo_off(child)
    child.sendline(secret)
    if asks_twice(child.args):
        child.expect_exact("Master Secret again: ")
        wait_for_echo_off(child)
        child.sendline(secret)
    if passphrase is not None:
        child.expect_exact("Passphrase: ")
        wait_for_echo_off(child)
        child.sendline(passphrase)
    if acknowledge:
        acknowledge_warning(child)


def step_through(child, batches, upto=None):
    """Presses Enter on batches 1 to `upto` (all by default) of `batches`."""
    for b in range(1, (upto or batches) + 1):
        child.expect_exact(f"Batch {b}/{batches}")
        child.expect_exact("> ")
        child.sendline("")


def run_at_terminal(args, secret=SECRET, passphrase="", batches=0, length=None,
                    acknowledge=True, **spawn_options):
    """Starts the program, answers the length prompt (with `length`, when
    given), the secret and passphrase prompts and the strength warning (as
    `answer_secret` does), presses Enter through
    `batches` batches of the display (none: what follows runs on its own)
    and waits for the end: what `finish` returns."""
    child = spawn(args, **spawn_options)
    if length is not None:
        child.expect_exact("Mnemonic length")
        child.sendline(length)
    answer_secret(child, secret, passphrase, acknowledge)
    step_through(child, batches)
    return finish(child)


class Screen(pyte.Screen):
    """A screen that counts the lines the terminal wrapped: a printing
    character arriving with the cursor past the last column. pyte 0.8 stops
    drawing at U+FE0F (the emoji variation selector), so it is left out; the
    sign before it is then one column, which the program counts as two.

    It also plays the two parts of a real terminal that pyte leaves out: the
    alternate screen ("\033[?1049h" and "l"; what is drawn there is gone
    when it is left) and the scrollback, the main screen's lines scrolled
    off its top (`scrollback`)."""

    ALTERNATE = 1049

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.wraps = 0
        self.scrollback = []
        self.main = None  # the main screen while the alternate one shows

    def index(self):
        top, bottom = self.margins or (0, self.lines - 1)
        if self.cursor.y == bottom and top == 0 and self.main is None:
            line = self.buffer[top]
            self.scrollback.append("".join(line[x].data for x in range(self.columns)).rstrip())
        super().index()

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and self.ALTERNATE in modes and self.main is None:
            self.main = ({y: dict(line) for y, line in self.buffer.items()},
                         copy.copy(self.cursor))
            self.buffer.clear()
            self.dirty.update(range(self.lines))
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and self.ALTERNATE in modes and self.main is not None:
            lines, cursor = self.main
            self.main = None
            self.buffer.clear()
            for y, line in lines.items():
                self.buffer[y].update(line)
            self.cursor = cursor
            self.dirty.update(range(self.lines))
        super().reset_mode(*modes, **kwargs)

    def everything(self):
        """The scrollback and the screen below it, as one text."""
        return "\n".join(self.scrollback + self.rows())

    def draw(self, data):
        for char in data.replace("\ufe0f", ""):
            if (self.cursor.x == self.columns and wcwidth(char) > 0
                    and modes.DECAWM in self.mode):
                self.wraps += 1
            super().draw(char)

    def rows(self):
        return [line.rstrip() for line in self.display]


CELL = re.compile(r"(\d+)\. (\S+)")


class Terminal:
    """The program in a pseudo-terminal of the given size, rendered."""

    def __init__(self, args, columns, lines=50, term="xterm-256color", binary=None, env=None):
        self.child = pexpect.spawn(binary or BINARY, args, env=terminal_env(term, env),
                                   dimensions=(lines, columns))
        self.screen = Screen(columns, lines)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()

    def pump(self):
        """Feeds what the program wrote in the next moments (until it pauses,
        a tenth of a second at most); False once it has ended."""
        until = time.monotonic() + 0.1
        while time.monotonic() < until:
            try:
                data = self.child.read_nonblocking(65536, timeout=0.05)
            except pexpect.TIMEOUT:
                return True
            except pexpect.EOF:
                return False
            self.raw += data
            self.stream.feed(data)
        return True

    def text(self):
        return "\n".join(self.screen.rows())

    def wait_for(self, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            alive = self.pump()
            if condition():
                return
            if not alive or time.monotonic() > deadline:
                raise AssertionError(f"never saw {what}; the screen:\n{self.text()}")

    def wait_for_text(self, text, timeout=30):
        self.wait_for(lambda: text in self.text(), repr(text), timeout)

    def wait_for_echo_off(self):
        self.wait_for(lambda: echo_is_off(self.child), "echo turned off")

    def wait_for_prompt(self, batch, batches, timeout=30):
        """Waits until batch `batch` of `batches` is on the screen with its
        countdown: the display takes keys from then on (it drops those that
        come sooner)."""
        self.wait_for(lambda: f"Batch {batch}/{batches}" in self.text()
                      and "Auto-exit in" in self.text(), f"batch {batch}", timeout)

    def said(self):
        """The screen's text with its line breaks and runs of spaces as
        single spaces: what it says, however a narrow screen broke it."""
        return " ".join(self.text().split())

    def answer_secret(self, secret=SECRET, passphrase="", acknowledge=True):
        """Types the secret (twice at generate), the passphrase (unless
        None: one the program does not ask for) and presses Enter at the
        strength warning, as `answer_secret` does."""
        self.wait_for_echo_off()
        mark = len(self.raw)
        self.child.sendline(secret)
        if asks_twice(self.child.args):
            self.wait_for_text("Master Secret again:")
            self.wait_for_echo_off()
            self.child.sendline(secret)
        if passphrase is not None:
            self.wait_for_text("Passphrase:")
            self.wait_for_echo_off()
            self.child.sendline(passphrase)
        if acknowledge:
            self.acknowledge_warning(mark)

    def acknowledge_warning(self, since=0, timeout=30):
        """Presses Enter at the strength warning, when the program shows one
        in what it wrote after byte `since`; True if it did."""
        def written():
            return bytes(self.raw[since:]).decode("utf-8", "replace")

        self.wait_for(lambda: any(t in written() for t in (WARNING_WAIT, *AFTER_NO_WARNING)),
                      "the strength warning or what follows in its place", timeout)
        found = min((written().find(t), t) for t in (WARNING_WAIT, *AFTER_NO_WARNING)
                    if t in written())[1]
        if found != WARNING_WAIT:
            return False
        self.child.sendline("")
        return True

    def resize(self, columns, lines=50):
        self.pump()
        self.screen.resize(lines, columns)
        self.child.setwinsize(lines, columns)  # the kernel sends SIGWINCH

    def close(self):
        self.child.close(force=True)
        return self.child.exitstatus

    def grid(self):
        """The grid as rendered: for each row holding cells, its cells as
        (number, text) pairs."""
        rows = []
        for row in self.screen.rows():
            cells = [(int(n), text) for n, text in CELL.findall(row)]
            if cells and re.fullmatch(r"(\s*\d+\. \S+)+", row):
                rows.append(cells)
        return rows


def end_of(terminal, timeout=60):
    """Waits until the program in `terminal` has ended, feeding all it wrote."""
    deadline = time.monotonic() + timeout
    while terminal.pump():
        if time.monotonic() > deadline:
            raise AssertionError("the program did not end:\n" + terminal.text())
