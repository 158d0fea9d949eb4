#!/usr/bin/env python3
"""A stand-in of the product's command-line tool `tarnwick` for tests.

Tests install it under the name `tarnwick` through a small wrapper that sets
TARNWICK_STANDIN_CONFIG to a JSON file of its behaviour:

  {"version": "tarnwick-text 1.4.0" | "1.4.0",   printed for --version (default "1.0.0")
   "versionHangs": true,                           --version never answers
   "versionUntil": "/path",                        --version answers once this file exists
   "versionHex": "312eff",                         --version prints these bytes instead
   "responses": {"<verb>": {"exit": 0, "stdout": "...", "stderr": "...", "hang": false,
                            "stdoutHex": "ff0a", "stderrHex": "ff0a",    raw bytes, after the text
                            "hangUntil": "/path"}},   answer only once this file exists
   "log": "/path/args.jsonl",                      one JSON line of arguments per run
   "exec": {"<verb>": ["/path/program", ...]}}     the verb becomes that program (its process)

Without a configured response, the verbs it knows answer as the tool does: a success prints one
JSON object ("--output json") on its last line, possibly after progress lines; a failure exits
non-zero and prints the tool's error object {"error": {"message", "details": {"nextAction"}}}
on standard error.
"""

import json
import os
import sys
import time


def load_config():
    path = os.environ.get("TARNWICK_STANDIN_CONFIG")
    if not path:
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def wait_for(path):
    # Bounded, so that a test that never releases it leaves no process behind for long.
    deadline = time.monotonic() + 120
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)


def fail(message, next_action=None, code=1):
    error = {"message": message}
    if next_action:
        error["details"] = {"nextAction": next_action}
    sys.stderr.write(json.dumps({"error": error}) + "\n")
    return code


def main(argv):
    config = load_config()
    if config.get("log"):
        with open(config["log"], "a", encoding="utf-8") as f:
            f.write(json.dumps(argv) + "\n")

    if argv == ["--version"]:
        if config.get("versionHangs"):
            while True:
                time.sleep(1)
        if config.get("versionUntil"):
            wait_for(config["versionUntil"])
        if "versionHex" in config:
            sys.stdout.buffer.write(bytes.fromhex(config["versionHex"]))
            return 0
        print(config.get("version", "1.0.0"))
        return 0

    # A leading output option (as the workspace writes put it) is not the verb.
    rest = argv[2:] if argv[:2] == ["--output", "json"] else argv
    verb = rest[0] if rest else ""
    program = config.get("exec", {}).get(verb)
    if program:
        os.execv(program[0], program)
    response = config.get("responses", {}).get(verb)
    if response is not None:
        if response.get("hang"):
            while True:
                time.sleep(1)
        if response.get("hangUntil"):
            wait_for(response["hangUntil"])
        sys.stdout.write(response.get("stdout", ""))
        sys.stderr.write(response.get("stderr", ""))
        sys.stdout.flush()
        sys.stderr.flush()
        sys.stdout.buffer.write(bytes.fromhex(response.get("stdoutHex", "")))
        sys.stderr.buffer.write(bytes.fromhex(response.get("stderrHex", "")))
        return int(response.get("exit", 0))

    if verb == "invite-teammate":
        if len(argv) != 5 or argv[2:] != ["--no-connect", "--output", "json"]:
            return fail("Usage: `tarnwick invite-teammate <workspace> --output json`.", code=2)
        print("Preparing invitation…")
        print(json.dumps({"link": "https://tarnwick.example/join#invite-" + argv[1]}))
        return 0
    if verb == "create-workspace":
        print(json.dumps({"workspace": {"id": "ws_created", "name": argv[1] if len(argv) > 1 else ""}}))
        return 0
    return fail("Unknown command. Run `tarnwick --help` to see the commands.", code=2)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
