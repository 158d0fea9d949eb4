#!/usr/bin/env python3
"""Stand-in of the agents' tools (claude, codex, grok, pi, opencode) and of the product tool's
connect and up verbs, for the agent connector's tests; also the agent that a handoff launches
(claude, codex, gemini).

Installed under each tool's name (a symlink to this file); the name it is called by says which
tool it plays. Everything it does happens in the folder named by STANDIN_AGENT_DIR:

  calls.jsonl        one line per run: {"tool": name, "args": [...], "cwd": folder}
  <tool>.json        optional rules: {"rules": [{"match": [...], ...}]}; the first rule whose
                     "match" words all appear among the arguments decides the run:
                       "stdout", "stderr": texts to print;  "exit": status (default 0)
                       "hang": true   - never exit (until killed)
                       "ignoreTerm": true - ignore the polite termination request
                       "times": N     - the rule applies to its first N matching runs only
                       "then": "serve" - after printing, keep running like a service
                       "ready": NAME  - after printing, create the file NAME in this folder,
                                        so a test can tell that the output was written
  registered-<harness>  present while the tarnwick server is registered with that harness

Without a rule: `mcp add` registers, `mcp remove` unregisters, `mcp list` lists
("tarnwick: <command>" when registered); the product tool's `connect --harness H` registers
H; its `up` prints a listening result and, with --no-connect, keeps running as the service.
"""
import json
import os
import signal
import sys
import time

HARNESS_OF_TOOL = {"claude": "claude-code", "codex": "codex", "grok": "grok", "pi": "pi",
                   "opencode": "opencode"}


def main():
    tool = os.path.basename(sys.argv[0])
    args = sys.argv[1:]
    state = os.environ.get("STANDIN_AGENT_DIR")
    if not state:
        print("STANDIN_AGENT_DIR is not set", file=sys.stderr)
        return 70
    with open(os.path.join(state, "calls.jsonl"), "a", encoding="utf-8") as log:
        log.write(json.dumps({"tool": tool, "args": args, "cwd": os.getcwd()}) + "\n")

    rule = find_rule(state, tool, args)
    if rule is not None:
        return apply_rule(rule)
    if tool == "tarnwick":
        return tarnwick(state, args)
    return agent(state, tool, args)


def find_rule(state, tool, args):
    path = os.path.join(state, tool + ".json")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        rules = json.load(f).get("rules", [])
    for index, rule in enumerate(rules):
        if not all(word in args for word in rule.get("match", [])):
            continue
        if "times" in rule:
            counter = os.path.join(state, "%s.rule%d.count" % (tool, index))
            used = int(open(counter).read()) if os.path.exists(counter) else 0
            if used >= rule["times"]:
                continue
            with open(counter, "w") as f:
                f.write(str(used + 1))
        return rule
    return None


def apply_rule(rule):
    if rule.get("ignoreTerm"):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    sys.stdout.write(rule.get("stdout", ""))
    sys.stderr.write(rule.get("stderr", ""))
    sys.stdout.flush()
    sys.stderr.flush()
    if rule.get("ready"):
        open(os.path.join(os.environ["STANDIN_AGENT_DIR"], rule["ready"]), "w").close()
    if rule.get("hang") or rule.get("then") == "serve":
        serve()
    return int(rule.get("exit", 0))


def serve():
    while True:
        time.sleep(3600)


def register(state, harness, on):
    path = os.path.join(state, "registered-" + harness)
    if on:
        open(path, "w").close()
    elif os.path.exists(path):
        os.remove(path)


def tarnwick(state, args):
    if args[:1] == ["connect"] and "--harness" in args:
        harness = args[args.index("--harness") + 1]
        register(state, harness, True)
        print(json.dumps({"connected": harness}))
        return 0
    if args[:1] == ["up"]:
        print(json.dumps({"viewerUrl": "http://127.0.0.1:9415"}))
        sys.stdout.flush()
        if "--no-connect" in args:
            serve()
        return 0
    print(json.dumps({"error": {"message": "unknown verb"}}), file=sys.stderr)
    return 2


def agent(state, tool, args):
    harness = HARNESS_OF_TOOL.get(tool, tool)
    if args[:2] == ["mcp", "add"]:
        register(state, harness, True)
        return 0
    if args[:2] == ["mcp", "remove"]:
        register(state, harness, False)
        return 0
    if args[:2] == ["mcp", "list"]:
        if os.path.exists(os.path.join(state, "registered-" + harness)):
            print("tarnwick: tarnwick mcp")
        else:
            print("No MCP servers configured.")
        return 0
    print("unknown command", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
