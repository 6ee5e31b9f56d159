"""Misbehaviour rules, read from <state>/rules.json.

The file holds a JSON list of rules (or an object whose "rules" is that list).
Tests replace it atomically; it is read again whenever its inode, time or size
changed, and a new file starts every rule's counts afresh. The first rule that
matches a request and still has uses left applies.

A rule:
  "on"      "version" (fichier=version.xml), "name" (fichier=?NAME),
            "md5" (fichier=MD5), "any" (every request inside a tunnel), or
            "connect" (a CONNECT, for the "cert" action); default "any"
  "value"   optional exact match: NAME without "?", the MD5, the CONNECT host
  "skip"    matching requests let through before the rule applies; default 0
  "count"   times the rule applies; absent or negative: forever
  "action"  one of ACTIONS, with its parameters:
    status       answer "status" (default 500) with "text" or "base64" as body
    body         answer "status" (default 200) with the exact bytes of
                 "base64" (or "text", UTF-8): any list text verbatim
    redirect     answer "status" (default 302) with Location: "location"
    empty        answer 200 with an empty body
    truncate     announce the whole body, send "bytes" of it (default half), close
    corrupt      flip 16 bytes in the middle of the body (same length)
    wrong_md5gz  another valid gzip of the same content (header mtime 1)
    zlib         the content in zlib format instead of gzip
    stall        read the request, send nothing for "seconds" (default 15), close;
                 with "after": send the head and that many bytes of the body first
    reset        send "after" bytes of the body (default half), then reset
    raw          send the exact bytes of "base64" (or "text") as the whole answer,
                 status line and head included, then close; with "keep": true
                 the tunnel stays open for the next request (an answer whose
                 head lies about its length, or that holds more than one)
    hangup       read the request, answer nothing and close at once; with
                 "reset": true, reset the connection instead
    close        answer as usual, then close the tunnel although the answer
                 said that it stays open (a server that drops a kept
                 connection between requests)
    excess       answer as usual, then send the bytes of "base64" (or "text")
                 beyond the announced length, in the same write as the body
                 (with "apart": true, in a write of their own; with "delay",
                 that many seconds later); the tunnel stays open
    endless      answer 200 with no length and a body that never ends: "base64"
                 (or "text") once, then "fill" (default "x") again and again,
                 for at most "seconds" (default 300), or until "bytes" of the
                 body have gone, then close
    drip         send the head at once, then the body "bytes" bytes at a time
                 (default 1), each piece in its own TLS record, one every
                 "interval" seconds (default 1), on a steady clock: a late
                 piece is made up for, so the pace holds on a busy machine
    trailer      the file's gzip body with the size in its trailer replaced by
                 "isize" (default 0xFFFFFFFF): a trailer that lies
    cert         (on "connect") TLS with the certificate "cert": "wrong_host",
                 "untrusted" or "expired"
"""

import json
import os
import threading

ACTIONS = ("status", "body", "redirect", "empty", "truncate", "corrupt",
           "wrong_md5gz", "zlib", "stall", "reset", "cert", "raw", "endless", "drip",
           "trailer", "hangup", "close", "excess")
KINDS = ("version", "name", "md5", "any", "connect")
CERTS = ("wrong_host", "untrusted", "expired")


class RuleError(Exception):
    pass


def _check(rule):
    if not isinstance(rule, dict):
        raise RuleError("a rule must be an object: %r" % (rule,))
    kind = rule.get("on", "any")
    action = rule.get("action")
    if kind not in KINDS:
        raise RuleError("unknown \"on\": %r" % (kind,))
    if action not in ACTIONS:
        raise RuleError("unknown \"action\": %r" % (action,))
    if (kind == "connect") != (action == "cert"):
        raise RuleError("\"cert\" goes with \"on\": \"connect\", and only it")
    if action == "cert" and rule.get("cert") not in CERTS:
        raise RuleError("unknown \"cert\": %r" % (rule.get("cert"),))
    return rule


class RuleBook:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()
        self._signature = None
        self._rules = []
        self._seen = []      # matching requests per rule
        self._used = []      # applications per rule

    def take(self, kind, value):
        """The rule to apply to a request of kind ("version", "name", "md5",
        "connect" or "invalid") and value, or None; counts the use."""
        with self._lock:
            self._reload()
            for i, rule in enumerate(self._rules):
                on = rule.get("on", "any")
                if on != kind and not (on == "any" and kind != "connect"):
                    continue
                if "value" in rule and rule["value"] != value:
                    continue
                count = rule.get("count", -1)
                if count >= 0 and self._used[i] >= count:
                    continue
                self._seen[i] += 1
                if self._seen[i] <= rule.get("skip", 0):
                    continue
                self._used[i] += 1
                return rule
            return None

    def _reload(self):
        try:
            st = os.stat(self._path)
        except FileNotFoundError:
            self._signature, self._rules = None, []
            return
        signature = (st.st_ino, st.st_mtime_ns, st.st_size)
        if signature == self._signature:
            return
        try:
            with open(self._path, "rb") as f:
                data = json.loads(f.read().decode("utf-8"))
        except ValueError as e:
            raise RuleError("rules.json: %s" % e)
        if isinstance(data, dict):
            data = data.get("rules", [])
        if not isinstance(data, list):
            raise RuleError("rules.json: a list of rules is expected")
        self._rules = [_check(rule) for rule in data]
        self._seen = [0] * len(self._rules)
        self._used = [0] * len(self._rules)
        self._signature = signature
