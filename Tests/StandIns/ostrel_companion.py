#!/usr/bin/env python3
"""A stand-in of the companion tool's two loopback services for tests: its ledger viewer
(--role viewer) and its intent bridge (--role bridge).

Listens on the IPv4 loopback address on the port given with --port (0, the default, picks a
free one) and prints "PORT <n>" on its first line of standard output once it listens.

Both roles take POST /api/call {"method": ..., "params": {...}} under "Authorization: Bearer
<--token>" (another or no token: 401 {"ok": false, "error": "unauthorized"}) and answer
{"ok": true, "result": ...} or {"ok": false, "error": <code>, "message": <text>}.

Viewer: GET /health -> {"ok": true, "version", "db"}. The results of the read methods come
from --state FILE ({"results": {<method>: <result>}}), else from a small built-in ledger;
"awareness_summary" answers {"unchanged": true, ...} when params.ifCursor is the summary's
cursor. A method without a result answers 200 {"ok": false, "error": "unknown_method"}.
--results FILE ({<method>: <result>}) puts those results in place of the ones for the same
methods, leaving the others as they are. A result {"$sequence": [<result>...]} answers its
results in turn, the last one from then on.

Bridge: "accept_decision", "retire_decision" and "promote_lesson" change the records of
--state FILE ({"records": {<id>: {"status", "updatedAt"}}, "investigations": [<id>...]}, else
built-in ones): a params.expected.updatedAt that differs from the record's is refused with 409
{"error": "conflict", "message": "stale: ..."}, an unknown record with 404 "not_found". A
request id seen before is answered with its first result and applied only once.
"attach_investigation" needs a known investigation; "add_observation" records the summary.

--mode MODE or --mode METHOD=MODE (repeatable) changes how calls answer:
  normal; ok-false:CODE:MESSAGE (200, "ok" false); http:STATUS[:CODE[:MESSAGE]] (that status
  with a JSON error object); http-text:STATUS (that status with an HTML body); redirect (302
  with Location and Set-Cookie); non-json (200 with HTML); oversized (200 with a valid envelope
  of more than 1 MiB); sized:N (200 with a valid envelope of exactly N bytes); silence (never answers); 503-once (503 the first time, then normal).
--log FILE appends one JSON line per request: verb, path, headers, body and, for calls, the
method, the request id and whether the bridge applied it.
"""

import argparse
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CAP = 1048576


def builtin_viewer_results():
    investigation = {
        "id": "inv_1", "title": "Flaky checkout test", "source": "ci", "status": "open",
        "severity": "high", "summary": "Fails one run in ten",
        "createdAt": "2026-01-05T09:00:00Z", "updatedAt": "2026-01-06T10:30:00.250Z",
    }
    decision = {
        "id": "dec_1", "summary": "Pin the clock in the checkout test",
        "rationale": "The failure follows midnight", "status": "proposed",
        "investigationId": "inv_1", "createdAt": "2026-01-06T10:00:00Z",
        "updatedAt": "2026-01-06T10:30:00.250Z", "patchDigest": "sha256:abc",
    }
    lesson = {
        "id": "les_1", "summary": "Tests must not read the wall clock",
        "conditions": ["time-dependent tests"], "status": "proposed",
        "investigationId": "inv_1", "createdAt": "2026-01-04T08:00:00Z",
        "updatedAt": "2026-01-06T11:00:00Z",
    }
    return {
        "list_investigations": {"investigations": [investigation]},
        "get_investigation": {
            "investigation": investigation, "observations": [{"kind": "note"}],
            "findings": [], "decisions": [decision], "tasks": [], "lessons": [lesson],
            "contributions": [],
        },
        "needs_attention": {
            "proposedDecisions": [decision], "lessonsInFlight": [lesson],
            "reviewFlagsByDecision": {"dec_1": [{"lessonId": "les_0", "lessonSummary": "Earlier",
                                                 "lessonStatus": "verified"}]},
            "reviewByDecision": {"dec_1": {"findingId": "fnd_1", "patchDigest": "sha256:abc"}},
        },
        "get_lesson": {
            "lesson": {"id": "les_1", "investigationId": "inv_1"},
            "evidence": [{"artifactId": "rep_7", "relation": "supports",
                          "note": "verification for tested"}],
        },
        "recall": {"results": [{
            "objectType": "lesson", "id": "les_1", "investigationId": "inv_1",
            "title": "Tests must not read the wall clock", "score": 0.92, "tier": "exact",
            "matchedField": "summary", "snippet": "must not read the wall clock",
            "current": True}]},
        "list_lessons": {"lessons": [lesson]},
        "awareness_summary": {
            "cursor": "c-1", "generatedAt": "2026-01-06T12:00:00Z",
            "window": {"since": "2026-01-05T12:00:00Z", "hours": 24},
            "counts": {"needsYou": {"decisions": 1, "lessons": 1, "total": 2}, "active": 1,
                       "blocked": 0, "open": 1, "resolvedRecent": 0,
                       "resolvedRecentImportant": 0, "cleanRecent": 3},
            "needsYou": [{"kind": "decision", "id": "dec_1", "investigationId": "inv_1",
                          "investigationTitle": "Flaky checkout test",
                          "summary": "Pin the clock in the checkout test",
                          "createdAt": "2026-01-06T10:00:00Z", "reviewFlagCount": 1}],
            "active": [{"investigationId": "inv_1", "title": "Flaky checkout test",
                        "status": "open", "updatedAt": "2026-01-06T10:30:00Z",
                        "currentTask": None}],
            "blocked": [], "resolvedRecent": [],
            "truncated": {"needsYou": False, "active": False, "blocked": False,
                          "resolvedRecent": False},
            "operations": {"deliveries": {"received": 4, "failed": 0, "awaitingObject": 0},
                           "autoPrepareFailedRecent": 0},
        },
    }


def builtin_bridge_state():
    return {
        "records": {
            "dec_1": {"status": "proposed", "updatedAt": "2026-01-06T10:30:00.250Z"},
            "les_1": {"status": "proposed", "updatedAt": "2026-01-06T11:00:00Z"},
        },
        "investigations": ["inv_1"],
    }


class Companion:
    def __init__(self, role, token, state, modes, log_path):
        self.role = role
        self.token = token
        self.state = state
        self.modes = modes
        self.log_path = log_path
        self.lock = threading.Lock()
        self.answered = {}  # request id -> (status, body)
        self.seen_once = set()
        self.stamps = 0
        self.turns = {}  # method -> calls answered from a "$sequence"

    def mode_for(self, method):
        return self.modes.get(method, self.modes.get("*", "normal"))

    def log(self, entry):
        if not self.log_path:
            return
        with self.lock, open(self.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def next_stamp(self):
        self.stamps += 1
        return "2026-02-01T00:00:%02dZ" % (self.stamps % 60)

    # The viewer's reads.
    def viewer_call(self, method, params):
        results = self.state.get("results", {})
        if method not in results:
            return 200, {"ok": False, "error": "unknown_method",
                         "message": "unknown method %s" % method}
        result = results[method]
        if isinstance(result, dict) and isinstance(result.get("$sequence"), list):
            with self.lock:
                turn = self.turns.get(method, 0)
                self.turns[method] = turn + 1
            answers = result["$sequence"]
            result = answers[min(turn, len(answers) - 1)]
        if method == "awareness_summary":
            cursor = params.get("ifCursor")
            if isinstance(cursor, str) and cursor and cursor == result.get("cursor"):
                return 200, {"ok": True, "result": {
                    "unchanged": True, "cursor": cursor,
                    "generatedAt": result.get("generatedAt")}}
        return 200, {"ok": True, "result": result}

    # The bridge's writes; the caller holds the lock.
    def bridge_call(self, method, params):
        request_id = params.get("requestId")
        if not isinstance(request_id, str) or not request_id:
            return 400, {"ok": False, "error": "validation", "message": "requestId missing"}, False
        if request_id in self.answered:
            status, body = self.answered[request_id]
            return status, body, False
        status, body, applied = self.apply(method, params)
        if status == 200:
            self.answered[request_id] = (status, body)
        return status, body, applied

    def apply(self, method, params):
        records = self.state.setdefault("records", {})
        if method in ("accept_decision", "retire_decision", "promote_lesson"):
            key = params.get("lessonId" if method == "promote_lesson" else "decisionId")
            record = records.get(key)
            if record is None:
                return 404, {"ok": False, "error": "not_found",
                             "message": "no record %s" % key}, False
            expected = params.get("expected")
            stamp = expected.get("updatedAt") if isinstance(expected, dict) else None
            if stamp != record["updatedAt"]:
                return 409, {"ok": False, "error": "conflict",
                             "message": "stale: %s was updated at %s" % (key, record["updatedAt"])
                             }, False
            if method == "accept_decision":
                record["status"] = "accepted"
            elif method == "retire_decision":
                record["status"] = "retired"
            else:
                record["status"] = params.get("to")
            record["updatedAt"] = self.next_stamp()
            return 200, {"ok": True, "result": {"id": key, "status": record["status"],
                                                "updatedAt": record["updatedAt"]}}, True
        if method == "attach_investigation":
            investigation = params.get("investigationId")
            if investigation not in self.state.get("investigations", []):
                return 404, {"ok": False, "error": "not_found",
                             "message": "no investigation %s" % investigation}, False
            self.state.setdefault("attached", {})[params.get("externalId")] = investigation
            return 200, {"ok": True, "result": {"id": investigation,
                                                "externalId": params.get("externalId"),
                                                "status": "attached"}}, True
        if method == "add_observation":
            self.state.setdefault("observations", []).append(params.get("summary"))
            return 200, {"ok": True, "result": {"id": "obs_%d" % len(self.state["observations"]),
                                                "status": "recorded"}}, True
        return 200, {"ok": False, "error": "unknown_method",
                     "message": "unknown method %s" % method}, False


def make_handler(companion):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send(self, status, body, content_type="application/json", extra=None):
            data = body if isinstance(body, bytes) else json.dumps(body).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for name, value in (extra or {}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def headers_seen(self):
            return {"authorization": self.headers.get("Authorization"),
                    "contentType": self.headers.get("Content-Type"),
                    "cookie": self.headers.get("Cookie")}

        def do_GET(self):
            companion.log({"verb": "GET", "path": self.path, "headers": self.headers_seen()})
            if self.path == "/health" and companion.role == "viewer":
                self.send(200, {"ok": True, "version": "0.9.1", "db": "/tmp/ledger.db"})
            else:
                self.send(404, {"ok": False, "error": "not_found", "message": "Not found."})

        def answer_in_mode(self, mode, method):
            """Answers as the mode says; False when the call is to be answered normally."""
            if mode == "normal":
                return False
            if mode == "503-once":
                with companion.lock:
                    first = method not in companion.seen_once
                    companion.seen_once.add(method)
                if not first:
                    return False
                self.send(503, {"ok": False, "error": "unavailable", "message": "Starting up."})
                return True
            if mode.startswith("ok-false:"):
                _, code, message = (mode.split(":", 2) + ["", ""])[:3]
                body = {"ok": False}
                if code:
                    body["error"] = code
                if message:
                    body["message"] = message
                self.send(200, body)
                return True
            if mode.startswith("http:"):
                parts = mode.split(":", 3)
                body = {"ok": False}
                if len(parts) > 2 and parts[2]:
                    body["error"] = parts[2]
                if len(parts) > 3 and parts[3]:
                    body["message"] = parts[3]
                self.send(int(parts[1]), body)
                return True
            if mode.startswith("http-text:"):
                self.send(int(mode.split(":")[1]), b"<html><body>nope</body></html>",
                          "text/html")
                return True
            if mode == "redirect":
                self.send(302, {"ok": True, "result": {}},
                          extra={"Location": "/elsewhere", "Set-Cookie": "session=1; Path=/"})
                return True
            if mode == "non-json":
                self.send(200, b"<html>hello</html>", "text/html")
                return True
            if mode == "oversized" or mode.startswith("sized:"):
                size = CAP + 100 if mode == "oversized" else int(mode.split(":")[1])
                frame = json.dumps({"ok": True, "result": {"items": [], "pad": ""}})
                pad = "x" * (size - len(frame))
                self.send(200, {"ok": True, "result": {"items": [], "pad": pad}})
                return True
            if mode == "silence":
                time.sleep(120)
                return True
            self.send(500, {"ok": False, "error": "bad_mode", "message": mode})
            return True

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            raw = self.rfile.read(length)
            try:
                call = json.loads(raw.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                call = None
            entry = {"verb": "POST", "path": self.path, "headers": self.headers_seen(),
                     "body": raw.decode("utf-8", "replace")}
            if isinstance(call, dict):
                entry["method"] = call.get("method")
                params = call.get("params")
                if isinstance(params, dict):
                    entry["requestId"] = params.get("requestId")

            def finish(status, body, applied=False):
                entry["status"] = status
                entry["applied"] = applied
                companion.log(entry)
                self.send(status, body)

            if self.path != "/api/call":
                finish(404, {"ok": False, "error": "not_found", "message": "Not found."})
                return
            if self.headers.get("Authorization") != "Bearer " + companion.token:
                finish(401, {"ok": False, "error": "unauthorized", "message": "Bad token."})
                return
            if not isinstance(call, dict) or not isinstance(call.get("method"), str) \
                    or not isinstance(call.get("params"), dict):
                finish(400, {"ok": False, "error": "validation", "message": "Bad call."})
                return
            method = call["method"]
            params = call["params"]
            mode = companion.mode_for(method)
            if mode != "normal" and not (mode == "503-once" and method in companion.seen_once):
                entry["status"] = "mode " + mode
                companion.log(entry)
                if self.answer_in_mode(mode, method):
                    return
            if companion.role == "viewer":
                status, body = companion.viewer_call(method, params)
                finish(status, body)
            else:
                with companion.lock:
                    status, body, applied = companion.bridge_call(method, params)
                finish(status, body, applied)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--role", choices=["viewer", "bridge"], required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--token", default="secret-token")
    parser.add_argument("--state")
    parser.add_argument("--results")
    parser.add_argument("--mode", action="append", default=[])
    parser.add_argument("--log")
    args = parser.parse_args()

    if args.state:
        with open(args.state, encoding="utf-8") as f:
            state = json.load(f)
    else:
        state = {"results": builtin_viewer_results()} if args.role == "viewer" \
            else builtin_bridge_state()
    if args.role == "viewer" and "results" not in state:
        state["results"] = builtin_viewer_results()
    if args.results:
        with open(args.results, encoding="utf-8") as f:
            state.setdefault("results", {}).update(json.load(f))
    modes = {}
    for item in args.mode:
        method, sep, mode = item.partition("=")
        if sep and not method.startswith(("ok-false", "http")):
            modes[method] = mode
        else:
            modes["*"] = item

    companion = Companion(args.role, args.token, state, modes, args.log)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(companion))
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
