#!/usr/bin/env python3
"""A stand-in of the assistant's model providers for tests: the chat-completions protocol
(POST .../chat/completions), the Messages protocol (POST .../messages) and the model list
(GET .../models).

Listens on the IPv4 loopback address on an ephemeral port and prints "PORT <n>" on its first
line of standard output once it listens.

The first path segment names how it answers, so one instance serves every case; the rest is
the provider's own path (a base URL is http://127.0.0.1:<port>/<scenario>/v1):
  ok            chat completions and Messages as JSON; the reply is "echo: " and the last
                turn's content, the model "stand-in-model", with token counts; the model
                list is --models (comma-separated) or six built-in ids
  sse           both protocols as event streams (text in three deltas), whatever was asked
  empty         the model list is empty; chat completions have no choices
  status-NNN    that status with a short JSON error body (502: the text "bad gateway")
  same-origin   307 to the same path under /ok on this host and port
  cross-origin  307 to the same path under /ok on "localhost" (another origin)
  big           200 with a body of 2 MiB
--log FILE appends one JSON line per request: method, path, headers and body (as text).
"""

import argparse
import json
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODELS = ["gpt-4o-mini", "Zeta-large", "alpha-1", "gpt-4o", "beta-2", "o3-mini"]


def chat_sse(text):
    pieces = [text[: len(text) // 3], text[len(text) // 3: 2 * len(text) // 3],
              text[2 * len(text) // 3:]]
    lines = []
    for piece in pieces:
        chunk = {"model": "stand-in-model", "choices": [{"delta": {"content": piece}}]}
        lines.append("data: " + json.dumps(chunk))
    lines.append("data: [DONE]")
    return "\n\n".join(lines) + "\n\n"


def messages_sse(text):
    events = [("message_start", {"type": "message_start", "message": {
        "model": "stand-in-model", "usage": {"input_tokens": 7}}})]
    for piece in (text[: len(text) // 2], text[len(text) // 2:]):
        events.append(("content_block_delta", {"type": "content_block_delta", "index": 0,
                                               "delta": {"type": "text_delta", "text": piece}}))
    events.append(("message_delta", {"type": "message_delta", "usage": {"output_tokens": 12}}))
    events.append(("message_stop", {"type": "message_stop"}))
    return "".join("event: %s\ndata: %s\n\n" % (name, json.dumps(body)) for name, body in events)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        if not self.server.log_path:
            return
        entry = {"method": self.command, "path": self.path,
                 "headers": {k: v for k, v in self.headers.items()},
                 "body": body.decode("utf-8", "replace")}
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def answer(self, status, body, kind="application/json", extra=None):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        # One request per connection: what the assistant sends never waits on a kept one.
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.handle_call(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_call(self.rfile.read(length) if length else b"")

    def handle_call(self, body):
        self.record(body)
        parts = self.path.split("/", 2)
        scenario = parts[1] if len(parts) > 1 else ""
        rest = "/" + parts[2] if len(parts) > 2 else "/"
        try:
            request = json.loads(body) if body else {}
        except ValueError:
            request = {}
        turns = request.get("messages") or [{}]
        text = "echo: " + str(turns[-1].get("content", ""))

        if scenario.startswith("status-"):
            status = int(scenario[len("status-"):])
            if status == 502:
                return self.answer(status, "bad gateway", "text/plain")
            return self.answer(status, json.dumps({"error": {"message": "refused",
                                                             "code": status}}))
        if scenario == "same-origin":
            return self.answer(307, "", extra={"Location": "/ok" + rest})
        if scenario == "cross-origin":
            port = self.server.server_address[1]
            return self.answer(307, "", extra={
                "Location": "http://localhost:%d/ok%s" % (port, rest)})
        if scenario == "big":
            return self.answer(200, b"x" * (2 * 1048576), "application/octet-stream")

        if rest.endswith("/models"):
            ids = [] if scenario == "empty" else self.server.models
            return self.answer(200, json.dumps({"object": "list",
                                                "data": [{"id": i} for i in ids]}))
        if rest.endswith("/chat/completions"):
            if scenario == "sse":
                return self.answer(200, chat_sse(text), "text/event-stream")
            if scenario == "empty":
                return self.answer(200, json.dumps({"choices": []}))
            return self.answer(200, json.dumps({
                "model": "stand-in-model",
                "choices": [{"message": {"role": "assistant", "content": text}}],
                "usage": {"prompt_tokens": 5, "completion_tokens": 3}}))
        if rest.endswith("/messages"):
            if scenario == "sse":
                return self.answer(200, messages_sse(text), "text/event-stream")
            return self.answer(200, json.dumps({
                "model": "stand-in-model", "type": "message",
                "content": [{"type": "text", "text": text}],
                "usage": {"input_tokens": 5, "output_tokens": 3}}))
        return self.answer(404, json.dumps({"error": {"message": "no such path"}}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log")
    parser.add_argument("--models")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_path = args.log
    server.models = args.models.split(",") if args.models else MODELS
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
