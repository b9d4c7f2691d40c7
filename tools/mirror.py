#!/usr/bin/env python3
"""Loopback test mirror: serves a folder over HTTP/1.1 on 127.0.0.1 and
misbehaves on request, per path, so tests can see how clients cope.

Python 3 standard library only. See docs/test-mirror.md for the whole
command line and the control endpoints.

  mirror.py --root DIR [--port 0] [--port-file FILE]
            [--rule PATH SPEC]... [--rules-file FILE.json] [--verbose]

On start it prints "PORT <n>" on standard output (and writes the same line to
--port-file, atomically, when given). SIGTERM and SIGINT stop it cleanly.

A rule is a set of misbehaviours for one path (exact, or a glob with '*'):
  status=N       answer with status N (the file's bytes for 200/206, else a
                 short text body)
  redirect=URL   answer 302 (or status=3xx) with Location: URL
  stall=S        wait S seconds before answering
  stall_after=N  with stall: send the headers and N body bytes first
  drop=1         close the connection without an answer (drop=reset: RST)
  truncate=N     announce the full length, send N bytes, close
  flip=OFF       invert the byte at OFF (a list in JSON; negative: from end)
  length=N       announce Content-Length N, send the real body, close
  rate=BPS       send the body at about BPS bytes per second
  chunked=1      send the body chunked, with no Content-Length
  body=TEXT      serve TEXT instead of the file
  times=N        the rule applies to the next N requests only
  hold=1         answer nothing until the rule is taken away or changed
                 to one without hold (POST /__control)
  endless=1      answer 200 with a body that never ends (chunked, zeros),
                 until the client hangs up
  bomb=N         serve a zip made on the fly whose one entry inflates to N
                 zero bytes; bomb_declared=M makes its headers claim M bytes,
                 bomb_name=NAME names the entry (default: the path's last
                 name without ".zip")
  header_line=N  send a header line N bytes long (streamed), then the answer
  weird=TEXT     answer TEXT (raw bytes, no HTTP) and close; 1: a broken status line
  bad_chunk=1    send the body chunked with a chunk size that is no number
  reset_after=N  send the headers and N body bytes, then reset the connection
The bytes sent before a client hung up on an endless body are in /__stats
as "sent" (path -> bytes).
Control endpoints (never counted, never subject to rules):
  GET  /__stats[?path=P]      request counts (JSON, or one number for P)
  GET  /__control             the rules in force (JSON)
  POST /__control             change rules (JSON, see docs)
  GET  /__collected           recorded request bodies (JSON, base64)
  GET  /__collected/<i>       the i-th recorded body, byte for byte
Every request to "/collect" and every POST or PUT elsewhere is recorded and,
unless a rule says otherwise, answered 200 with an empty body.
POST /url-service is the download-URL service: a batch of release paths in,
one address on this mirror per path out (docs/download-url-service.md), or
on --url-base, another server holding the same files.
"""

import argparse
import base64
import fnmatch
import hashlib
import hmac
import http.server
import io
import json
import os
import signal
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

CHUNK = 1 << 20
URL_SERVICE_PATH = "/url-service"   # the download-URL service's address on the mirror
URL_SERVICE_BATCH = 200
LOG_LIMIT = 100000

# Keys a rule may hold, with the type each value is read as.
RULE_KEYS = {
    "status": int, "redirect": str, "stall": float, "stall_after": int,
    "drop": str, "truncate": int, "flip": list, "length": int, "rate": float,
    "body": str, "times": int, "chunked": int, "hold": int,
    "endless": int, "bomb": int, "bomb_declared": int, "bomb_name": str,
    "header_line": int, "weird": str, "bad_chunk": int, "reset_after": int,
}


class RuleError(ValueError):
    pass


def normalise_rule(raw):
    """Checks a rule given as a dict and returns a clean copy."""
    if not isinstance(raw, dict):
        raise RuleError("a rule must be an object")
    rule = {}
    for key, value in raw.items():
        if key not in RULE_KEYS:
            raise RuleError("unknown rule key %r" % key)
        kind = RULE_KEYS[key]
        try:
            if kind is list:
                values = value if isinstance(value, list) else [value]
                rule[key] = [int(v) for v in values]
            elif kind is str:
                if key == "drop":
                    value = "reset" if str(value).lower() == "reset" else "close"
                rule[key] = str(value)
            else:
                rule[key] = kind(value)
        except (TypeError, ValueError):
            raise RuleError("bad value %r for %r" % (value, key))
    if rule.get("times", 1) < 1:
        raise RuleError("times must be at least 1")
    return rule


def parse_rule_text(text):
    """Turns 'status=404,times=2' (the command-line form) into a rule."""
    raw = {}
    for item in filter(None, (s.strip() for s in text.split(","))):
        key, sep, value = item.partition("=")
        key = key.strip()
        if not sep:
            value = "1"
        if key == "flip":
            raw[key] = [v for v in value.split(":") if v]
        else:
            raw[key] = value
    return normalise_rule(raw)


class Mirror:
    """Shared state of one server: the rules, the counts, the recorded bodies
    and the table of special routes."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.lock = threading.Lock()
        self.rules = {}          # path or glob -> rule dict, in insertion order
        self.counts = {}         # path -> number of requests
        self.log = []            # [method, path, status] in arrival order
        self.sent = {}           # path -> bytes of an endless body sent before the hang-up
        self.bombs = {}          # (name, size, declared) -> the zip's bytes
        self.collected = []      # recorded requests
        self.stopping = threading.Event()
        self.rules_changed = threading.Condition(self.lock)
        # Exact paths answered by code instead of files. Control routes are
        # never counted nor ruled; service routes (the download-URL service)
        # are counted and obey rules like files do.
        self.control_routes = {
            "/__stats": Handler.route_stats,
            "/__control": Handler.route_control,
            "/__collected": Handler.route_collected,
        }
        self.service_routes = {URL_SERVICE_PATH: Handler.route_url_service}
        self.signing_key = os.urandom(16)
        self.url_base = None     # "http://host:port/" the service's addresses name; None: this mirror

    # -- rules --
    def set_rules(self, rules):
        with self.lock:
            for path, raw in rules.items():
                if raw is None:
                    self.rules.pop(path, None)
                else:
                    self.rules[path] = normalise_rule(raw)
            self.rules_changed.notify_all()

    def clear_rules(self, paths=None):
        with self.lock:
            if paths is None:
                self.rules.clear()
            else:
                for p in paths:
                    self.rules.pop(p, None)
            self.rules_changed.notify_all()

    def rule_key(self, path):
        """Under the lock: the rule's key for path (exact match first, then
        globs in the order given), or None."""
        if path in self.rules:
            return path
        for pattern in self.rules:
            if "*" in pattern and fnmatch.fnmatchcase(path, pattern):
                return pattern
        return None

    def wait_while_held(self, path):
        """Returns once no rule with hold matches path any more; False when
        the server stops first."""
        with self.lock:
            while not self.stopping.is_set():
                key = self.rule_key(path)
                if key is None or not self.rules[key].get("hold"):
                    return True
                self.rules_changed.wait(0.2)   # also to notice a stop
            return False

    def take_rule(self, path):
        """The rule for this request (exact match first, then globs in the
        order given); uses up one of its 'times'."""
        with self.lock:
            key = self.rule_key(path)
            if key is None:
                return {}
            rule = self.rules[key]
            if "times" in rule:
                rule["times"] -= 1
                if rule["times"] <= 0:
                    del self.rules[key]
            return dict(rule)

    # -- statistics --
    def count(self, method, path):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1
            entry = [method, path, None]
            if len(self.log) < LOG_LIMIT:
                self.log.append(entry)
            return entry

    def stats(self):
        with self.lock:
            return {"total": sum(self.counts.values()),
                    "requests": dict(self.counts),
                    "sent": dict(self.sent),
                    "log": [list(e) for e in self.log]}

    def reset_stats(self):
        with self.lock:
            self.counts.clear()
            self.log.clear()
            self.sent.clear()

    def record(self, method, path, query, headers, body):
        with self.lock:
            self.collected.append({"method": method, "path": path, "query": query,
                                   "headers": headers, "body": body})


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def server_bind(self):
        # HTTPServer would look the address up in DNS; loopback needs no name.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def handle_error(self, request, client_address):
        # A client that hangs up mid-answer is normal here (tests abort on
        # purpose); anything else is worth a traceback.
        exc = sys.exc_info()[1]
        if isinstance(exc, (ConnectionError, socket.timeout, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


class DropConnection(Exception):
    pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HaldenTestMirror/1"
    # headers and body go out in separate writes: without this, each small
    # answer waits for the client's delayed acknowledgement (about 40 ms)
    disable_nagle_algorithm = True
    mirror = None   # set by main
    verbose = False

    def log_message(self, fmt, *args):
        if self.verbose:
            sys.stderr.write("mirror: " + (fmt % args) + "\n")

    # -- dispatch --
    def do_GET(self):
        self.dispatch(send_body=True)

    def do_HEAD(self):
        self.dispatch(send_body=False)

    def do_POST(self):
        self.dispatch(send_body=True)

    do_PUT = do_POST

    def dispatch(self, send_body):
        split = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(split.path)
        self.query = split.query
        self.send_body = send_body
        body = self.read_request_body()
        self.request_body = body
        route = self.mirror.control_routes.get(path)
        if route is None and path.startswith("/__collected/"):
            route = Handler.route_collected
        if route is not None:
            route(self, path, body)
            return
        entry = self.mirror.count(self.command, path)
        if path == "/collect" or self.command in ("POST", "PUT"):
            headers = {k: v for k, v in self.headers.items()}
            self.mirror.record(self.command, path, self.query, headers, body)
        rule = self.mirror.take_rule(path)
        try:
            status = self.answer(path, rule)
        except DropConnection:
            status = "drop"
        entry[2] = status

    def read_request_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            parts = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(parts)
                parts.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    # -- misbehaviour --
    def answer(self, path, rule):
        """Answers one counted request under its rule; returns the status."""
        if rule.get("hold") and not self.mirror.wait_while_held(path):
            raise DropConnection()
        if "stall" in rule and "stall_after" not in rule:
            self.wait(rule["stall"])
        if "drop" in rule:
            self.drop(rule["drop"])
        if rule.get("endless"):
            return self.send_endless(path)
        if "bomb" in rule:
            return self.send_bomb(path, rule)
        if "weird" in rule:
            self.send_weird(rule["weird"])
        if path in self.mirror.service_routes and "status" not in rule:
            return self.mirror.service_routes[path](self, path, rule)
        status = rule.get("status")
        if "redirect" in rule:
            code = status if status and 300 <= status < 400 else 302
            self.send_text(code, "redirected\n", {"Location": rule["redirect"]})
            return code
        source = self.body_source(path, rule)
        if status is not None and (status not in (200, 206) or source is None):
            self.send_text(status, "mirror: status %d\n" % status)
            return status
        if source is None:
            if self.command in ("POST", "PUT") or path == "/collect":
                self.send_text(200, "")
                return 200
            self.send_text(404, "not found\n")
            return 404
        self.send_source(source, rule, status)
        return status or 200

    def send_endless(self, path):
        """A 200 whose chunked body of zeros goes on until the client hangs
        up; notes how much it took."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        piece = b"\0" * (64 << 10)
        framed = b"%x\r\n" % len(piece) + piece + b"\r\n"
        sent = 0
        try:
            while self.send_body and not self.mirror.stopping.is_set():
                self.wfile.write(framed)
                sent += len(piece)
        except OSError:
            pass                     # the client hung up: what it should do
        finally:
            with self.mirror.lock:
                self.mirror.sent[path] = self.mirror.sent.get(path, 0) + sent
        raise DropConnection()

    def send_bomb(self, path, rule):
        name = rule.get("bomb_name") or path.rsplit("/", 1)[-1]
        if "bomb_name" not in rule and name.endswith(".zip"):
            name = name[:-4]
        key = (name, rule["bomb"], rule.get("bomb_declared", rule["bomb"]))
        with self.mirror.lock:
            data = self.mirror.bombs.get(key)
        if data is None:
            data = make_bomb(*key)
            with self.mirror.lock:
                self.mirror.bombs[key] = data
        self.send_source((len(data), data), {}, None)
        return 200
    def send_weird(self, text):
        """Bytes that are no HTTP answer, then the connection closes."""
        data = b"HTTP/1.1 2OO OK\r\n\r\n" if text == "1" else text.encode()
        self.wfile.write(data)
        self.wfile.flush()
        self.drop("close")

    def send_long_header(self, size):
        """One header line of size bytes, sent a piece at a time."""
        self.wfile.write(b"X-Filler: ")
        piece = b"a" * CHUNK
        left = size
        while left > 0:
            self.wfile.write(piece[:min(left, CHUNK)])
            left -= CHUNK
        self.wfile.write(b"\r\n")

    def wait(self, seconds):
        # Wakes at once when the server stops, so SIGTERM never waits out a
        # stall; the answer is then abandoned.
        if self.mirror.stopping.wait(seconds):
            raise DropConnection()

    def drop(self, how):
        if how == "reset":
            # Linger 0 and no orderly shutdown first: the close sends RST.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()
        self.close_connection = True
        raise DropConnection()

    def body_source(self, path, rule):
        """(size, opener) for the bytes to serve, or None when there are none."""
        if "body" in rule:
            data = rule["body"].encode()
            return len(data), data
        if path == "/collect":
            return None
        full = os.path.realpath(os.path.join(self.mirror.root, path.lstrip("/")))
        if full != self.mirror.root and not full.startswith(self.mirror.root + os.sep):
            return None          # never serve outside the folder
        if not os.path.isfile(full):
            return None
        return os.path.getsize(full), full

    def parse_range(self, size):
        """(first, last) for a single satisfiable 'bytes=' range, else None."""
        value = self.headers.get("Range", "")
        if not value.startswith("bytes=") or "," in value:
            return None
        first, _, last = value[6:].strip().partition("-")
        try:
            if first == "":
                n = int(last)
                if n <= 0:
                    return None
                return max(0, size - n), size - 1
            first = int(first)
            last = int(last) if last else size - 1
        except ValueError:
            return None
        if first >= size or last < first:
            return None
        return first, min(last, size - 1)

    def send_source(self, source, rule, status):
        size, what = source
        first, last = 0, size - 1
        headers = {"Content-Type": "application/octet-stream"}
        span = self.parse_range(size) if status is None else None
        if span:
            first, last = span
            status = 206
            headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, size)
        count = last - first + 1
        status = status or 200
        if rule.get("chunked") or rule.get("bad_chunk"):
            headers["Transfer-Encoding"] = "chunked"
        else:
            headers["Content-Length"] = str(rule.get("length", count))
        headers["Accept-Ranges"] = "bytes"
        limit = count
        if "truncate" in rule:
            limit = max(0, min(count, rule["truncate"]))
        # A lying length or a cut body leaves the stream unusable for keep-alive.
        framing_broken = any(k in rule for k in ("length", "truncate", "bad_chunk", "reset_after"))
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        if "header_line" in rule:
            self.flush_headers()
            self.send_long_header(rule["header_line"])
        if framing_broken:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if not self.send_body:
            return
        if rule.get("bad_chunk"):
            self.wfile.write(b"zz-not-a-size\r\n" + b"x" * 64 + b"\r\n")
            self.wfile.flush()
            self.drop("close")
        if "reset_after" in rule:
            self.copy_body(what, size, first, min(limit, max(0, rule["reset_after"])), rule)
            self.wfile.flush()
            self.drop("reset")
        self.copy_body(what, size, first, limit, rule)

    def copy_body(self, what, size, first, limit, rule):
        plain = not any(k in rule for k in ("flip", "rate", "stall", "chunked"))
        if plain and not isinstance(what, bytes):
            with open(what, "rb") as f:
                self.wfile.flush()
                if limit:
                    self.connection.sendfile(f, first, limit)
            return
        f = io.BytesIO(what) if isinstance(what, bytes) else open(what, "rb")
        with f:
            f.seek(first)
            sent = 0
            stall_at = rule.get("stall_after") if "stall" in rule else None
            started = time.monotonic()
            while True:
                if stall_at is not None and sent >= stall_at:
                    self.wfile.flush()
                    self.wait(rule["stall"])
                    stall_at = None
                if sent >= limit:
                    break
                step = min(CHUNK, limit - sent)
                if "rate" in rule:
                    step = min(step, max(1, int(rule["rate"] / 20)))
                if stall_at is not None:
                    step = min(step, stall_at - sent)
                data = f.read(step)
                if not data:
                    break
                piece = self.flipped(data, first + sent, size, rule)
                if rule.get("chunked"):
                    piece = b"%x\r\n" % len(piece) + piece + b"\r\n"
                self.wfile.write(piece)
                sent += len(data)
                if "rate" in rule:
                    self.wait(max(0.0, started + sent / rule["rate"] - time.monotonic()))
            if rule.get("chunked") and "truncate" not in rule:
                self.wfile.write(b"0\r\n\r\n")

    @staticmethod
    def flipped(data, offset, size, rule):
        if "flip" not in rule:
            return data
        out = None
        for at in rule["flip"]:
            at = at + size if at < 0 else at
            if offset <= at < offset + len(data):
                out = out or bytearray(data)
                out[at - offset] ^= 0xFF
        return bytes(out) if out is not None else data

    def send_text(self, status, text, extra=None):
        data = text.encode() if status not in (204, 304) and not (100 <= status < 200) else b""
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(data)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.send_body and data:
            self.wfile.write(data)

    def send_json(self, value, status=200):
        data = json.dumps(value, sort_keys=True).encode() + b"\n"
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.send_body:
            self.wfile.write(data)

    # -- the download-URL service --
    def route_url_service(self, path, rule):
        """One batch of release paths in, one signed address on this server
        per path out, in order (docs/download-url-service.md)."""
        if "body" in rule:         # a canned answer, also a malformed one
            data = rule["body"].encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.send_body:
                self.wfile.write(data)
            return 200
        if self.command != "POST":
            self.send_json({"error": "POST a JSON batch"}, 405)
            return 405
        try:
            order = json.loads(self.request_body.decode("utf-8"))
            files = order.get("files") if isinstance(order, dict) else None
            if (not isinstance(files, list) or not 1 <= len(files) <= URL_SERVICE_BATCH
                    or not all(isinstance(f, str) and f for f in files)):
                raise ValueError("'files' must list 1 to %d paths" % URL_SERVICE_BATCH)
        except ValueError as e:     # also bad UTF-8 and bad JSON
            self.send_json({"error": "bad batch: %s" % e}, 400)
            return 400
        base = self.mirror.url_base or "http://%s/" % (
            self.headers.get("Host") or "127.0.0.1:%d" % self.server.server_address[1])
        expires = int(time.time()) + 3600
        urls = []
        for f in files:
            name = f.lstrip("/")
            mac = hmac.new(self.mirror.signing_key, ("%s\n%d" % (name, expires)).encode(),
                           hashlib.sha256).hexdigest()
            urls.append("%s%s?expires=%d&signature=%s"
                        % (base, urllib.parse.quote(name, safe="/"), expires, mac))
        self.send_json({"urls": urls})
        return 200

    # -- control routes --
    def route_stats(self, path, body):
        query = urllib.parse.parse_qs(self.query, keep_blank_values=True)
        if "reset" in query:
            self.mirror.reset_stats()
        if "path" in query:
            counts = self.mirror.stats()["requests"]
            self.send_text(200, "%d\n" % counts.get(query["path"][0], 0))
            return
        self.send_json(self.mirror.stats())

    def route_control(self, path, body):
        if self.command == "POST":
            try:
                order = json.loads(body.decode() or "{}")
                if not isinstance(order, dict):
                    raise RuleError("the order must be an object")
                clear = order.get("clear_rules")
                if clear is True:
                    self.mirror.clear_rules()
                elif isinstance(clear, list):
                    self.mirror.clear_rules(clear)
                self.mirror.set_rules(order.get("rules") or {})
                if order.get("reset_stats"):
                    self.mirror.reset_stats()
                if order.get("reset_collected"):
                    with self.mirror.lock:
                        self.mirror.collected.clear()
            except (ValueError, RuleError) as e:
                self.send_text(400, "bad control order: %s\n" % e)
                return
        with self.mirror.lock:
            rules = {k: dict(v) for k, v in self.mirror.rules.items()}
        self.send_json({"rules": rules})

    def route_collected(self, path, body):
        with self.mirror.lock:
            items = list(self.mirror.collected)
        if path.startswith("/__collected/"):
            try:
                item = items[int(path.rsplit("/", 1)[1])]
            except (ValueError, IndexError):
                self.send_text(404, "no such record\n")
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(item["body"])))
            self.end_headers()
            if self.send_body:
                self.wfile.write(item["body"])
            return
        self.send_json({"count": len(items), "requests": [
            {"method": i["method"], "path": i["path"], "query": i["query"],
             "headers": i["headers"], "length": len(i["body"]),
             "body_base64": base64.b64encode(i["body"]).decode()} for i in items]})


def make_bomb(name, size, declared):
    """A zip of one deflated entry of size zero bytes whose headers claim
    declared bytes (a lie when they differ)."""
    import zlib
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = b"\0" * (1 << 20)
    parts, crc, left = [], 0, size
    while left:
        piece = block[:min(left, len(block))]
        crc = zlib.crc32(piece, crc)
        parts.append(packer.compress(piece))
        left -= len(piece)
    parts.append(packer.flush())
    packed = b"".join(parts)
    raw = name.encode()
    dos_time, dos_date = 0, (2020 - 1980) << 9 | 1 << 5 | 1
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, dos_time, dos_date, crc,
                        len(packed), declared & 0xFFFFFFFF, len(raw), 0) + raw
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, (3 << 8) | 20, 20, 0, 8, dos_time,
                          dos_date, crc, len(packed), declared & 0xFFFFFFFF, len(raw), 0, 0, 0,
                          0, (0o100644 << 16), 0) + raw
    offset = len(local) + len(packed)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), offset, 0)
    return local + packed + central + end


def write_port_file(path, port):
    tmp = "%s.tmp.%d" % (path, os.getpid())
    with open(tmp, "w") as f:
        f.write("PORT %d\n" % port)
    os.replace(tmp, path)   # readers never see a half-written file


def main(argv=None):
    ap = argparse.ArgumentParser(description="Loopback test mirror (see docs/test-mirror.md).")
    ap.add_argument("--root", default=".", help="folder to serve (default: current folder)")
    ap.add_argument("--host", default="127.0.0.1", help="address to bind (default 127.0.0.1)")
    ap.add_argument("--port", type=int, default=0, help="port; 0 chooses a free one (default)")
    ap.add_argument("--port-file", help="also write 'PORT <n>' to this file")
    ap.add_argument("--rule", nargs=2, action="append", default=[], metavar=("PATH", "SPEC"),
                    help="misbehave on PATH, e.g. --rule /a.zip status=404,times=1")
    ap.add_argument("--rules-file", help="JSON object {path: rule} loaded at start")
    ap.add_argument("--verbose", action="store_true", help="log every request to stderr")
    ap.add_argument("--url-base", help="the download-URL service's addresses name this server "
                    "(http://HOST:PORT/) instead of the mirror itself")
    args = ap.parse_args(argv)

    if not os.path.isdir(args.root):
        ap.error("no such folder: %s" % args.root)
    mirror = Mirror(args.root)
    if args.url_base:
        if not args.url_base.startswith(("http://", "https://")):
            ap.error("--url-base must be an http:// or https:// address")
        mirror.url_base = args.url_base if args.url_base.endswith("/") else args.url_base + "/"
    try:
        if args.rules_file:
            with open(args.rules_file) as f:
                mirror.set_rules(json.load(f))
        for path, rule_text in args.rule:
            mirror.rules[path] = parse_rule_text(rule_text)
    except (OSError, ValueError) as e:
        ap.error(str(e))

    Handler.mirror = mirror
    Handler.verbose = args.verbose
    # Block the stop signals in every thread and take them synchronously in
    # this one: no handler ever runs while a lock is held.
    stop_signals = {signal.SIGTERM, signal.SIGINT}
    signal.pthread_sigmask(signal.SIG_BLOCK, stop_signals)
    server = Server((args.host, args.port), Handler)
    port = server.server_address[1]
    worker = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2})
    worker.start()
    if args.port_file:
        write_port_file(args.port_file, port)
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    signal.sigwait(stop_signals)
    mirror.stopping.set()
    server.shutdown()
    worker.join()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
