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
            conn = http.client.HTTPConnection("::1", port, timeout=10)
            conn.request("GET", "/health")
            self.assertEqual(conn.getresponse().status, 200)
            conn.close()

    def test_missing_browser_command_is_reported_and_serving_goes_on(self):
        port = free_port()
        address = "127.0.0.1:%d" % port
        self.check_start(["--listen", address], address, port, False, colour=False,
                         browser=False)

    def test_address_without_port_fails_after_the_banner(self):
        with Server("--listen", "0.0.0.0", tty=False) as server:
            self.assertEqual(server.wait_exit(), 1)
            out = server.stdout
            token = webserver.TOKEN_RE.search(out).group(1)
            self.tokens.append(token)
            ips = listed_local_ips(out, 9990)
            self.assertEqual(out, expected_banner("0.0.0.0", 9990, token, ips, True, False, False,
                                                  False))
            self.assertRegex(server.stderr, r"^❌ Server error: .*0\.0\.0\.0.*port.*\n$")
            self.assertEqual(server.stderr.count("\n"), 1)

    def test_port_in_use_fails_with_server_error(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            with Server("--listen", "127.0.0.1:%d" % port) as server:
                self.assertEqual(server.wait_exit(), 1)
                self.assertIn(PRESS_LINE, server.stdout)
                self.assertRegex(server.stderr, r"^❌ Server error: .*in use.*\n$")


if __name__ == "__main__":
    unittest.main()
