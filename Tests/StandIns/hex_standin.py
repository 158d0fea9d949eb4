#!/usr/bin/env python3
"""A stand-in of Hex's command-line tool `hex` for tests.

Tests install it under the name `hex` through a small wrapper that sets HEX_STANDIN_CONFIG to
a JSON file of its behaviour:

  {"log": "/path/args.jsonl",           one JSON line of arguments per run
   "state": "/path/folder",             where it keeps its counters and signals
   "status": ["<stdout>", ...],         what `status --json` prints, call by call; the last
                                        answer repeats (default: a ready report)
   "start": {"stdout": "...", "stderr": "...", "exit": 0},
                                        how `dictation start --print` ends, once `dictation
                                        stop` or `dictation cancel` has run (or at once with
                                        "waitForStop": false)
   "leaveChild": true,                  every command leaves a process behind that holds its
                                        standard output and error open for a minute
   "stderrBytes": 0}                    bytes written to standard error before anything else
"""

import json
import os
import subprocess
import sys
import time

READY = json.dumps({"status": "status", "app_version": "1.4",
                    "permissions": {"microphone": "ready", "accessibility": "ready",
                                    "transcription_model": True}})


def load_config():
    path = os.environ.get("HEX_STANDIN_CONFIG")
    if not path:
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def counter(state, name):
    path = os.path.join(state, name + ".count")
    try:
        with open(path, encoding="utf-8") as f:
            n = int(f.read() or "0")
    except OSError:
        n = 0
    with open(path, "w", encoding="utf-8") as f:
        f.write(str(n + 1))
    return n


def touch(state, name):
    with open(os.path.join(state, name), "w", encoding="utf-8"):
        pass


def main(argv):
    config = load_config()
    state = config.get("state", ".")
    if config.get("log"):
        with open(config["log"], "a", encoding="utf-8") as f:
            f.write(json.dumps(argv) + "\n")
    if config.get("stderrBytes"):
        sys.stderr.write("x" * int(config["stderrBytes"]))
        sys.stderr.flush()
    if config.get("leaveChild"):
        # Inherits both pipes and outlives this process.
        subprocess.Popen(["/bin/sleep", "60"], start_new_session=True)

    if argv == ["status", "--json"]:
        answers = config.get("status", [READY])
        n = counter(state, "status")
        sys.stdout.write(answers[min(n, len(answers) - 1)])
        return 0
    if argv == ["dictation", "start", "--print"]:
        start = config.get("start", {})
        if start.get("waitForStop", True):
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                if os.path.exists(os.path.join(state, "stop")):
                    break
                if os.path.exists(os.path.join(state, "cancel")):
                    return 3
                time.sleep(0.02)
        sys.stdout.write(start.get("stdout", "hello world\n"))
        sys.stderr.write(start.get("stderr", ""))
        return int(start.get("exit", 0))
    if argv == ["dictation", "stop", "--print"]:
        touch(state, "stop")
        return 0
    if argv == ["dictation", "cancel"]:
        touch(state, "cancel")
        return 0
    if argv == ["window", "show"]:
        return 0
    sys.stderr.write("hex: unknown command\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
