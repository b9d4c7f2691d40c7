"""Tests of the download-URL service of tools/mirror.py against the real server."""

import http.client
import json
import os
import shutil
import tempfile
import time
import unittest
import urllib.request

from test_mirror import start_mirror, stop_mirror


class UrlServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="url-service-test-")
        os.makedirs(os.path.join(cls.root, "rel", "sub dir"))
        with open(os.path.join(cls.root, "rel", "sub dir", "a b.txt.zip"), "wb") as f:
            f.write(b"first\n")
        with open(os.path.join(cls.root, "rel", "c.txt"), "wb") as f:
            f.write(b"second\n")
        cls.proc, cls.port = start_mirror(cls.root)

    @classmethod
    def tearDownClass(cls):
        stop_mirror(cls.proc)
        shutil.rmtree(cls.root)

    def setUp(self):
        self.control({"clear_rules": True, "reset_stats": True})

    def control(self, order):
        req = urllib.request.Request("http://127.0.0.1:%d/__control" % self.port,
                                     data=json.dumps(order).encode(), method="POST")
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.load(r)

    def ask(self, body, method="POST"):
        """(status, decoded JSON or raw text) of one exchange."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            conn.request(method, "/url-service", body=data if method == "POST" else None,
                         headers={"Content-Type": "application/json"})
            r = conn.getresponse()
            raw = r.read()
            try:
                return r.status, json.loads(raw)
            except ValueError:
                return r.status, raw.decode()
        finally:
            conn.close()

    def fetch(self, url):
        with urllib.request.urlopen(url, timeout=30) as r:
            return r.read()

    def test_batch_gets_one_address_per_path_in_order_that_serves_the_file(self):
        paths = ["rel/c.txt", "rel/sub dir/a b.txt.zip", "/rel/c.txt"]
        status, answer = self.ask({"files": paths})
        self.assertEqual(200, status)
        urls = answer["urls"]
        self.assertEqual(3, len(urls))
        for url in urls:
            self.assertTrue(url.startswith("http://127.0.0.1:%d/" % self.port), url)
            self.assertNotIn(" ", url)
        self.assertEqual(b"second\n", self.fetch(urls[0]))
        self.assertEqual(b"first\n", self.fetch(urls[1]))
        self.assertEqual(b"second\n", self.fetch(urls[2]))

    def test_url_base_names_another_server_holding_the_files(self):
        # the second mirror answers the service; its addresses name the first
        proc, port = start_mirror(self.root, "--url-base", "http://127.0.0.1:%d" % self.port)
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            conn.request("POST", "/url-service", body=json.dumps({"files": ["rel/sub dir/a b.txt.zip"]}),
                         headers={"Content-Type": "application/json"})
            r = conn.getresponse()
            urls = json.loads(r.read())["urls"]
            conn.close()
        finally:
            stop_mirror(proc)
        self.assertEqual(200, r.status)
        self.assertTrue(urls[0].startswith("http://127.0.0.1:%d/rel/sub%%20dir/a%%20b.txt.zip?" % self.port),
                        urls[0])
        self.assertEqual(b"first\n", self.fetch(urls[0]))

    def test_a_full_batch_of_200_is_taken_and_201_refused(self):
        status, answer = self.ask({"files": ["rel/f%d.zip" % i for i in range(200)]})
        self.assertEqual(200, status)
        self.assertEqual(200, len(answer["urls"]))
        self.assertIn("/rel/f199.zip?", answer["urls"][199])
        status, answer = self.ask({"files": ["rel/f%d.zip" % i for i in range(201)]})
        self.assertEqual(400, status)
        self.assertIn("error", answer)

    def test_bad_batches_are_refused_with_a_message(self):
        cases = [
            ("empty list", {"files": []}),
            ("no files", {"paths": ["rel/c.txt"]}),
            ("not a list", {"files": "rel/c.txt"}),
            ("empty path", {"files": [""]}),
            ("not a string", {"files": [7]}),
            ("not JSON", b"files=rel/c.txt"),
            ("not UTF-8", b'{"files": ["\xff"]}'),
        ]
        for name, body in cases:
            with self.subTest(name):
                status, answer = self.ask(body)
                self.assertEqual(400, status)
                self.assertTrue(answer["error"].startswith("bad batch"))
        status, answer = self.ask(None, method="GET")
        self.assertEqual(405, status)

    def test_rules_make_it_unreachable_failing_slow_or_malformed(self):
        self.control({"rules": {"/url-service": {"drop": 1, "times": 1}}})
        with self.assertRaises((http.client.HTTPException, ConnectionError)):
            self.ask({"files": ["rel/c.txt"]})
        self.assertEqual(200, self.ask({"files": ["rel/c.txt"]})[0])   # once only

        self.control({"rules": {"/url-service": {"status": 503, "times": 1}}})
        self.assertEqual(503, self.ask({"files": ["rel/c.txt"]})[0])

        self.control({"rules": {"/url-service": {"stall": 0.5, "times": 1}}})
        started = time.monotonic()
        status, answer = self.ask({"files": ["rel/c.txt"]})
        self.assertGreaterEqual(time.monotonic() - started, 0.5)
        self.assertEqual(1, len(answer["urls"]))

        self.control({"rules": {"/url-service": {"body": '{"urls": [', "times": 1}}})
        self.assertEqual((200, '{"urls": ['), self.ask({"files": ["rel/c.txt"]}))

        with urllib.request.urlopen("http://127.0.0.1:%d/__stats?path=/url-service"
                                    % self.port, timeout=30) as r:
            self.assertEqual(b"5\n", r.read())


if __name__ == "__main__":
    unittest.main()
