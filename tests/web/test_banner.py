"""The connection banner, the browser launch and the bind failure, for every
way of starting the web server. Cases that bind the default port run inside a
private network namespace, so they never touch the machine's port 9990."""

import http.client
import ipaddress
import re
import socket
import subprocess
import time
import unittest

import webserver
from webserver import PRESS_LINE, Server, free_port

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
                    browser=True):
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
    out += "   🔗 Access URLs (with token):\n"
    for ip in local_ips:
        out += url(ip)
    out += url("127.0.0.1") + url("localhost")
    if warning:
        out += c("   ⚠️  SECURITY WARNING: External access enabled!\n", RED)
        out += "      • Use firewall rules to restrict access\n"
        out += "      • Consider using HTTPS in production\n\n"
    out += RULE + "\n"
    if not browser:
        out += "   ⚠️  Could not auto-open browser\n"
    return out + PRESS_LINE


def listed_local_ips(banner, port):
    """The address lines printed before the two loopback URLs."""
    hosts = re.findall(r"^      • http://([^/]+):%d/\?token=" % port, banner, re.M)
    return hosts[:-2]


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
                self.assertEqual(server.opened(),
                                 ["http://127.0.0.1:%d/?token=%s" % (port, token)])
                # The browser command has ended; it must not linger as a zombie.
                time.sleep(0.3)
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

    def test_listen_addresses(self):
        cases = [("127.0.0.1", False, True), ("localhost", True, True), ("localhost", True, False)]
        for host, external, colour in cases:
            with self.subTest(host=host, colour=colour):
                port = free_port()
                address = "%s:%d" % (host, port)
                self.check_start(["--web", "--listen", address], address, port, external,
                                 colour=colour)

    def test_ipv6_loopback(self):
        if not ipv6_loopback_available():
            self.skipTest("no IPv6 loopback on this machine")
        port = free_port()
        address = "[::1]:%d" % port
        with Server("--listen", address, tty=True) as server:
            banner = server.wait_banner()
            self.tokens.append(server.token)
            ips = listed_local_ips(banner, port)
            self.assertEqual(banner, expected_banner(address, port, server.token, ips, True,
                                                     False, False, True))
            # The browser goes to the address bound, not to 127.0.0.1.
            self.assertEqual(server.opened(),
                             ["http://[::1]:%d/?token=%s" % (port, server.token)])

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
                            s.sendall(b"GET /health HTTP/1.1\r\nHost: localhost\r\n"
                                      b"Connection: close\r\n\r\n")
                            self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200 "), address)

    def test_announced_token_works_at_once(self):
        """The banner is printed only once every address listens: a client
        that connects the moment it sees the token is served, every time."""
        for attempt in range(5):
            with self.subTest(attempt=attempt), Server("--listen", "127.0.0.1:0") as server:
                deadline = time.monotonic() + 20
                while not webserver.PORT_RE.search(server.stdout):
                    self.assertLess(time.monotonic(), deadline, server.stdout)
                    time.sleep(0.002)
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


if __name__ == "__main__":
    unittest.main()
