"""Tests of tools/mirror.py against the real server, with curl and urllib."""

import base64
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
MIRROR = os.path.join(HERE, "..", "..", "tools", "mirror.py")
BODY = bytes(range(256)) * 400          # 102400 bytes, every byte value


def start_mirror(root, *extra):
    proc = subprocess.Popen([sys.executable, MIRROR, "--root", root, *extra],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()       # the server prints its port once bound
    if not line.startswith("PORT "):
        proc.kill()
        proc.wait()
        raise RuntimeError("mirror did not start: %r" % line)
    return proc, int(line.split()[1])


def stop_mirror(proc):
    proc.send_signal(signal.SIGTERM)
    code = proc.wait(timeout=60)
    proc.stdout.close()
    return code


def curl(url, *args):
    """(exit code, body bytes, http code) of one curl run."""
    out = subprocess.run(["curl", "-s", "-o", "-", "-w", "\n%{http_code}", *args, url],
                         stdout=subprocess.PIPE, timeout=60)
    body, _, code = out.stdout.rpartition(b"\n")
    return out.returncode, body, int(code or 0)


class MirrorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="mirror-test-")
        os.makedirs(os.path.join(cls.root, "rel", "sub dir"))
        with open(os.path.join(cls.root, "rel", "blob.bin"), "wb") as f:
            f.write(BODY)
        with open(os.path.join(cls.root, "rel", "sub dir", "a b.txt"), "wb") as f:
            f.write(b"spaced\n")
        cls.port_file = os.path.join(cls.root, "port.txt")
        cls.proc, cls.port = start_mirror(cls.root, "--port-file", cls.port_file)

    @classmethod
    def tearDownClass(cls):
        code = stop_mirror(cls.proc)
        shutil.rmtree(cls.root)
        assert code == 0, "mirror exited with %r" % code

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def control(self, order):
        req = urllib.request.Request(self.url("/__control"), data=json.dumps(order).encode(),
                                     method="POST")
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.load(r)

    def setUp(self):
        self.control({"clear_rules": True, "reset_stats": True, "reset_collected": True})

    def count(self, path):
        with urllib.request.urlopen(self.url("/__stats?path=" + urllib.request.quote(path)),
                                    timeout=30) as r:
            return int(r.read())

    # -- serving --
    def test_serves_files_head_range_and_keep_alive(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        conn.request("GET", "/rel/blob.bin")
        r = conn.getresponse()
        self.assertEqual((r.status, r.read()), (200, BODY))
        conn.request("HEAD", "/rel/blob.bin")          # same connection: keep-alive
        r = conn.getresponse()
        self.assertEqual(r.status, 200)
        self.assertEqual(int(r.getheader("Content-Length")), len(BODY))
        self.assertEqual(r.read(), b"")
        conn.request("GET", "/rel/blob.bin", headers={"Range": "bytes=10-19"})
        r = conn.getresponse()
        self.assertEqual((r.status, r.read()), (206, BODY[10:20]))
        self.assertEqual(r.getheader("Content-Range"), "bytes 10-19/%d" % len(BODY))
        conn.request("GET", "/rel/sub%20dir/a%20b.txt")
        self.assertEqual(conn.getresponse().read(), b"spaced\n")
        conn.close()
        self.assertEqual(self.count("/rel/blob.bin"), 3)
        self.assertEqual(self.count("/rel/sub dir/a b.txt"), 1)

    def test_missing_folder_and_outside_paths_are_404(self):
        for path in ["/rel/nothing", "/rel/", "/../../etc/passwd", "/rel/%2e%2e/%2e%2e/etc/passwd"]:
            with self.subTest(path=path):
                with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
                    s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: x\r\n"
                              b"Connection: close\r\n\r\n")
                    reply = b""
                    while chunk := s.recv(65536):
                        reply += chunk
                self.assertTrue(reply.startswith(b"HTTP/1.1 404"), reply[:40])

    def test_port_file_holds_the_port(self):
        with open(self.port_file) as f:
            self.assertEqual(f.read(), "PORT %d\n" % self.port)

    # -- misbehaviour, one row per kind --
    def test_misbehaviours(self):
        n = len(BODY)
        rows = [
            # name, rule, curl arguments, expected (curl exit, body, http code)
            ("status", {"status": 503}, [], (0, b"mirror: status 503\n", 503)),
            ("status 204", {"status": 204}, [], (0, b"", 204)),
            ("status 206 with the file", {"status": 206}, [], (0, BODY, 206)),
            ("truncated body", {"truncate": 1000}, [], (18, BODY[:1000], 200)),
            ("longer lying length", {"length": n * 10}, [], (18, BODY, 200)),
            ("dropped connection", {"drop": True}, [], (52, b"", 0)),
            ("reset connection", {"drop": "reset"}, [], (56, b"", 0)),
            ("stall before answer", {"stall": 30}, ["--max-time", "1"], (28, b"", 0)),
            ("stall mid-body", {"stall": 30, "stall_after": 5000}, ["--max-time", "1"],
             (28, BODY[:5000], 200)),
            ("replaced body", {"body": "other"}, [], (0, b"other", 200)),
            ("chunked body", {"chunked": 1}, [], (0, BODY, 200)),
            ("chunked and truncated", {"chunked": 1, "truncate": 1000}, [], (18, BODY[:1000], 200)),
            ("header line too long", {"header_line": 200000}, [], (27, b"", 200)),
            ("reply that is no HTTP", {"weird": "1"}, [], (1, b"", 0)),
            ("raw bytes for a reply", {"weird": "SSH-2.0-x\r\n"}, [], (1, b"", 0)),
            ("chunk size that is no number", {"bad_chunk": 1}, [], (56, b"", 200)),
        ]
        for name, rule, args, want in rows:
            with self.subTest(name):
                self.control({"clear_rules": True, "rules": {"/rel/blob.bin": rule}})
                # a rule that hung the answer would end in curl()'s own time-out
                self.assertEqual(curl(self.url("/rel/blob.bin"), *args), want)

    def test_endless_body_ends_only_with_the_client_and_says_how_much_it_sent(self):
        self.control({"rules": {"/rel/blob.bin": {"endless": 1}}})
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
            s.sendall(b"GET /rel/blob.bin HTTP/1.1\r\nHost: x\r\n\r\n")
            got = s.recv(65536)
            self.assertTrue(got.startswith(b"HTTP/1.1 200"), got[:40])
            while len(got) < 3 << 20:
                got += s.recv(1 << 20)
        for _ in range(300):
            with urllib.request.urlopen(self.url("/__stats"), timeout=30) as r:
                sent = json.load(r)["sent"].get("/rel/blob.bin", 0)
            if sent >= 3 << 20:
                break
            time.sleep(0.1)
        self.assertGreaterEqual(sent, 3 << 20)

    def test_bomb_is_a_zip_whose_entry_inflates_as_asked(self):
        import io
        import zipfile
        for declared in (None, 10):
            with self.subTest(declared=declared):
                rule = {"bomb": 5 << 20, "bomb_name": "zero.txt"}
                if declared is not None:
                    rule["bomb_declared"] = declared
                self.control({"clear_rules": True, "rules": {"/rel/blob.zip": rule}})
                code, body, status = curl(self.url("/rel/blob.zip"))
                self.assertEqual((code, status), (0, 200))
                self.assertLess(len(body), 64 << 10)
                info = zipfile.ZipFile(io.BytesIO(body)).getinfo("zero.txt")
                self.assertEqual(info.file_size, 5 << 20 if declared is None else declared)
                with zipfile.ZipFile(io.BytesIO(body)).open("zero.txt") as f:
                    inflated = f.read() if declared is None else None
                if declared is None:
                    self.assertEqual(inflated, b"\0" * (5 << 20))
    def test_reset_after_some_bytes(self):
        self.control({"clear_rules": True, "rules": {"/rel/blob.bin": {"reset_after": 100}}})
        # the bytes before the reset may or may not reach the client
        self.assertEqual(curl(self.url("/rel/blob.bin"))[0], 56)

    def test_flipped_bytes_change_exactly_those_offsets(self):
        self.control({"rules": {"/rel/blob.bin": {"flip": [0, 70000, -1]}}})
        code, body, status = curl(self.url("/rel/blob.bin"))
        self.assertEqual((code, status, len(body)), (0, 200, len(BODY)))
        diff = [i for i in range(len(BODY)) if body[i] != BODY[i]]
        self.assertEqual(diff, [0, 70000, len(BODY) - 1])
        self.assertEqual(body[70000], BODY[70000] ^ 0xFF)

    def test_redirect_is_followed_and_both_paths_counted(self):
        self.control({"rules": {"/old": {"redirect": "/rel/blob.bin"}}})
        self.assertEqual(curl(self.url("/old"), "-L"), (0, BODY, 200))
        self.assertEqual(curl(self.url("/old"))[2], 302)
        self.assertEqual(self.count("/old"), 2)
        self.assertEqual(self.count("/rel/blob.bin"), 1)

    def test_times_limits_a_rule_and_globs_match(self):
        self.control({"rules": {"/rel/*.bin": {"status": 500, "times": 2}}})
        codes = [curl(self.url("/rel/blob.bin"))[2] for _ in range(3)]
        self.assertEqual(codes, [500, 500, 200])
        self.assertEqual(self.control({})["rules"], {})

    def test_rate_slows_the_body(self):
        self.control({"rules": {"/rel/blob.bin": {"rate": 200000}}})
        started = time.monotonic()
        self.assertEqual(curl(self.url("/rel/blob.bin"))[1], BODY)
        self.assertGreater(time.monotonic() - started, 0.3)

    def test_hold_answers_only_once_the_rule_is_taken_away(self):
        self.control({"rules": {"/rel/*.bin": {"hold": 1}}})
        got = []
        fetch = threading.Thread(target=lambda: got.append(curl(self.url("/rel/blob.bin"))))
        fetch.start()
        deadline = time.monotonic() + 30
        while self.count("/rel/blob.bin") == 0 and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.count("/rel/blob.bin"), 1)
        fetch.join(0.5)
        self.assertTrue(fetch.is_alive())            # arrived, and still held
        self.assertEqual(curl(self.url("/rel/sub%20dir/a%20b.txt"))[1], b"spaced\n")   # others go on
        self.control({"rules": {"/rel/*.bin": None}})
        fetch.join(30)
        self.assertEqual(got, [(0, BODY, 200)])

    def test_bad_control_order_is_refused_and_changes_nothing(self):
        self.control({"rules": {"/a": {"status": 404}}})
        for bad in [b"not json", b"[1]", b'{"rules": {"/a": {"nonsense": 1}}}',
                    b'{"rules": {"/a": {"status": "x"}}}']:
            with self.subTest(bad=bad):
                req = urllib.request.Request(self.url("/__control"), data=bad, method="POST")
                with self.assertRaises(urllib.error.HTTPError) as e:
                    urllib.request.urlopen(req, timeout=30)
                self.assertEqual(e.exception.code, 400)
        self.assertEqual(self.control({})["rules"], {"/a": {"status": 404}})

    def test_stats_list_requests_in_order(self):
        curl(self.url("/rel/blob.bin"))
        curl(self.url("/rel/none"))
        with urllib.request.urlopen(self.url("/__stats"), timeout=30) as r:
            stats = json.load(r)
        self.assertEqual(stats["total"], 2)
        self.assertEqual(stats["log"], [["GET", "/rel/blob.bin", 200], ["GET", "/rel/none", 404]])
        with urllib.request.urlopen(self.url("/__stats?reset"), timeout=30) as r:
            self.assertEqual(json.load(r)["total"], 0)

    # -- collector --
    def test_collect_keeps_every_body_byte_for_byte(self):
        bodies = [b'{"v":2,"t":"event"}', bytes(range(256)), b""]
        for body in bodies:
            out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                  "-H", "Content-Type: application/json",
                                  "--data-binary", "@-", self.url("/collect")],
                                 input=body, stdout=subprocess.PIPE, timeout=30)
            self.assertEqual(out.stdout, b"200")
        self.assertEqual(self.count("/collect"), 3)
        with urllib.request.urlopen(self.url("/__collected"), timeout=30) as r:
            got = json.load(r)
        self.assertEqual(got["count"], 3)
        self.assertEqual([base64.b64decode(i["body_base64"]) for i in got["requests"]], bodies)
        self.assertEqual(got["requests"][0]["headers"]["Content-Type"], "application/json")
        with urllib.request.urlopen(self.url("/__collected/1"), timeout=30) as r:
            self.assertEqual(r.read(), bodies[1])

    def test_collector_can_fail_on_request(self):
        self.control({"rules": {"/collect": {"status": 500, "times": 1}}})
        codes = [curl(self.url("/collect"), "--data-binary", "x")[2] for _ in range(2)]
        self.assertEqual(codes, [500, 200])
        with urllib.request.urlopen(self.url("/__collected"), timeout=30) as r:
            self.assertEqual(json.load(r)["count"], 2)   # a failed answer still counts


class MirrorStartStopTest(unittest.TestCase):
    def test_command_line_rules_apply_from_the_start(self):
        root = tempfile.mkdtemp(prefix="mirror-test-")
        proc, port = start_mirror(root, "--rule", "/gone", "status=410,times=1",
                                  "--rule", "/f*", "flip=0:-1")
        try:
            url = "http://127.0.0.1:%d" % port
            self.assertEqual([curl(url + "/gone")[2] for _ in range(2)], [410, 404])
            with urllib.request.urlopen(url + "/__control", timeout=30) as r:
                self.assertEqual(json.load(r)["rules"], {"/f*": {"flip": [0, -1]}})
        finally:
            self.assertEqual(stop_mirror(proc), 0)
            shutil.rmtree(root)

    def test_sigterm_ends_a_stalled_answer_and_exits_cleanly(self):
        root = tempfile.mkdtemp(prefix="mirror-test-")
        try:
            proc, port = start_mirror(root, "--rule", "/slow", "stall=600")
            result = {}
            t = threading.Thread(target=lambda: result.update(
                r=curl("http://127.0.0.1:%d/slow" % port)))
            t.start()
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:    # wait until the request is in
                with urllib.request.urlopen("http://127.0.0.1:%d/__stats?path=/slow" % port,
                                            timeout=30) as r:
                    if int(r.read()):
                        break
            self.assertEqual(stop_mirror(proc), 0)
            # the stall lasts ten minutes: an answer within the minute is the
            # stop's doing, however busy the machine
            t.join(60)
            self.assertFalse(t.is_alive())
            self.assertNotEqual(result["r"][0], 0)
        finally:
            shutil.rmtree(root)


if __name__ == "__main__":
    unittest.main()
