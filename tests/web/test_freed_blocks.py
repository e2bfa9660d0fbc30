"""No heap block leaves the web server with a secret in it: the probe
(support/free_probe.cpp) looks into every block the real server frees while
it answers generate requests in both modes, for the master secret, the
passphrase, the phrase and, in the zeran mode, the derived salt, key and
entropy."""
import os
import unittest

import webserver
from webserver import success_reply
from zeran_test_support import FREE_PROBE, FreeProbe, secret_markers, wait_until

# (the request's mode, its word count, the markers)
DERIVATIONS = [(0, 27, secret_markers("zeran")), (1, 12, secret_markers("bip39"))]


def open_sockets(pid):
    count = 0
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            count += os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:")
        except OSError:
            pass
    return count


@unittest.skipUnless(FREE_PROBE, "this build has no free-time probe")
class FreedBlockTest(unittest.TestCase):

    def test_no_secret_in_a_freed_block_after_the_reply(self):
        for mode, words, markers in DERIVATIONS:
            with self.subTest(mode=mode), FreeProbe(markers) as probe:
                with webserver.start(extra_env=probe.env()) as server:
                    listening = open_sockets(server.proc.pid)
                    status, _, body = server.generate(
                        {"secret": markers["secret"], "passphrase": markers["passphrase"],
                         "mode": mode, "wordCount": words})
                    self.assertEqual((status, body), (200, success_reply(markers["phrase"])))
                    # The connection's buffers are given back once the server
                    # has seen it close.
                    wait_until(lambda: open_sockets(server.proc.pid) <= listening,
                               "the connection closed on the server's side")
                    found = probe.findings(server.proc.pid)
                self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main()
