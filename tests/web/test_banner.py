"""The connection banner, the browser launch and the bind failure, for every
way of starting the web server. Cases that bind the default port run inside a
private network namespace, so they never touch the machine's port 9990."""

import http.client
import ipaddress
import json
import os
import re
import socket
import subprocess
import unittest

import webserver
from wcwidth import wcswidth
from webserver import PRESS_LINE, Server
from zeran_test_support import Terminal, free_port, wait_until

YELLOW = "\033[38;5;226m"
GREEN = "\033[38;5;46m"
CYAN = "\033[38;5;51m"
RED = "\033[38;5;196m"
RESET = "\033[0m"
RULE = "─" * 60 + "\n"


def private_network_available():
    try:
        return subprocess.run(["unshare", "-rn", "true"], capture_output=True,
                              timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def ipv6_loopback_available():
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def expected_banner(bind, port, token, local_ips, warning, trust, forced, colour,
                    browser=True, loopback=True):
    def c(text, code):
        return code + text + RESET if colour else text

    def url(host):
        return "      • http://%s:%d/?token=%s\n" % (host, port, token)

    out = ""
    if trust:
        out += c("   🔓 Running in trust proxy mode - X-Forwarded-For trusted\n", YELLOW)
    if forced:
        out += c("   🔒 Forced localhost only (secure behind reverse proxy)\n", GREEN)
    out += "\n" + c("🌐 WEB GUI STARTED\n", CYAN) + RULE
    out += "   📍 Listening on: %s\n" % bind
    out += ("   🌍 A browser is opened with a one-time link, valid for 60 s; "
            "each URL below opens the page again.\n")
    out += "   🔗 Access URLs (with token):\n"
    for ip in local_ips:
        out += url(ip)
    if loopback:
        out += url("127.0.0.1") + url("localhost")
    if warning:
        out += c("   ⚠️  SECURITY WARNING: External access enabled!\n", RED)
        out += "      • Use firewall rules to restrict access\n"
        out += "      • Consider using HTTPS in production\n\n"
    out += RULE + "\n"
    if not browser:
        out += "   ⚠️  Could not auto-open browser\n"
    return out + PRESS_LINE


def fetch_page(address, port, host, token):
    """GET /?token= from `address`, naming `host` as the URL does."""
    conn = http.client.HTTPConnection(address, port, timeout=10)
    try:
        conn.request("GET", "/?token=" + token, headers={"Host": "%s:%d" % (host, port)})
        resp = conn.getresponse()
        return resp.status, resp.read()
    finally:
        conn.close()


def printed_hosts(banner, port):
    return re.findall(r"^      • http://([^/]+):%d/\?token=" % port, banner, re.M)


def listed_local_ips(banner, port):
    """The address lines printed before the two loopback URLs."""
    return printed_hosts(banner, port)[:-2]


LINK_USED_AGAIN = (
    "❌ The browser link was opened again, or after it expired: another program may have opened "
    "it first. The URL printed above opens a page of its own; zeran keeps serving.\n")


class BannerTest(unittest.TestCase):
    tokens = []

    @classmethod
    def tearDownClass(cls):
        # Every start makes its own token.
        assert len(cls.tokens) == len(set(cls.tokens)), cls.tokens

    def check_start(self, args, bind, port, external, trust=False, forced=False,
                    colour=True, netns=False, browser=True):
        wrapper = ("/usr/bin/unshare", "-rn") if netns else ()
        with Server(*args, tty=colour, wrapper=wrapper, browser=browser) as server:
            banner = server.wait_banner()
            self.assertEqual(server.stderr, "")
            token = server.token
            self.tokens.append(token)
            ips = listed_local_ips(banner, port) if external else []
            if external:
                self.assertTrue(ips, "no local address listed")
                if ips != ["127.0.0.1"]:
                    for ip in ips:
                        addr = ipaddress.ip_address(ip)
                        self.assertEqual(addr.version, 4, ip)
                        self.assertFalse(addr.is_loopback, ip)
            self.assertEqual(
                banner,
                expected_banner(bind, port, token, ips, warning=external and not trust,
                                trust=trust, forced=forced, colour=colour, browser=browser))
            if colour is False:
                self.assertNotIn("\033", banner)
            if browser:
                # A one-time link: the token is never on a command line.
                self.assertEqual(server.opened(),
                                 ["http://127.0.0.1:%d/?ticket=%s" % (port, server.ticket())])
                self.assertNotIn(token, server.opened()[0])
                # The browser command ends; it must not linger as a zombie.
                opener = server.opener_pid()
                wait_until(lambda: not os.path.exists("/proc/%d" % opener),
                           lambda: "the browser command reaped (zombies: %s)"
                           % server.zombie_children(), timeout=10)
                self.assertEqual(server.zombie_children(), [])
            self.assertIsNone(server.proc.poll(), server.stderr)

    def test_defaults_on_the_default_port(self):
        if not private_network_available():
            self.skipTest("no private network namespace (unshare -rn) on this machine")
        cases = [
            ("web only", ["--web"], "127.0.0.1:9990", False, False, False),
            ("external", ["--web", "external"], "0.0.0.0:9990", True, False, False),
            ("trust proxy", ["--web", "--trust-proxy"], "127.0.0.1:9990", False, True, True),
            # Options end at the first plain argument ("external"), so the
            # flag goes first.
            ("external behind a proxy", ["--trust-proxy", "--web", "external"], "0.0.0.0:9990",
             True, True, False),
        ]
        for name, args, bind, external, trust, forced in cases:
            with self.subTest(name):
                self.check_start(args, bind, 9990, external, trust=trust, forced=forced,
                                 netns=True)

    def test_banner_fits_a_phone_screen(self):
        """On a 40-column screen every line of the banner fits, the one-time
        link's lifetime is said whole, and each URL stands on its own line."""
        port = free_port()
        # No browser command on PATH: the banner is the same, and nothing opens.
        bindir = os.path.join(os.path.dirname(webserver.ZERAN), "no-such-dir")
        term = Terminal(["--listen", "127.0.0.1:%d" % port], columns=40,
                        env={"PATH": bindir})
        try:
            term.wait_for_text("Press Ctrl+C")
            rows = term.screen.rows()
            raw = term.raw.decode("utf-8", "replace").replace("\r\n", "\n")
        finally:
            term.close()
        for line in raw.split("\n"):
            plain = re.sub(r"\033\[[0-9;]*m", "", line)
            if "?token=" not in plain:  # a URL is never broken: the terminal wraps it
                self.assertLessEqual(wcswidth(plain), 40, plain)
        said = " ".join(row.strip() for row in rows)
        self.assertIn("🌍 A browser is opened with a one-time link, valid for 60 s; each URL "
                      "below opens the page again.", said)
        self.assertEqual(len(re.findall(r"^http://\S+/\?token=[0-9a-f]{64}$", raw, re.M)), 2, raw)

    def test_listen_addresses(self):
        cases = [("127.0.0.1", False, True), ("localhost", False, True), ("localhost", False, False)]
        for host, external, colour in cases:
            with self.subTest(host=host, colour=colour):
                port = free_port()
                address = "%s:%d" % (host, port)
                self.check_start(["--web", "--listen", address], address, port, external,
                                 colour=colour)

    def test_every_printed_url_reaches_this_server(self):
        """Whatever --listen names, the banner prints only URLs this server
        answers (with this run's token), binds 127.0.0.1 and [::1] alike
        when it prints their URLs, and warns only when another machine may
        connect. The browser is sent to one of the printed hosts."""
        ipv6 = ipv6_loopback_available()
        cases = [
            # listen host, printed hosts besides the loopback pair (None: the
            # machine's addresses), loopback pair printed, external
            ("127.0.0.1", [], True, False),
            ("localhost", [], True, False),
            ("127.0.0.2", ["127.0.0.2"], False, False),
            ("0.0.0.0", None, True, True),
        ]
        if ipv6:
            cases += [("[::1]", [], True, False), ("[::]", None, True, True)]
        for listen, hosts, loopback, external in cases:
            with self.subTest(listen), Server("--listen", listen + ":0") as server:
                banner = server.wait_banner()
                self.tokens.append(server.token)
                port = server.port
                printed = printed_hosts(banner, port)
                if hosts is None:
                    hosts = printed[:-2]
                    self.assertTrue(hosts)
                self.assertEqual(banner, expected_banner(
                    listen + ":0", port, server.token, hosts, warning=external, trust=False,
                    forced=False, colour=False, loopback=loopback))
                for host in printed:
                    families = [(socket.AF_INET, "127.0.0.1")] + (
                        [(socket.AF_INET6, "::1")] if ipv6 else [])
                    if host != "localhost":
                        families = [(None, host.strip("[]"))]
                    for family, address in families:
                        status, page = fetch_page(address, port, host, server.token)
                        self.assertEqual(status, 200, (host, address))
                        self.assertIn(server.token.encode(), page)
                opened = server.opened()
                self.assertRegex(opened[0], r"^http://(%s):%d/\?ticket=[0-9a-f]{64}$"
                                 % ("|".join(re.escape(h) for h in printed), port))

    def test_both_loopback_families_reach_the_server(self):
        """"localhost" may resolve to either family: whichever loopback
        address the server is given, the other one with the same port leads
        to it too, never to another program."""
        if not ipv6_loopback_available():
            self.skipTest("no IPv6 loopback on this machine")
        for host in ("127.0.0.1", "[::1]", "localhost"):
            with self.subTest(host):
                port = free_port()
                with Server("--listen", "%s:%d" % (host, port)) as server:
                    server.wait_banner()
                    self.tokens.append(server.token)
                    for family, address in ((socket.AF_INET, "127.0.0.1"),
                                            (socket.AF_INET6, "::1")):
                        with socket.create_connection((address, port), timeout=10) as s:
                            s.sendall(b"GET /health HTTP/1.1\r\nHost: localhost:%d\r\n"
                                      b"Connection: close\r\n\r\n" % port)
                            self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200 "), address)

    def test_announced_token_works_at_once(self):
        """The banner is printed only once every address listens: a client
        that connects the moment it sees the token is served, every time."""
        for attempt in range(5):
            with self.subTest(attempt=attempt), Server("--listen", "127.0.0.1:0") as server:
                wait_until(lambda: webserver.PORT_RE.search(server.stdout),
                           lambda: "the port announced: %r" % server.stdout, timeout=20,
                           poll=0.002)
                out = server.stdout
                port = int(webserver.PORT_RE.search(out).group(1))
                token = webserver.TOKEN_RE.search(out).group(1)
                self.tokens.append(token)
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                conn.request("GET", "/?token=" + token)
                self.assertEqual(conn.getresponse().status, 200)
                conn.close()

    def test_missing_browser_command_is_reported_and_serving_goes_on(self):
        port = free_port()
        address = "127.0.0.1:%d" % port
        self.check_start(["--listen", address], address, port, False, colour=False,
                         browser=False)

    def assertNothingAnnounced(self, server, error):
        """Failed before serving: the error alone, no token, no browser."""
        self.assertEqual(server.wait_exit(), 1)
        self.assertEqual(server.stdout, "")
        self.assertRegex(server.stderr, "^❌ Server error: " + error + "\n$")
        self.assertIsNone(server.opened(timeout=0.5))

    def test_address_without_port_fails_before_the_banner(self):
        with Server("--listen", "0.0.0.0") as server:
            self.assertNothingAnnounced(server, r"listen tcp 0\.0\.0\.0: .*port.*")

    def test_port_held_by_another_program(self):
        cases = [("127.0.0.1", socket.AF_INET, "127.0.0.1")]
        if ipv6_loopback_available():
            cases.append(("[::1]", socket.AF_INET6, "::1"))
        for held, family, address in cases:
            with self.subTest(held=held), socket.socket(family) as taken:
                taken.bind((address, 0))
                taken.listen()
                port = taken.getsockname()[1]
                # Held on the address given, or on its companion.
                for listen in [c[0] for c in cases]:
                    with Server("--listen", "%s:%d" % (listen, port)) as server:
                        self.assertNothingAnnounced(
                            server, re.escape("listen tcp %s:%d: bind: address already in use"
                                              % (held, port)))


class BrowserLinkTest(unittest.TestCase):
    """The browser is started with a one-time link and inherits nothing but
    standard input, output and error."""

    def test_browser_inherits_no_descriptor(self):
        # Descriptors the server holds when it starts the browser: listeners
        # on both loopback families, the I/O machinery, the signal thread's.
        with Server("--listen", "127.0.0.1:0", hold_opener=True) as server:
            server.wait_ready()
            self.assertIsNotNone(server.opened())
            pid = server.opener_pid()

            def settled():
                with open("/proc/%d/comm" % pid) as f:
                    return f.read().strip() == "sleep"

            wait_until(settled, "the opener settled", timeout=10, poll=0.02)
            fds = sorted(os.listdir("/proc/%d/fd" % pid), key=int)
            self.assertEqual(fds, ["0", "1", "2"],
                             [os.readlink("/proc/%d/fd/%s" % (pid, fd)) for fd in fds])

    def get_link(self, server, ticket):
        return server.request("GET", "/?ticket=" + ticket, headers={"Accept": "text/html"})

    def test_the_link_opens_the_page_once_and_a_second_use_never_stops_the_server(self):
        with webserver.start() as server:
            ticket = server.ticket()
            status, headers, page = self.get_link(server, ticket)
            self.assertEqual(status, 200)
            self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
            self.assertIn(server.token.encode(), page)
            # Whoever comes second (the user's browser, if another program
            # won the race) is told, and so is the terminal, once however
            # often it comes back; the server goes on serving.
            for _ in range(3):
                status, headers, page = self.get_link(server, ticket)
                self.assertEqual(status, 410)
                self.assertIn(b"This link was already used", page)
                self.assertIn(b"opens a page of its own", page)
                self.assertNotIn(server.token.encode(), page)
            self.assertEqual(server.request("GET", "/health")[2], webserver.HEALTH)
            page_after = server.page()
            outer, _, envelope, _ = server.sealed_generate(
                page_after, {"secret": "correct horse battery staple", "mode": 1,
                             "wordCount": 12})
            self.assertTrue(json.loads(envelope["body"])["success"])
            self.assertIsNone(server.proc.poll())
            self.assertEqual(server.stdout.count(LINK_USED_AGAIN), 1, server.stdout[-400:])
            self.assertTrue(server.stdout.endswith(LINK_USED_AGAIN), server.stdout[-400:])
            self.assertEqual(server.stderr, "")

    def test_a_late_or_wrong_ticket_opens_nothing(self):
        cases = [("expired", "0", None), ("wrong", "60000", "0" * 64),
                 ("posted", "60000", "post")]
        for name, lifetime, presented in cases:
            with self.subTest(name), webserver.start(
                    binary=webserver.ZERAN_LIMITS,
                    extra_env={"ZERAN_TEST_WEB_TICKET_MS": lifetime}) as server:
                ticket = server.ticket()
                if presented == "post":
                    status, _, page = server.request("POST", "/?ticket=" + ticket)
                    self.assertEqual((status, page), (401, webserver.UNAUTHORIZED))
                else:
                    status, _, page = self.get_link(server, presented or ticket)
                    self.assertEqual(status, 410)
                    self.assertIn(b"This link has expired", page)
                    self.assertNotIn(server.token.encode(), page)
                # The server goes on; a wrong or late ticket used nothing up.
                self.assertEqual(server.request("GET", "/health")[2], webserver.HEALTH)
                if name == "wrong":
                    self.assertEqual(self.get_link(server, ticket)[0], 200)
                self.assertIsNone(server.proc.poll())
                # The right link too late may have been opened by another
                # program; a wrong one is nobody's link.
                if name == "expired":
                    self.assertTrue(server.stdout.endswith(LINK_USED_AGAIN), server.stdout[-400:])
                else:
                    self.assertNotIn("❌", server.stdout)


if __name__ == "__main__":
    unittest.main()
