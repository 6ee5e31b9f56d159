#!/usr/bin/python3
"""Local update server for the tests: an HTTPS proxy that serves the update
host itself.

It listens on a loopback port. A client sends "CONNECT <host>:443" for one of
the served host names (others get 403), then speaks TLS to the server, which
presents a certificate signed by the run's CA (<state>/ca.pem). Inside the
tunnel every exchange is a POST of the login form to "/":

    login=..&motdepasse=..&logiciel=..&fichier=version.xml     the version list
    ...&fichier=%3FNAME&dossier=FOLDER                         one file's entry
    ...&fichier=MD5                                            a gzip body

State folder:
    ca.pem          the CA that clients trust
    rules.json      misbehaviour rules (see server_rules.py), written by tests
    requests.jsonl  the request log, one JSON object a line, written before
                    the answer: seq, time, method, path, version, headers
                    ([[name, value], ...] as sent), host (of the tunnel),
                    status, rule (the action applied, "cert:KIND" for a
                    CONNECT, or null), connection (the tunnel's number,
                    counted from 1 in the order of the CONNECTs); for a
                    request inside a tunnel also
                    body_b64 (the raw body), fields (the decoded form),
                    kind ("version", "name", "md5", "invalid"), value
                    (fichier without its "?"), dossier (or null),
                    answer_size, answer_b64 unless the answer is a file, and
                    tls_resumed (the client resumed an earlier TLS session)
    gzip/           cached gzip bodies (unless --cache names another folder)

A tunnel serves one request after another while the client asks to keep it
(HTTP/1.1 without "Connection: close", HTTP/1.0 with "Connection:
keep-alive") and the answer ends cleanly; it is closed after an answer of a
misbehaving rule, after the client's last request, and after 60 idle seconds.

A plain "GET /close-idle" on the port ends every kept tunnel that waits for its
next request, and every other one once its answer is sent (so that new rules,
"connect" ones too, meet new connections); it answers 200 once the waiting
ones are closed.

A plain "GET /rescan" on the port (no tunnel) re-reads the published folders
at once and answers 200 when done: publishing a big file then asking for a
rescan keeps its compression out of the client's timed requests. Every
request re-reads them too, cheaply (sizes, times and inodes), unless
--static says that they do not change (benchmarks of many files).

Usage: update_server.py --state DIR --product DIR [--extras DIR] [--host NAME]...
       [--login L --password P --software S] [--port N] [--ready-file FILE]
       [--cache DIR] [--exit-with-parent] [--static]
The ready line, {"port": N, "ca": PATH, "state": DIR}, is printed on stdout
and, with --ready-file, written there (atomically).
"""

import argparse
import base64
import json
import os
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse
import zlib

sys.dont_write_bytecode = True     # no __pycache__ in the source tree
from server_catalog import Catalog, CHUNK
from server_certificates import Certificates
from server_rules import RuleBook, RuleError

DEFAULT_HOST = "update.velk-solmere.com"
MAX_HEAD = 64 * 1024
MAX_BODY = 1 << 20
LOGGED_ANSWER_LIMIT = 1 << 20
REASONS = {200: "OK", 301: "Moved Permanently", 302: "Found", 303: "See Other",
           307: "Temporary Redirect", 400: "Bad Request", 401: "Unauthorized",
           403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed",
           411: "Length Required", 500: "Internal Server Error",
           502: "Bad Gateway", 503: "Service Unavailable"}


class Body:
    """An answer body: bytes in memory or a file, with byte flips applied
    while it is sent."""

    def __init__(self, data=b"", path=None):
        self.data = data
        self.path = path
        self.length = os.path.getsize(path) if path else len(data)
        self.flips = {}   # offset -> xor mask

    def head(self, n):
        if self.path:
            with open(self.path, "rb") as f:
                return f.read(n)
        return self.data[:n]

    def chunks(self):
        offset = 0
        for chunk in self._raw_chunks():
            end = offset + len(chunk)
            touched = [p for p in self.flips if offset <= p < end]
            if touched:
                chunk = bytearray(chunk)
                for p in touched:
                    chunk[p - offset] ^= self.flips[p]
                chunk = bytes(chunk)
            yield chunk
            offset = end

    def _raw_chunks(self):
        if not self.path:
            for start in range(0, len(self.data), CHUNK):
                yield self.data[start:start + CHUNK]
            return
        with open(self.path, "rb") as f:
            while True:
                chunk = f.read(CHUNK)
                if not chunk:
                    return
                yield chunk

    def in_memory(self):
        return b"".join(self.chunks()) if not self.path else None


class Answer:
    def __init__(self, status, body=None, content_type="text/plain; charset=utf-8"):
        self.status = status
        self.body = body if body is not None else Body()
        self.content_type = content_type
        self.headers = []
        self.send_limit = None    # bytes of the body sent before the connection ends
        self.reset = False        # end with a reset instead of a close
        self.stall = 0            # seconds of silence before the connection ends
        self.stall_after = None   # bytes of the body sent before the stall
        self.raw = None           # bytes sent as the whole answer, head included
        self.raw_keep = False     # the tunnel stays open after the raw bytes
        self.endless = None       # (first bytes, fill, seconds, byte limit) of a body without end
        self.drip = None          # (seconds between pieces, bytes a piece) of the body
        self.file = None          # the PublishedFile of a content answer
        self.hangup = False       # close at once, answering nothing
        self.close = False        # close after the answer, even when it says keep-alive
        self.excess = None        # (bytes, apart, delay) sent after the body, beyond its length

    def ends_cleanly(self):
        """The whole answer goes out as announced, so the tunnel can serve
        another request."""
        return ((self.raw is None or self.raw_keep) and self.endless is None and not self.stall
                and self.send_limit is None and not self.reset and not self.hangup
                and not self.close)


def _text_answer(status, text):
    return Answer(status, Body(text.encode("utf-8")))


def _rule_bytes(rule):
    if "base64" in rule:
        return base64.b64decode(rule["base64"])
    return rule.get("text", "").encode("utf-8")


def _tail(body, n):
    """The last n bytes of a body."""
    if body.path:
        with open(body.path, "rb") as f:
            f.seek(body.length - n)
            return f.read(n)
    return body.data[-n:]


def parse_form(body):
    """Fields of an urlencoded body as (name, value) text pairs; '+' is
    kept as it is (the client encodes a space as %20)."""
    fields = []
    for piece in body.split(b"&"):
        name, _, value = piece.partition(b"=")
        fields.append((urllib.parse.unquote_to_bytes(name).decode("utf-8", "replace"),
                       urllib.parse.unquote_to_bytes(value).decode("utf-8", "replace")))
    return fields


def wants_keep_alive(version, headers):
    """Whether the request asks to keep its connection: HTTP/1.1 unless it
    says "close", HTTP/1.0 only when it says "keep-alive"."""
    tokens = set()
    for name, value in headers:
        if name.strip().lower() == "connection":
            tokens.update(t.strip().lower() for t in value.split(","))
    if version == "HTTP/1.1":
        return "close" not in tokens
    return version == "HTTP/1.0" and "keep-alive" in tokens and "close" not in tokens


def selector_of(fields):
    """(kind, value): kind "version", "name", "md5" or "invalid"."""
    fichier = dict(fields).get("fichier")
    if fichier is None:
        return "invalid", ""
    if fichier == "version.xml":
        return "version", fichier
    if fichier.startswith("?"):
        return "name", fichier[1:]
    return "md5", fichier


class UpdateServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, args):
        super().__init__(("127.0.0.1", args.port), ProxyHandler)
        self.hosts = args.host or [DEFAULT_HOST]
        self.credentials = (args.login, args.password, args.software)
        self.state = os.path.abspath(args.state)
        self.certificates = Certificates(self.state, self.hosts)
        self.catalog = Catalog(args.product, args.extras,
                               args.cache or os.path.join(self.state, "gzip"))
        self.rules = RuleBook(os.path.join(self.state, "rules.json"))
        self.static = args.static
        self._log_path = os.path.join(self.state, "requests.jsonl")
        self._log_lock = threading.Lock()
        self._sequence = 0
        self._connections = 0
        self._tunnel_lock = threading.Lock()
        self._tunnels = {}        # open tunnel -> [busy, close after the answer]
        self.catalog.refresh()

    def log(self, entry):
        with self._log_lock:
            self._sequence += 1
            entry = {"seq": self._sequence, "time": round(time.time(), 3), **entry}
            with open(self._log_path, "a", encoding="ascii") as f:
                f.write(json.dumps(entry) + "\n")

    def next_connection(self):
        with self._log_lock:
            self._connections += 1
            return self._connections

    # A tunnel is busy from its opening (its first request is on its way) and
    # from each further request's head until its answer is sent; otherwise it
    # waits for the client's next request.

    def tunnel_opened(self, tls):
        with self._tunnel_lock:
            self._tunnels[tls] = [True, False]

    def tunnel_closed(self, tls):
        with self._tunnel_lock:
            self._tunnels.pop(tls, None)

    def tunnel_busy(self, tls):
        with self._tunnel_lock:
            self._tunnels[tls][0] = True

    def tunnel_answered(self, tls):
        """False when the tunnel is to be closed now."""
        with self._tunnel_lock:
            state = self._tunnels[tls]
            state[0] = False
            return not state[1]

    def close_idle(self):
        """Ends every kept tunnel that waits for its next request, and every
        busy one after its answer."""
        with self._tunnel_lock:
            for tls, state in self._tunnels.items():
                if state[0]:
                    state[1] = True
                    continue
                try:
                    # The socket's own shutdown: the TLS layer is in use by
                    # the tunnel's thread, which then reads the end.
                    socket.socket.shutdown(tls, socket.SHUT_RDWR)
                except OSError:
                    pass

    def take_rule(self, kind, value):
        """The rule for a request, or ("error", text) when the rules file is bad."""
        try:
            return self.rules.take(kind, value), None
        except RuleError as e:
            print("update_server: %s" % e, file=sys.stderr, flush=True)
            return None, str(e)


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        sock.settimeout(60)
        # A kept tunnel answers in several writes (head, body): without this
        # the second waits for the client's delayed acknowledgement.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            head = self._read_head(sock)
        except (OSError, ValueError):
            return
        method, target, version, headers = head
        host, _, port = target.rpartition(":")
        entry = {"method": method, "path": target, "version": version,
                 "headers": headers, "host": host}
        if method in ("GET", "POST") and target in ("/rescan", "/close-idle"):
            if target == "/rescan":
                self.server.catalog.refresh()
            else:
                self.server.close_idle()
            sock.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"
                         b"Connection: close\r\n\r\n")
            return
        if method != "CONNECT":
            entry.update(status=405, rule=None)
            self.server.log(entry)
            sock.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n"
                         b"Connection: close\r\n\r\n")
            return
        if host.lower() not in (h.lower() for h in self.server.hosts) or port != "443":
            entry.update(status=403, rule=None)
            self.server.log(entry)
            sock.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n"
                         b"Connection: close\r\n\r\n")
            return
        rule, _ = self.server.take_rule("connect", host)
        connection = self.server.next_connection()
        entry.update(status=200, rule=rule and "cert:" + rule["cert"], connection=connection)
        self.server.log(entry)
        sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        context = self.server.certificates.context(rule["cert"] if rule else "good")
        try:
            tls = context.wrap_socket(sock, server_side=True)
        except OSError:
            return            # the client refused the certificate
        self.server.tunnel_opened(tls)
        try:
            while True:
                try:
                    head = self._read_head(tls)
                except ValueError:
                    return    # no further request
                self.server.tunnel_busy(tls)
                if not self._serve_request(tls, host, connection, head):
                    return
                if not self.server.tunnel_answered(tls):
                    return
        except (OSError, ValueError):
            pass              # the client went away
        finally:
            self.server.tunnel_closed(tls)
            tls.close()

    # -- reading ---------------------------------------------------------

    @staticmethod
    def _read_head(sock):
        """Request line and headers, read a byte at a time so that nothing
        after the head is consumed."""
        data = bytearray()
        while not data.endswith(b"\r\n\r\n"):
            byte = sock.recv(1)
            if not byte:
                raise ValueError("connection closed in the head")
            data += byte
            if len(data) > MAX_HEAD:
                raise ValueError("head too long")
        lines = data[:-4].decode("latin-1").split("\r\n")
        method, target, version = (lines[0].split(" ", 2) + ["", ""])[:3]
        headers = []
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers.append([name, value.strip()])
        return method, target, version, headers

    @staticmethod
    def _read_body(sock, length):
        data = bytearray()
        while len(data) < length:
            chunk = sock.recv(min(length - len(data), 65536))
            if not chunk:
                raise ValueError("connection closed in the body")
            data += chunk
        return bytes(data)

    # -- one request -----------------------------------------------------

    def _serve_request(self, tls, host, connection, head):
        """Answers one request; True when the tunnel stays open for another."""
        method, path, version, headers = head
        fields = {name.lower(): value for name, value in headers}
        if fields.get("expect", "").lower() == "100-continue":
            tls.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        body = b""
        length = fields.get("content-length")
        if length is not None:
            if not length.isdigit() or int(length) > MAX_BODY:
                return False
            body = self._read_body(tls, int(length))

        form = parse_form(body) if body else []
        kind, value = selector_of(form)
        if method != "POST" or path != "/" or length is None:
            kind = "invalid"
        rule, error = self.server.take_rule(kind, value)
        if error:
            answer = _text_answer(500, error)
        else:
            answer = self._answer(method, path, length, form, kind, value, rule)
        wanted = wants_keep_alive(version, headers)
        keep = wanted and answer.ends_cleanly()

        entry = {"method": method, "path": path, "version": version, "headers": headers,
                 "host": host, "connection": connection,
                 "body_b64": base64.b64encode(body).decode(),
                 "fields": form, "kind": kind, "value": value,
                 "dossier": dict(form).get("dossier"),
                 "rule": rule and rule["action"], "status": answer.status,
                 "answer_size": answer.body.length, "tls_resumed": tls.session_reused}
        memory = answer.body.in_memory()
        if memory is not None and len(memory) <= LOGGED_ANSWER_LIMIT:
            entry["answer_b64"] = base64.b64encode(memory).decode()
        self.server.log(entry)
        # A rule that closes after the answer still promises to keep it.
        self._send(tls, answer, wanted and (keep or answer.close))
        return keep

    def _answer(self, method, path, length, form, kind, value, rule):
        action = rule and rule["action"]
        if action == "stall" and "after" not in rule:
            answer = Answer(0)
            answer.stall = float(rule.get("seconds", 15))
            return answer
        if action == "raw":
            answer = Answer(0)
            answer.raw = _rule_bytes(rule)
            answer.raw_keep = bool(rule.get("keep"))
            return answer
        if action == "hangup":
            answer = Answer(0)
            answer.hangup = True
            answer.reset = bool(rule.get("reset"))
            return answer
        if action == "endless":
            answer = Answer(200, content_type="application/octet-stream")
            limit = rule.get("bytes")
            answer.endless = (_rule_bytes(rule), rule.get("fill", "x").encode("utf-8") or b"x",
                              float(rule.get("seconds", 300)),
                              int(limit) if limit is not None else None)
            return answer
        if action in ("status", "body"):
            answer = Answer(int(rule.get("status", 500 if action == "status" else 200)),
                            Body(_rule_bytes(rule)))
            if action == "body":
                answer.content_type = "text/xml"
            return answer
        if action == "redirect":
            answer = Answer(int(rule.get("status", 302)), Body(b"Moved"))
            answer.headers.append(("Location",
                                   rule.get("location", "https://moved.invalid/")))
            return answer
        if action == "empty":
            return Answer(200)

        answer = self._normal_answer(method, path, length, form, kind, value)
        self._apply(rule, answer)
        return answer

    def _normal_answer(self, method, path, length, form, kind, value):
        if method != "POST":
            return _text_answer(405, "POST only")
        if path != "/":
            return _text_answer(404, "Not found")
        if length is None:
            return _text_answer(411, "Content-Length required")
        given = dict(form)
        login = (given.get("login"), given.get("motdepasse"), given.get("logiciel"))
        if login != self.server.credentials:
            return _text_answer(403, "Access denied")
        catalog = self.server.catalog
        if not self.server.static:
            catalog.refresh()
        if kind == "version":
            return Answer(200, Body(catalog.version_list()), "text/xml")
        if kind == "name":
            return Answer(200, Body(catalog.lookup(value, given.get("dossier", ""))),
                          "text/xml")
        if kind == "md5":
            found = catalog.by_md5(value)
            if not found:
                return _text_answer(404, "Unknown file")
            answer = Answer(200, Body(path=found.gz_path), "application/octet-stream")
            answer.file = found
            return answer
        return _text_answer(400, "No file requested")

    def _apply(self, rule, answer):
        action = rule and rule["action"]
        body = answer.body
        if action == "corrupt":
            middle = body.length // 2
            body.flips = {p: 0xFF for p in range(middle, min(middle + 16, body.length))}
        elif action == "wrong_md5gz":
            if body.head(4) == b"\x1f\x8b\x08\x00":     # no flags: byte 4 is the mtime
                body.flips = {4: 0x01}
        elif action == "zlib":
            if answer.file:
                answer.body = Body(path=self.server.catalog.zlib_body(answer.file))
            else:
                answer.body = Body(zlib.compress(body.in_memory()))
        elif action == "truncate":
            answer.send_limit = int(rule.get("bytes", body.length // 2))
        elif action == "reset":
            answer.send_limit = int(rule.get("after", body.length // 2))
            answer.reset = True
        elif action == "stall":
            answer.stall_after = int(rule["after"])
            answer.stall = float(rule.get("seconds", 15))
        elif action == "drip":
            answer.drip = (float(rule.get("interval", 1)), max(1, int(rule.get("bytes", 1))))
        elif action == "close":
            answer.close = True
        elif action == "excess":
            answer.excess = (_rule_bytes(rule), bool(rule.get("apart")),
                             float(rule.get("delay", 0)))
        elif action == "trailer":
            # ISIZE, the last four bytes, little-endian
            if body.length >= 18:
                tail = _tail(body, 4)
                wanted = struct.pack("<I", int(rule.get("isize", 0xFFFFFFFF)) & 0xFFFFFFFF)
                body.flips = {body.length - 4 + i: tail[i] ^ wanted[i] for i in range(4)
                              if tail[i] != wanted[i]}

    # -- sending ---------------------------------------------------------

    def _send(self, tls, answer, keep_alive):
        if answer.hangup:
            if answer.reset:
                tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return
        if answer.raw is not None:
            tls.sendall(answer.raw)
            return
        if answer.stall and answer.stall_after is None:
            time.sleep(answer.stall)
            return
        head = ["HTTP/1.1 %d %s" % (answer.status, REASONS.get(answer.status, "Status")),
                "Content-Type: " + answer.content_type]
        if answer.endless is None:
            head.append("Content-Length: %d" % answer.body.length)
        head.append("Connection: keep-alive" if keep_alive else "Connection: close")
        head += ["%s: %s" % header for header in answer.headers]
        tls.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        if answer.endless is not None:
            self._send_endless(tls, *answer.endless)
            return
        if answer.excess is not None:
            extra, apart, delay = answer.excess
            body = b"".join(answer.body.chunks())
            if apart or delay:
                tls.sendall(body)
                time.sleep(delay)
                tls.sendall(extra)
            else:
                tls.sendall(body + extra)             # one TLS record
            return
        left = answer.body.length
        if answer.send_limit is not None:
            left = answer.send_limit
        if answer.stall_after is not None:
            left = answer.stall_after
        pieces_sent = 0
        started = time.monotonic()
        for chunk in answer.body.chunks():
            if left <= 0:
                break
            if answer.drip is not None:
                interval, size = answer.drip
                for i in range(0, min(len(chunk), left), size):
                    tls.sendall(chunk[i:min(i + size, left)])      # one TLS record each
                    pieces_sent += 1
                    time.sleep(max(0.0, started + pieces_sent * interval - time.monotonic()))
            else:
                tls.sendall(chunk[:left])
            left -= len(chunk)
        if answer.stall_after is not None:
            time.sleep(answer.stall)
        if answer.reset:
            tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

    @staticmethod
    def _send_endless(tls, first, fill, seconds, limit):
        """Sends first, then fill until the client goes away, the time is up
        or limit bytes (when given) have gone."""
        if limit is not None:
            first = first[:limit]
        tls.sendall(first)
        sent = len(first)
        chunk = fill * max(1, CHUNK // len(fill))
        deadline = time.time() + seconds
        while time.time() < deadline and (limit is None or sent < limit):
            piece = chunk if limit is None else chunk[:limit - sent]
            tls.sendall(piece)
            sent += len(piece)


def _parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--state", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--extras")
    parser.add_argument("--host", action="append",
                        help="served host name (repeatable); default " + DEFAULT_HOST)
    parser.add_argument("--login", default="tester")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--software", default="VELK")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ready-file")
    parser.add_argument("--cache", help="gzip cache folder; default <state>/gzip")
    parser.add_argument("--exit-with-parent", action="store_true")
    parser.add_argument("--static", action="store_true",
                        help="read the published folders only at start and on /rescan")
    return parser.parse_args(argv)


def _exit_with_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main(argv):
    args = _parse_args(argv)
    os.makedirs(args.state, exist_ok=True)
    server = UpdateServer(args)
    ready = json.dumps({"port": server.server_address[1],
                        "ca": server.certificates.ca_path, "state": server.state})
    if args.ready_file:
        temp = args.ready_file + ".tmp"
        with open(temp, "w") as f:
            f.write(ready + "\n")
        os.replace(temp, args.ready_file)
    print(ready, flush=True)
    if args.exit_with_parent:
        threading.Thread(target=_exit_with_parent, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main(sys.argv[1:])
