#!/usr/bin/python3
"""Tests of the local update server, through its proxy, with Python's own
HTTPS client verifying the server against the run's CA."""

import base64
import gzip
import hashlib
import http.client
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "update_server.py")
HOST = "update.velk-solmere.com"
LOGIN = b"login=tester&motdepasse=secret&logiciel=VELK"
BIG = bytes(range(256)) * 10000 + os.urandom(500000)    # several send chunks


def md5(data):
    return hashlib.md5(data).hexdigest()


class UpdateServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="velk-server-test-")
        cls.state = os.path.join(cls.root, "state")
        cls.product = os.path.join(cls.root, "product")
        cls.extras = os.path.join(cls.root, "extras")
        cls.files = {"a.dll": b"alpha", "Sub/Deeper/b.ocx": b"bravo & <co>",
                     "Sub/big.bin": BIG, "z.txt": b""}
        for rel, data in cls.files.items():
            cls.write(cls.product, rel, data)
        cls.write(cls.extras, "SolmereVUZ.exe", b"updater")
        cls.write(cls.extras, "Setups/a.dll", b"alpha from extras")
        ready = os.path.join(cls.root, "ready.json")
        errors = os.path.join(cls.root, "server.err")
        with open(errors, "wb") as err:
            cls.process = subprocess.Popen(
                [sys.executable, SERVER, "--state", cls.state, "--product", cls.product,
                 "--extras", cls.extras, "--ready-file", ready],
                stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.time() + 30
        while not os.path.exists(ready):
            if time.time() > deadline or cls.process.poll() is not None:
                cls.process.kill()
                with open(errors) as err:
                    raise RuntimeError("the server did not start:\n" + err.read())
            time.sleep(0.05)
        with open(ready) as f:
            info = json.load(f)
        cls.port = info["port"]
        cls.tls = ssl.create_default_context(cafile=info["ca"])

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait()
        shutil.rmtree(cls.root)

    def tearDown(self):
        self.set_rules([])

    @staticmethod
    def write(root, rel, data):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)

    def set_rules(self, rules):
        path = os.path.join(self.state, "rules.json")
        with open(path + ".tmp", "w") as f:
            json.dump(rules, f)
        os.replace(path + ".tmp", path)

    def connection(self, host=HOST, timeout=10):
        conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=timeout,
                                           context=self.tls)
        conn.set_tunnel(host, 443)
        return conn

    def post(self, selector, login=LOGIN, timeout=10):
        """(status, headers, body) of one exchange."""
        conn = self.connection(timeout=timeout)
        try:
            conn.request("POST", "/", login + selector, {
                "Content-Type": "application/x-www-form-urlencoded"})
            response = conn.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            conn.close()

    def entries(self, xml):
        fichiers = ET.fromstring(xml).find("fichiers")
        return [{child.tag: child.text or "" for child in f}
                for f in fichiers.findall("fichier")]

    def requests(self):
        with open(os.path.join(self.state, "requests.jsonl")) as f:
            return [json.loads(line) for line in f]

    # -- answers ---------------------------------------------------------

    def test_version_list_describes_every_product_file(self):
        status, headers, body = self.post(b"&fichier=version.xml")
        self.assertEqual(200, status)
        self.assertTrue(body.startswith(
            b'<?xml version="1.0" encoding="UTF-8"?><VUZ><fichiers><fichier><nom>'))
        entries = self.entries(body)
        self.assertEqual([("", "a.dll"), ("", "z.txt"), ("Sub", "big.bin"),
                          ("Sub\\Deeper", "b.ocx")],
                         [(e["dossier"], e["nom"]) for e in entries])
        for e in entries:
            with self.subTest(name=e["nom"]):
                content = self.files[(e["dossier"] + "/" + e["nom"]).lstrip("/")
                                     .replace("\\", "/")]
                self.assertEqual(md5(content), e["md5"])
                self.assertEqual(str(len(content)), e["taille"])
                status, _, gz = self.post(b"&fichier=" + e["md5"].encode())
                self.assertEqual(200, status)
                self.assertEqual(e["md5gz"], md5(gz))
                self.assertEqual(str(len(gz)), e["taillegz"])
                self.assertEqual(content, gzip.decompress(gz))
                self.assertEqual(b"\x1f\x8b\x08\x00\x00\x00\x00\x00", gz[:8])

    def test_name_lookup_answers_one_entry(self):
        cases = [  # name, dossier as sent, expected (dossier, content) or None
            (b"SolmereVUZ.exe", b"", ("", b"updater")),
            (b"b.ocx", b"sub%5CDEEPER", ("Sub\\Deeper", b"bravo & <co>")),
            (b"b.ocx", b"Sub%2FDeeper%2F", ("Sub\\Deeper", b"bravo & <co>")),
            (b"a.dll", b"", ("", b"alpha")),
            (b"a.dll", b"Setups", ("Setups", b"alpha from extras")),
            (b"B.OCX", b"Sub%5CDeeper", None),
            (b"b.ocx", b"", None),
            (b"missing.dll", b"", None),
        ]
        for name, dossier, expected in cases:
            with self.subTest(name=name, dossier=dossier):
                status, _, body = self.post(b"&fichier=%3F" + name + b"&dossier=" + dossier)
                self.assertEqual(200, status)
                entries = self.entries(body)
                if expected is None:
                    self.assertEqual([], entries)
                    continue
                self.assertEqual(1, len(entries))
                self.assertEqual(name.decode(), entries[0]["nom"])
                self.assertEqual(expected[0], entries[0]["dossier"])
                self.assertEqual(md5(expected[1]), entries[0]["md5"])

    def test_unknown_md5_is_not_found(self):
        self.assertEqual(404, self.post(b"&fichier=" + md5(b"nothing").encode())[0])

    def test_wrong_login_fields_are_refused(self):
        for login in (b"login=tester&motdepasse=wrong&logiciel=VELK",
                      b"login=other&motdepasse=secret&logiciel=VELK",
                      b"login=tester&motdepasse=secret&logiciel=XYZ",
                      b"login=tester&motdepasse=secret"):
            with self.subTest(login=login):
                status, _, body = self.post(b"&fichier=version.xml", login=login)
                self.assertEqual(403, status)
                self.assertEqual(b"Access denied", body)

    def test_published_changes_show_in_the_next_list(self):
        def listed():
            return {e["nom"]: e["md5"] for e in self.entries(self.post(b"&fichier=version.xml")[2])}
        self.write(self.product, "new.dll", b"new")
        path = os.path.join(self.product, "a.dll")
        with open(path, "wb") as f:      # in place, same size
            f.write(b"ALPHA")
        try:
            now = listed()
            self.assertEqual(md5(b"new"), now["new.dll"])
            self.assertEqual(md5(b"ALPHA"), now["a.dll"])
            self.assertEqual(200, self.post(b"&fichier=" + md5(b"ALPHA").encode())[0])
            self.assertEqual(404, self.post(b"&fichier=" + md5(b"alpha").encode())[0])
        finally:
            os.remove(os.path.join(self.product, "new.dll"))
            self.write(self.product, "a.dll", b"alpha")
        self.assertNotIn("new.dll", listed())

    def test_unknown_host_is_refused_by_the_proxy(self):
        conn = self.connection(host="example.com")
        with self.assertRaisesRegex(OSError, "403"):
            conn.request("POST", "/", LOGIN + b"&fichier=version.xml")
        conn.close()

    # -- rules -----------------------------------------------------------

    def test_answer_rules(self):
        text = b'<?xml version="1.0" encoding="ISO-8859-1"?><VUZ><fichiers/></VUZ>\xe9'
        cases = [  # rule, status, body, Location
            ({"action": "status", "status": 503, "text": "busy"}, 503, b"busy", None),
            ({"action": "body", "base64": base64.b64encode(text).decode()}, 200, text, None),
            ({"action": "redirect", "location": "https://x.invalid/"}, 302, b"Moved",
             "https://x.invalid/"),
            ({"action": "empty"}, 200, b"", None),
        ]
        for rule, status, body, location in cases:
            with self.subTest(rule=rule):
                self.set_rules([dict(rule, on="version")])
                got_status, headers, got_body = self.post(b"&fichier=version.xml")
                self.assertEqual((status, body), (got_status, got_body))
                self.assertEqual(location, headers.get("Location"))

    def test_body_rules_on_a_download(self):
        content = self.files["Sub/big.bin"]
        selector = b"&fichier=" + md5(content).encode()
        good = self.post(selector)[2]

        self.set_rules([{"on": "md5", "action": "corrupt"}])
        corrupt = self.post(selector)[2]
        self.assertEqual(len(good), len(corrupt))
        self.assertNotEqual(good, corrupt)
        self.assertEqual(good[:len(good) // 2], corrupt[:len(good) // 2])

        self.set_rules([{"on": "md5", "action": "wrong_md5gz"}])
        other = self.post(selector)[2]
        self.assertNotEqual(md5(good), md5(other))
        self.assertEqual(content, gzip.decompress(other))

        self.set_rules([{"on": "md5", "action": "zlib"}])
        self.assertEqual(content, zlib.decompress(self.post(selector)[2]))

        self.set_rules([{"on": "md5", "action": "truncate"}])
        with self.assertRaises(http.client.IncompleteRead) as caught:
            self.post(selector)
        self.assertEqual(len(good) // 2, len(caught.exception.partial))

        self.set_rules([{"on": "md5", "action": "reset", "after": 100000}])
        with self.assertRaises((ConnectionResetError, http.client.IncompleteRead)):
            self.post(selector)

    def test_stall_sends_nothing(self):
        self.set_rules([{"action": "stall", "seconds": 2}])
        started = time.time()
        with self.assertRaises(socket.timeout):
            self.post(b"&fichier=version.xml", timeout=0.5)
        self.assertLess(time.time() - started, 1.5)

    def raw_exchange(self, selector, session=None, limit=None):
        """(bytes answered, TLS session) of one exchange over a plain TLS
        socket; limit stops reading after that many bytes."""
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        sock.sendall(b"CONNECT %s:443 HTTP/1.1\r\n\r\n" % HOST.encode())
        head = b""
        while not head.endswith(b"\r\n\r\n"):
            head += sock.recv(1)
        tls = self.tls.wrap_socket(sock, server_hostname=HOST, session=session)
        body = LOGIN + selector
        tls.sendall(b"POST / HTTP/1.0\r\nHost: %s\r\nContent-Length: %d\r\n\r\n%s"
                    % (HOST.encode(), len(body), body))
        data = b""
        try:
            while limit is None or len(data) < limit:
                chunk = tls.recv(65536)
                if not chunk:
                    break
                data += chunk
            return data, tls.session
        finally:
            tls.close()

    def close_idle(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        try:
            sock.sendall(b"GET /close-idle HTTP/1.0\r\n\r\n")
            self.assertTrue(sock.recv(100).startswith(b"HTTP/1.1 200 "))
        finally:
            sock.close()

    def kept_exchange(self, conn, selector):
        """(Connection header, body) of one exchange on a kept tunnel."""
        conn.request("POST", "/", LOGIN + selector,
                     {"Content-Type": "application/x-www-form-urlencoded"})
        response = conn.getresponse()
        return response.getheader("Connection"), response.read()

    def test_a_kept_tunnel_serves_requests_in_turn_until_it_is_closed(self):
        conn = self.connection()
        try:
            for selector in (b"&fichier=version.xml", b"&fichier=%3Fa.dll&dossier="):
                self.assertEqual("keep-alive", self.kept_exchange(conn, selector)[0])
            connect, first, second = self.requests()[-3:]
            self.assertEqual("CONNECT", connect["method"])
            self.assertEqual([connect["connection"]] * 2,
                             [first["connection"], second["connection"]])
            self.close_idle()
            with self.assertRaises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLEOFError)):
                self.kept_exchange(conn, b"&fichier=version.xml")
        finally:
            conn.close()
        # HTTP/1.0 keeps the tunnel only when asked.
        data, _ = self.raw_exchange(b"&fichier=version.xml")
        self.assertIn(b"\r\nConnection: close", data.partition(b"\r\n\r\n")[0])

    def test_kept_tunnel_rules(self):
        good = self.post(b"&fichier=version.xml")[2]
        self.set_rules([{"on": "version", "action": "hangup"}])
        self.assertEqual(b"", self.raw_exchange(b"&fichier=version.xml")[0])
        self.set_rules([{"on": "version", "action": "excess", "text": "more"}])
        data, _ = self.raw_exchange(b"&fichier=version.xml")
        self.assertTrue(data.endswith(b"\r\n\r\n" + good + b"more"))
        self.set_rules([{"on": "version", "count": 1, "action": "close"}])
        conn = self.connection()
        try:
            self.assertEqual(("keep-alive", good),
                             self.kept_exchange(conn, b"&fichier=version.xml"))
            with self.assertRaises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLEOFError)):
                self.kept_exchange(conn, b"&fichier=version.xml")
        finally:
            conn.close()

    def test_raw_answers_are_sent_as_they_stand(self):
        for raw in (b"HTTP/1.1 abc\r\n\r\n<VUZ/>", b"HTTP/1.1 000 OK\r\n\r\n", b"<VUZ/>"):
            with self.subTest(raw=raw):
                self.set_rules([{"action": "raw", "base64": base64.b64encode(raw).decode()}])
                self.assertEqual(raw, self.raw_exchange(b"&fichier=version.xml")[0])

    def test_a_kept_raw_answer_leaves_the_tunnel_open(self):
        good = self.post(b"&fichier=version.xml")[2]
        raw = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok"
        self.set_rules([{"on": "version", "count": 1, "action": "raw", "keep": True,
                         "base64": base64.b64encode(raw).decode()}])
        conn = self.connection()
        try:
            self.assertEqual(("keep-alive", b"ok"),
                             self.kept_exchange(conn, b"&fichier=version.xml"))
            self.assertEqual(("keep-alive", good),
                             self.kept_exchange(conn, b"&fichier=version.xml"))
        finally:
            conn.close()

    def test_endless_body_goes_on_until_the_client_leaves(self):
        self.set_rules([{"action": "endless", "text": "<VUZ>", "fill": "ab", "seconds": 30}])
        data, _ = self.raw_exchange(b"&fichier=version.xml", limit=5 << 20)
        head, _, body = data.partition(b"\r\n\r\n")
        self.assertNotIn(b"Content-Length", head)
        self.assertTrue(body.startswith(b"<VUZ>abab"))
        self.assertGreaterEqual(len(body), 4 << 20)

    def test_endless_body_with_a_byte_limit_ends_there(self):
        self.set_rules([{"action": "endless", "text": "<VUZ>", "fill": "ab",
                         "bytes": 3000001}])
        data, _ = self.raw_exchange(b"&fichier=version.xml", limit=5 << 20)
        body = data.partition(b"\r\n\r\n")[2]
        self.assertEqual(len(body), 3000001)
        self.assertTrue(body.startswith(b"<VUZ>abab"))

    def test_drip_sends_pieces_at_a_steady_pace(self):
        selector = b"&fichier=version.xml"
        good = self.post(selector)[2]
        self.set_rules([{"on": "version", "action": "drip", "interval": 0.01, "bytes": 50}])
        started = time.time()
        data, _ = self.raw_exchange(selector)
        seconds = time.time() - started
        self.set_rules([])
        self.assertEqual(data.partition(b"\r\n\r\n")[2], good)
        pieces = (len(good) + 49) // 50
        self.assertGreaterEqual(pieces, 5)
        self.assertGreaterEqual(seconds, 0.01 * (pieces - 1))
        self.assertLess(seconds, 0.01 * pieces + 2)

    def test_drip_and_stall_after_send_part_of_the_body_slowly(self):
        content = self.files["Sub/big.bin"]
        selector = b"&fichier=" + md5(content).encode()
        good = self.post(selector)[2]
        self.set_rules([{"on": "md5", "action": "stall", "after": 1000, "seconds": 1}])
        started = time.time()
        data, _ = self.raw_exchange(selector)
        self.assertGreaterEqual(time.time() - started, 0.9)
        self.assertTrue(data.endswith(b"\r\n\r\n" + good[:1000]))

        missing = b"&fichier=%3Fmissing.dll&dossier="
        self.set_rules([{"on": "name", "action": "drip", "interval": 0.02}])
        started = time.time()
        data, _ = self.raw_exchange(missing)
        body = data.partition(b"\r\n\r\n")[2]
        self.set_rules([])
        self.assertEqual(self.post(missing)[2], body)
        self.assertGreaterEqual(time.time() - started, 0.02 * (len(body) - 1))

    def test_trailer_rule_rewrites_the_announced_size_only(self):
        content = self.files["Sub/big.bin"]
        selector = b"&fichier=" + md5(content).encode()
        good = self.post(selector)[2]
        self.set_rules([{"on": "md5", "action": "trailer"}])
        lying = self.post(selector)[2]
        self.assertEqual(good[:-4], lying[:-4])
        self.assertEqual(b"\xff\xff\xff\xff", lying[-4:])
        inflater = zlib.decompressobj(31)
        self.assertEqual(content, inflater.decompress(lying[:-4]))

    def test_the_log_tells_a_resumed_tls_session(self):
        _, session = self.raw_exchange(b"&fichier=version.xml")
        self.raw_exchange(b"&fichier=version.xml", session=session)
        first, second = self.requests()[-3], self.requests()[-1]
        self.assertEqual((False, True), (first["tls_resumed"], second["tls_resumed"]))

    def test_rule_matching_count_and_skip(self):
        self.set_rules([
            {"on": "name", "value": "a.dll", "count": 1, "action": "status", "status": 404},
            {"on": "any", "skip": 1, "count": 2, "action": "status", "status": 500}])
        a_dll = b"&fichier=%3Fa.dll&dossier="
        statuses = [self.post(s)[0] for s in
                    (b"&fichier=%3FSolmereVUZ.exe&dossier=", a_dll, a_dll,
                     b"&fichier=version.xml", b"&fichier=version.xml")]
        self.assertEqual([200, 404, 500, 500, 200], statuses)

    def test_rewritten_rules_count_afresh(self):
        rules = [{"on": "version", "count": 1, "action": "status", "status": 500}]
        for _ in range(2):
            self.set_rules(rules)
            self.assertEqual(500, self.post(b"&fichier=version.xml")[0])
            self.assertEqual(200, self.post(b"&fichier=version.xml")[0])

    def test_certificate_rules(self):
        cases = [("wrong_host", "Hostname mismatch"),
                 ("untrusted", "unable to get local issuer certificate"),
                 ("expired", "certificate has expired")]
        for cert, message in cases:
            with self.subTest(cert=cert):
                self.set_rules([{"on": "connect", "count": 1, "action": "cert", "cert": cert}])
                with self.assertRaises(ssl.SSLCertVerificationError) as caught:
                    self.post(b"&fichier=version.xml")
                self.assertIn(message, caught.exception.verify_message)
                self.assertEqual(200, self.post(b"&fichier=version.xml")[0])

    def test_bad_rules_file_answers_500(self):
        self.set_rules([{"action": "explode"}])
        status, _, body = self.post(b"&fichier=version.xml")
        self.assertEqual(500, status)
        self.assertIn(b"explode", body)

    # -- log -------------------------------------------------------------

    def test_request_log_holds_the_exchange(self):
        self.set_rules([{"on": "name", "action": "empty"}])
        form = b"&fichier=%3Fx%20%C3%A9.dll&dossier=Sub%5CDeeper"
        self.post(form)
        connect, request = self.requests()[-2:]
        self.assertEqual(("CONNECT", HOST + ":443", None),
                         (connect["method"], connect["path"], connect["rule"]))
        self.assertEqual(("POST", "/", "HTTP/1.1"),
                         (request["method"], request["path"], request["version"]))
        self.assertIn(["Content-Type", "application/x-www-form-urlencoded"],
                      request["headers"])
        self.assertEqual(LOGIN + form, base64.b64decode(request["body_b64"]))
        self.assertEqual(("name", "x \u00e9.dll", "Sub\\Deeper", "empty", 200),
                         (request["kind"], request["value"], request["dossier"],
                          request["rule"], request["status"]))
        self.assertEqual(["login", "motdepasse", "logiciel", "fichier", "dossier"],
                         [name for name, _ in request["fields"]])
        self.assertEqual("", request["answer_b64"])


if __name__ == "__main__":
    unittest.main()
