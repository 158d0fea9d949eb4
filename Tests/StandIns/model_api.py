#!/usr/bin/env python3
"""A stand-in of a coding agent's model API, for the tests that run the real agents: the
Messages API (POST .../v1/messages, as Claude Code calls it) and the Responses API
(POST .../responses, as Codex calls it through a custom model provider).

Listens on the IPv4 loopback address on an ephemeral port and prints "PORT <n>" on its first
line of standard output once it listens. --log FILE appends one JSON line per request:
{"method", "path", "body"} with the body as text.

--script FILE names a JSON file {"steps": [STEP, ...]} that says what the model answers. A
conversation's step is the number of turns the model has already taken in it (the assistant
messages of a Messages request, the function calls and assistant messages of a Responses
request), so each answer follows from the request alone. A step is one of
  {"bash": COMMAND}            a call of the shell tool with that command
  {"bash": COMMAND, "escalate": true}
                               Codex only: the call asks to run outside the sandbox
  {"text": TEXT}               a final answer; the turn ends
Past the last step the model answers "Done." and ends its turn. The file is read at every
request, so a test may write it while the agent runs. Requests that offer no shell tool
(titles, summaries and other side questions) get a short text answer.

Both protocols answer as an event stream when the request asks for one ("stream": true), as
one JSON body otherwise.

What the two agents were seen to do against this stand-in (Claude Code 2.1.358 in print mode,
Codex 0.177.3 with `codex exec`), for whoever reads their hook settings:
- Claude Code reads its hooks from ~/.claude/settings.json, Codex from ~/.codex/hooks.json,
  in one shape: {"hooks": {EVENT: [{"matcher": "*", "hooks": [{"type": "command",
  "command": TEXT, "timeout": SECONDS}]}]}}. Codex runs hooks only when they are trusted
  (`--dangerously-bypass-hook-trust` for a run), clamps a SessionEnd timeout to 3 seconds, and
  passes over the events it lacks (Notification, StopFailure, PostToolUseFailure) without
  refusing the file.
- Claude Code runs a hook command through `/bin/sh -c`; Codex starts it itself. Both write the
  payload on the hook's standard input and close it; neither gives the hook a terminal.
- Claude Code sends the Messages requests to ANTHROPIC_BASE_URL + "/v1/messages?beta=true",
  always streaming, with its Bash tool among "tools". Codex sends Responses requests to the
  provider's base URL + "/responses", streaming, with the shell tool "exec_command" (whose
  arguments are {"cmd": TEXT}); a call whose arguments hold "sandbox_permissions":
  "require_escalated" asks for approval, which reaches the PermissionRequest hook.
- A PermissionRequest hook that prints nothing leaves the call refused in both: Claude Code
  lists it in its result's "permission_denials", Codex answers the call with "approval request
  failed".
"""

import argparse
import json
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SHELL_TOOLS = ("Bash", "shell", "exec_command", "local_shell")


def load_steps(path):
    if not path:
        return []
    try:
        with open(path, encoding="utf-8") as handle:
            return json.load(handle).get("steps", [])
    except (OSError, ValueError):
        return []


def step_at(steps, index):
    if index < len(steps):
        return steps[index]
    return {"text": "Done."}


# ---------------------------------------------------------------- Messages API


def messages_turns(body):
    return sum(1 for m in body.get("messages", []) if m.get("role") == "assistant")


def messages_offers_shell(body):
    return any(t.get("name") == "Bash" for t in body.get("tools", []) or [])


def messages_content(step, turn):
    if "bash" in step:
        return [{"type": "text", "text": "Running a command."},
                {"type": "tool_use", "id": "toolu_standin_%d" % turn, "name": "Bash",
                 "input": {"command": step["bash"], "description": "Run a command"}}], "tool_use"
    return [{"type": "text", "text": step.get("text", "Done.")}], "end_turn"


def messages_reply(handler, body, steps):
    if messages_offers_shell(body):
        turn = messages_turns(body)
        content, stop = messages_content(step_at(steps, turn), turn)
    else:
        turn = 0
        content, stop = [{"type": "text", "text": "Stand-in"}], "end_turn"
    model = body.get("model", "stand-in-model")
    message_id = "msg_standin_%d" % turn
    usage = {"input_tokens": 10, "output_tokens": 5}
    if not body.get("stream"):
        handler.send_json({"id": message_id, "type": "message", "role": "assistant",
                           "model": model, "content": content, "stop_reason": stop,
                           "stop_sequence": None, "usage": usage})
        return
    events = [("message_start", {"type": "message_start", "message": {
        "id": message_id, "type": "message", "role": "assistant", "model": model,
        "content": [], "stop_reason": None, "stop_sequence": None,
        "usage": {"input_tokens": 10, "output_tokens": 1}}})]
    for index, block in enumerate(content):
        if block["type"] == "text":
            events.append(("content_block_start", {"type": "content_block_start", "index": index,
                                                   "content_block": {"type": "text", "text": ""}}))
            events.append(("content_block_delta", {"type": "content_block_delta", "index": index,
                                                   "delta": {"type": "text_delta",
                                                             "text": block["text"]}}))
        else:
            start = dict(block, input={})
            events.append(("content_block_start", {"type": "content_block_start", "index": index,
                                                   "content_block": start}))
            events.append(("content_block_delta", {"type": "content_block_delta", "index": index,
                                                   "delta": {"type": "input_json_delta",
                                                             "partial_json":
                                                                 json.dumps(block["input"])}}))
        events.append(("content_block_stop", {"type": "content_block_stop", "index": index}))
    events.append(("message_delta", {"type": "message_delta",
                                     "delta": {"stop_reason": stop, "stop_sequence": None},
                                     "usage": {"output_tokens": 5}}))
    events.append(("message_stop", {"type": "message_stop"}))
    handler.send_events(events)


# ---------------------------------------------------------------- Responses API


def responses_turns(body):
    items = body.get("input", [])
    if not isinstance(items, list):
        return 0
    return sum(1 for item in items if isinstance(item, dict) and (
        item.get("type") in ("function_call", "local_shell_call", "custom_tool_call") or
        (item.get("type") == "message" and item.get("role") == "assistant")))


def responses_shell_tool(body):
    for tool in body.get("tools", []) or []:
        name = tool.get("name") or tool.get("type")
        if name in SHELL_TOOLS:
            return name
    return None


def responses_reply(handler, body, steps):
    shell = responses_shell_tool(body)
    turn = responses_turns(body) if shell else 0
    step = step_at(steps, turn) if shell else {"text": "Stand-in"}
    response_id = "resp_standin_%d" % turn
    if "bash" in step:
        if shell == "exec_command":
            arguments = {"cmd": step["bash"]}
        else:
            arguments = {"command": ["bash", "-lc", step["bash"]]}
        if step.get("escalate"):
            arguments["sandbox_permissions"] = "require_escalated"
            arguments["justification"] = "The command writes outside the workspace."
        item = {"type": "function_call", "id": "fc_standin_%d" % turn,
                "call_id": "call_standin_%d" % turn, "name": shell,
                "arguments": json.dumps(arguments), "status": "completed"}
    else:
        item = {"type": "message", "id": "msg_standin_%d" % turn, "role": "assistant",
                "status": "completed",
                "content": [{"type": "output_text", "text": step.get("text", "Done."),
                             "annotations": []}]}
    usage = {"input_tokens": 10, "input_tokens_details": {"cached_tokens": 0},
             "output_tokens": 5, "output_tokens_details": {"reasoning_tokens": 0},
             "total_tokens": 15}
    response = {"id": response_id, "object": "response", "status": "completed",
                "model": body.get("model", "stand-in-model"), "output": [item], "usage": usage}
    if not body.get("stream"):
        handler.send_json(response)
        return
    started = dict(response, status="in_progress", output=[])
    events = [("response.created", {"type": "response.created", "sequence_number": 0,
                                    "response": started}),
              ("response.output_item.added", {"type": "response.output_item.added",
                                              "sequence_number": 1, "output_index": 0,
                                              "item": item}),
              ("response.output_item.done", {"type": "response.output_item.done",
                                             "sequence_number": 2, "output_index": 0,
                                             "item": item}),
              ("response.completed", {"type": "response.completed", "sequence_number": 3,
                                      "response": response})]
    handler.send_events(events)


# ---------------------------------------------------------------- server


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        if not self.server.log_path:
            return
        line = json.dumps({"method": self.command, "path": self.path,
                           "body": body.decode("utf-8", "replace")})
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(line + "\n")

    def send_json(self, value, status=200):
        data = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_events(self, events):
        data = "".join("event: %s\ndata: %s\n\n" % (name, json.dumps(body))
                       for name, body in events).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.record(b"")
        if self.path.rstrip("/").endswith("/models"):
            self.send_json({"data": [], "models": []})
        else:
            self.send_json({}, 404)

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        self.record(raw)
        try:
            body = json.loads(raw or b"{}")
        except ValueError:
            body = {}
        path = self.path.split("?", 1)[0].rstrip("/")
        steps = load_steps(self.server.script_path)
        if path.endswith("/messages/count_tokens"):
            self.send_json({"input_tokens": 10})
        elif path.endswith("/messages"):
            messages_reply(self, body, steps)
        elif path.endswith("/responses"):
            responses_reply(self, body, steps)
        else:
            self.send_json({}, 404)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log")
    parser.add_argument("--script")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_path = args.log
    server.script_path = args.script
    import threading
    server.log_lock = threading.Lock()
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
