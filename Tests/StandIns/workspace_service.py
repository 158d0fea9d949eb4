#!/usr/bin/env python3
"""A stand-in of the product's workspace service for tests.

Listens on the IPv4 loopback address, on the port given with --port (0, the default, picks a
free one), and prints "PORT <n>" on its first line of standard output once it listens.

  POST /api/call   {"method": ..., "params": {...}} -> {"ok": ..., "result": ..., "message": ...}
  GET  /health     200 while it runs

Methods: list_workspaces, get_workspace_context, list_agent_sessions, list_messages,
ensure_device_workspace, observe_device_session. The data comes from --state FILE (a JSON object
with "workspaces", and "contexts", "sessions" and "messages" keyed by workspace id, and
"olderMessages": the number of older messages per workspace id), else from a small built-in
workspace.

--mode MODE (or --mode METHOD=MODE, repeatable) makes calls answer in one of these ways:
  normal, refuse-rate-limit, refuse-remote, refuse-daily-limit, refuse-paused,
  refuse-usage-unavailable, refuse (a plain refusal), error-500-message, error-500-bare,
  redirect, non-json, other-workspace, ok-without-result, null-result-message, error-object,
  dropped (a 200 whose connection closes halfway through the promised body).
--log FILE appends one JSON line per request (method, path, headers, body).
--announce TEXT prints TEXT as a second line once it listens (a tool's result line, when the
service plays one started by `tarnwick up`); --pid-file FILE then holds its process id.
"""

import argparse
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REFUSALS = {
    "refuse-rate-limit": "Device sessions can be reported only one every 5 seconds.",
    "refuse-remote": "Writes are refused while remote profile is active.",
    "refuse-daily-limit": "Cloud alpha daily write usage limit reached; resets at 00:00 UTC.",
    "refuse-paused": "cloud alpha writes are temporarily paused",
    "refuse-usage-unavailable": "cloud alpha usage control is temporarily unavailable",
    "refuse": "The workspace is archived.",
}


def builtin_state():
    alpha = {"id": "ws_alpha", "name": "Alpha", "status": "active", "description": "First"}
    beta = {"id": "ws_beta", "name": "Beta"}

    def context(ws):
        return {
            "workspace": ws,
            "goal": {"id": "goal_1", "title": "Ship the beta", "status": "open"},
            "openTasks": [{"id": "task_1", "title": "Write tests", "status": "open",
                           "detail": "Cover the client"}],
            "findings": [{"id": "finding_1", "summary": "Latency is fine",
                          "currentness": " current "}],
            "proposedDecisions": [{"id": "dec_1", "title": "Use Qt", "rationale": "Portable"}],
            "acceptedDecisions": [],
            "artifacts": [{"id": "art_1", "title": "Plan", "uriOrPath": "~/plan.md"}],
            "needsYou": [{"id": "need_1", "kind": "decision", "summary": "Approve Qt",
                          "status": "open", "reason": "Proposed"}],
            "needsAttention": [],
            "participants": [{"actor": {"actorId": "actor_1", "actorType": "human"},
                              "name": "Ana", "role": "owner"}],
            "provenanceSummary": ["created by Ana"],
            "attentionCoverage": {"completeUnderRules": True},
            "slices": {"tasks": {"truncated": False}},
        }

    def session(ws_id, n):
        return {"id": "sess_%s_%d" % (ws_id, n), "workspaceId": ws_id,
                "agentDisplayName": "Codex", "harness": "codex", "state": "running",
                "startedAt": "2026-01-01T10:00:0%dZ" % n}

    return {
        "workspaces": [alpha, beta],
        "contexts": {"ws_alpha": context(alpha), "ws_beta": context(beta)},
        "sessions": {"ws_alpha": [session("ws_alpha", 1), session("ws_alpha", 2)],
                     "ws_beta": []},
    }


class Service:
    def __init__(self, state, modes, log_path):
        self.state = state
        self.modes = modes
        self.log_path = log_path
        self.lock = threading.Lock()
        self.device = None
        self.observed = {}

    def mode_for(self, method):
        return self.modes.get(method, self.modes.get("*", "normal"))

    def log(self, entry):
        if not self.log_path:
            return
        with self.lock, open(self.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def result(self, method, params):
        """(result, message) of a call the service accepts, or raises LookupError."""
        if method == "list_workspaces":
            return self.state["workspaces"]
        if method == "get_workspace_context":
            ws = params.get("workspaceId")
            if ws not in self.state.get("contexts", {}):
                raise LookupError("Workspace %s was not found." % ws)
            return self.state["contexts"][ws]
        if method == "list_agent_sessions":
            ws = params.get("workspaceId")
            if ws not in self.state.get("sessions", {}):
                raise LookupError("Workspace %s was not found." % ws)
            return {"workspaceId": ws, "sessions": self.state["sessions"][ws],
                    "truncated": bool(self.state.get("truncated", False))}
        if method == "list_messages":
            ws = params.get("workspaceId")
            if ws not in self.state.get("contexts", {}):
                raise LookupError("Workspace %s was not found." % ws)
            items = self.state.get("messages", {}).get(ws, [])
            older = int(self.state.get("olderMessages", {}).get(ws, 0))
            return {"workspaceId": ws, "items": items, "total": len(items) + older,
                    "olderExist": older > 0}
        if method == "ensure_device_workspace":
            with self.lock:
                if self.device is None:
                    self.device = {"workspaceId": "ws_device_1", "name": "This Mac"}
                return self.device
        if method == "observe_device_session":
            for key in ("workspaceId", "harness", "externalKey", "title", "state"):
                if not isinstance(params.get(key), str):
                    raise LookupError("Missing %s." % key)
            if self.device is None or params["workspaceId"] != self.device["workspaceId"]:
                raise LookupError("Unknown device workspace.")
            if params["state"] not in ("running", "idle", "exited"):
                raise LookupError("Unknown state.")
            with self.lock:
                self.observed[params["externalKey"]] = dict(params)
            return {"state": params["state"]}
        raise LookupError("Unknown method %s." % method)


def make_handler(service):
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

        def do_GET(self):
            service.log({"verb": "GET", "path": self.path})
            if self.path == "/health":
                self.send(200, {"ok": True})
            else:
                self.send(404, {"ok": False, "error": "not_found", "message": "Not found."})

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            raw = self.rfile.read(length)
            try:
                call = json.loads(raw.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                call = None
            service.log({"verb": "POST", "path": self.path,
                         "contentType": self.headers.get("Content-Type"),
                         "cookie": self.headers.get("Cookie"),
                         "body": raw.decode("utf-8", "replace")})
            if self.path != "/api/call":
                self.send(404, {"ok": False, "error": "not_found", "message": "Not found."})
                return
            if not isinstance(call, dict) or not isinstance(call.get("method"), str) \
                    or not isinstance(call.get("params", {}), dict):
                self.send(400, {"ok": False, "error": "bad_request", "message": "Bad call."})
                return
            method = call["method"]
            params = call.get("params", {})
            mode = service.mode_for(method)

            if mode in REFUSALS:
                self.send(429 if mode == "refuse-rate-limit" else 403,
                          {"ok": False, "error": "refused", "message": REFUSALS[mode]})
                return
            if mode == "error-500-message":
                self.send(500, {"ok": False, "error": "internal", "message": "The viewer broke."})
                return
            if mode == "error-500-bare":
                self.send(500, b"Internal Server Error", "text/plain")
                return
            if mode == "redirect":
                self.send(302, {"ok": False, "error": "moved", "message": "Moved elsewhere."},
                          extra={"Location": "/elsewhere", "Set-Cookie": "session=1; Path=/"})
                return
            if mode == "non-json":
                self.send(200, b"<html>hello</html>", "text/html")
                return
            if mode == "ok-without-result":
                self.send(200, {"ok": True})
                return
            if mode == "null-result-message":
                self.send(200, {"ok": True, "result": None, "message": "Nothing to show."})
                return
            if mode == "dropped":
                data = json.dumps({"ok": True, "result": []}).encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data) + 100))
                self.end_headers()
                self.wfile.write(data)
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if mode == "error-object":
                self.send(200, {"ok": False, "error": {"code": 7}, "message": "Refused."})
                return

            try:
                result = service.result(method, params)
            except LookupError as e:
                self.send(404, {"ok": False, "error": "not_found", "message": str(e)})
                return
            if mode == "other-workspace":
                result = json.loads(json.dumps(result))
                if method == "get_workspace_context":
                    result["workspace"]["id"] = "ws_other"
                elif method == "list_agent_sessions":
                    for s in result["sessions"]:
                        s["workspaceId"] = "ws_other"
                    if not result["sessions"]:
                        result["workspaceId"] = "ws_other"
                elif method == "list_messages":
                    for m in result["items"]:
                        m["workspaceId"] = "ws_other"
                    if not result["items"]:
                        result["workspaceId"] = "ws_other"
            self.send(200, {"ok": True, "result": result})

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--state")
    parser.add_argument("--mode", action="append", default=[])
    parser.add_argument("--log")
    parser.add_argument("--announce")
    parser.add_argument("--pid-file")
    args = parser.parse_args()

    state = builtin_state()
    if args.state:
        with open(args.state, encoding="utf-8") as f:
            state = json.load(f)
    modes = {}
    for m in args.mode:
        method, sep, mode = m.partition("=")
        if sep:
            modes[method] = mode
        else:
            modes["*"] = m

    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(Service(state, modes, args.log)))
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    if args.pid_file:
        with open(args.pid_file, "w", encoding="utf-8") as f:
            f.write(str(os.getpid()))
    if args.announce:
        print(args.announce, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
