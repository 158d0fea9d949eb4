#!/usr/bin/env python3
"""The real coding agents against the running app: a pinned Claude Code (and Codex), fetched
from the npm registry into a cache folder once per version, run in a temporary home and
project folder against the stand-in of their model API (Tests/StandIns/model_api.py), with the
hooks that `overbrow --install-hooks AGENT` puts in place, while `overbrow --notch-shell` runs
under an X server of the test's own. The app's controls are pressed through the accessibility
tree, as a screen reader or a user's pointer would, never by writing to the hook socket.

Run under a session bus of its own (dbus-run-session): the accessibility bus is started on it
before the app, so that the app's accessibility bridge finds it.

    real_agents_test.py fetch            installs the pinned agents into the cache folder
    real_agents_test.py [unittest args]  runs the cases

Environment: OVERBROW_PROGRAM (the built overbrow, overbrow-hook beside it),
OVERBROW_SOURCE_DIR (the checkout). Every wait has a generous bound that only turns a hang
into a failure; nothing waits for a time to pass.
"""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

CLAUDE_PACKAGE = "@anthropic-ai/claude-code-linux-x64"
CLAUDE_VERSION = "2.1.358"
CODEX_PACKAGE = "@openai/codex"
CODEX_VERSION = "0.177.3-linux-x64"
# The registry's integrity of each pinned package's tarball, as published with that version: a
# package whose tarball differs (a registry or mirror that serves other bytes under the same
# version) is refused before its binary runs.
INTEGRITY = {
    (CLAUDE_PACKAGE, CLAUDE_VERSION):
        "sha512-hJzq7K+oWwLZAe6VlpCAvk2WE3ZQKybzSveBE3a+9VD5ICQHkoc+J5wu1aiabJuTafMImHES9i9CQYI6LfF1KA==",
    (CODEX_PACKAGE, CODEX_VERSION):
        "sha512-l6avzBA53njl5CfebGNa2PN/sYb7QrNMgb598P9SRgpGmemNGVrt3IeW8Ov4ZCsZdMzkoZvl897mBzR+RjzRmg==",
}

# Bounds on waits that only fail a test that would otherwise hang.
AGENT_BOUND = 240
UI_BOUND = 120

SOURCE_DIR = pathlib.Path(os.environ.get("OVERBROW_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
PROGRAM = pathlib.Path(os.environ.get("OVERBROW_PROGRAM", ""))


def cache_root():
    """The agents' cache folder, outside the source tree, read from the environment the test
    was started in (before any case points HOME elsewhere)."""
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "overbrow-agents"


def package_folder(package, version):
    return cache_root() / ("%s-%s" % (package.strip("@").replace("/", "-"), version))


def installed_integrity(folder, package):
    """The integrity npm recorded for the package it installed into `folder`, or None."""
    try:
        with open(folder / "node_modules" / ".package-lock.json", encoding="utf-8") as lock:
            entry = json.load(lock)["packages"]["node_modules/" + package]
        return entry.get("integrity")
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return None


def fetch(package, version, binary):
    """The agent's binary in the cache folder, installed from the npm registry when missing.
    The package's install scripts are not run; the binary is the package's own file. A new
    install is made in a folder of its own and moved into place whole, so a broken or parallel
    download never leaves half a package where the tests look."""
    folder = package_folder(package, version)
    target = folder / "node_modules" / package / binary
    wanted = INTEGRITY[(package, version)]
    if target.exists():
        if installed_integrity(folder, package) != wanted:
            raise RuntimeError("%s is not the published %s@%s; remove it to fetch it again"
                               % (folder, package, version))
        return target
    cache_root().mkdir(parents=True, exist_ok=True)
    staging = pathlib.Path(tempfile.mkdtemp(prefix=".fetch-", dir=cache_root()))
    try:
        subprocess.run(["npm", "install", "--prefix", str(staging), "--ignore-scripts",
                        "--no-audit", "--no-fund", "--no-save", "--loglevel=error",
                        "--cache", str(cache_root() / "npm"), "%s@%s" % (package, version)],
                       check=True, stdin=subprocess.DEVNULL, timeout=1800)
        if not (staging / "node_modules" / package / binary).exists():
            raise RuntimeError("%s@%s has no %s" % (package, version, binary))
        if installed_integrity(staging, package) != wanted:
            raise RuntimeError("%s@%s from the registry is not the published tarball (%s)"
                               % (package, version, installed_integrity(staging, package)))
        try:
            staging.rename(folder)
        except OSError:
            if not target.exists():
                raise
    finally:
        shutil.rmtree(staging, ignore_errors=True)
    return target


def claude_binary():
    return fetch(CLAUDE_PACKAGE, CLAUDE_VERSION, "claude")


def codex_binary():
    folder = fetch(CODEX_PACKAGE, CODEX_VERSION, "package.json").parent
    found = sorted(folder.glob("vendor/*/bin/codex"))
    if not found:
        raise RuntimeError("the Codex package has no vendor/*/bin/codex")
    return found[0]


def wait_for(condition, what, bound=UI_BOUND, step=0.1):
    """Polls `condition` until it returns something true; fails the test at the bound."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("waited in vain for " + what)
        time.sleep(step)


# ---------------------------------------------------------------- the accessibility tree


class Screen:
    """The app as its accessibility tree shows it: only what is on screen counts."""

    def __init__(self, pid):
        import pyatspi
        self.pyatspi = pyatspi
        self.pid = pid

    def app(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.pid:
                    # The app's tree changes under us; read it afresh every time.
                    app.set_cache_mask(self.pyatspi.Atspi.Cache.NONE)
                    return app
            except Exception:
                continue
        return None

    def nodes(self):
        """Every node on screen, parents first, as (role, name, node)."""
        app = self.app()
        if app is None:
            return []
        found = []
        pending = [child for child in app if child is not None]
        while pending:
            node = pending.pop(0)
            try:
                if not node.getState().contains(self.pyatspi.STATE_SHOWING):
                    continue
                found.append((node.getRoleName(), node.name or "", node))
                pending[0:0] = [child for child in node if child is not None]
            except Exception:
                continue
        return found

    def find(self, role, name):
        """The first node on screen of that role (any when None) whose name is `name`, or for
        which `name` holds when it is a function."""
        for node_role, node_name, node in self.nodes():
            if role is not None and node_role != role:
                continue
            if name(node_name) if callable(name) else node_name == name:
                return node
        return None

    def wait(self, role, name, what=None):
        return wait_for(lambda: self.find(role, name),
                        what or "%s %r on screen" % (role or "a node", name))

    def press(self, role, name, what=None):
        self.wait(role, name, what).queryAction().doAction(0)

    def type_into(self, name, text):
        node = self.wait("text", name)
        node.queryEditableText().setTextContents(text)
        wait_for(lambda: node.queryText().getText(0, -1) == text, "the typed text in " + name)


# ---------------------------------------------------------------- one run of the world


class World:
    """A temporary home, a project folder, the model API stand-in, the hooks, the app."""

    def __init__(self, test, agent_word):
        self.test = test
        self.agent_word = agent_word
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="overbrow-agents-"))
        self.home = self.root / "home"
        self.project = self.root / "project"
        self.runtime = self.root / "runtime"
        for folder in (self.home, self.project, self.runtime):
            folder.mkdir()
        self.runtime.chmod(0o700)
        self.app_folder = self.home / ".local" / "share" / "TarnwickVantrel"
        self.socket = self.app_folder / "agents" / "hook.sock"
        self.script = self.root / "model-script.json"
        self.api_log = self.root / "model-requests.jsonl"
        self.processes = []
        self.display = None
        self.app = None
        test.addCleanup(self.close)

    # The environment every program of the run sees: nothing of the real home.
    def env(self, **extra):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "ANTHROPIC_", "OPENAI_", "CLAUDE", "CODEX",
                                      "NOTCH_", "TARNWICK_", "OVERBROW_HOOK"))}
        env.update(HOME=str(self.home), XDG_RUNTIME_DIR=str(self.runtime),
                   XDG_DATA_HOME=str(self.home / ".local" / "share"),
                   XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_CACHE_HOME=str(self.home / ".cache"),
                   XDG_STATE_HOME=str(self.home / ".local" / "state"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=20)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait()
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)

    # ------------------------------------------------------------ the model API stand-in

    def start_model(self, steps):
        self.write_steps(steps)
        model = self.spawn([sys.executable, str(SOURCE_DIR / "Tests" / "StandIns" / "model_api.py"),
                            "--log", str(self.api_log), "--script", str(self.script)],
                           stdout=subprocess.PIPE, text=True)
        line = model.stdout.readline()
        self.test.assertTrue(line.startswith("PORT "), "the stand-in said " + repr(line))
        self.port = int(line.split()[1])

    def write_steps(self, steps):
        partial = self.script.with_suffix(".partial")
        partial.write_text(json.dumps({"steps": steps}))
        partial.replace(self.script)

    def model_requests(self, path_end):
        """The bodies of the stand-in's requests on that path that offered a shell tool, in
        the order they came (the agent's turns, without its side questions)."""
        if not self.api_log.exists():
            return []
        bodies = []
        for line in self.api_log.read_text().splitlines():
            entry = json.loads(line)
            if not entry["path"].split("?")[0].rstrip("/").endswith(path_end):
                continue
            try:
                body = json.loads(entry["body"] or "{}")
            except ValueError:
                continue
            names = [tool.get("name") or tool.get("type") for tool in body.get("tools") or []]
            if any(name in ("Bash", "exec_command", "shell", "local_shell") for name in names):
                bodies.append(body)
        return bodies

    # ------------------------------------------------------------ the app

    def install_hooks(self):
        done = subprocess.run([str(PROGRAM), "--install-hooks", self.agent_word],
                              env=self.env(QT_QPA_PLATFORM="offscreen"),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=UI_BOUND)
        self.test.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def start_display(self):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        self.test.assertTrue(number.strip(), "Xvfb gave no display number")
        self.display = ":" + number.decode().strip()

    def start_app(self):
        if self.display is None:
            self.start_display()
        # The accessibility bus comes up first: the app's bridge looks for it as it starts.
        import pyatspi
        pyatspi.Registry.getDesktop(0).childCount
        self.app = self.spawn([str(PROGRAM), "--notch-shell"],
                              env=self.env(DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        wait_for(self.socket.exists, "the app's hook socket")
        self.screen = Screen(self.app.pid)
        wait_for(self.screen.app, "the app in the accessibility tree")
        return self.screen

    def open_panel(self):
        """Opens the closed notch as a user does, and waits for its Agents tab."""
        self.screen.press("push button", lambda name: name.endswith("Activate to open."),
                          "the closed notch")
        self.screen.wait("radio button", "Agents")

    # ------------------------------------------------------------ files the app keeps

    def lines(self, pattern):
        """The JSON lines of the application folder's files that match `pattern`."""
        found = []
        for file in sorted(self.app_folder.glob(pattern)):
            found += [json.loads(line) for line in file.read_text().splitlines() if line]
        return found


# ---------------------------------------------------------------- Claude Code


class ClaudeCodeTests(unittest.TestCase):
    """Claude Code in print mode, its Bash tool calls held by the app."""

    def setUp(self):
        self.world = World(self, "claude-code")
        self.claude = claude_binary()

    def run_claude(self, prompt, **extra):
        world = self.world
        env = world.env(ANTHROPIC_BASE_URL="http://127.0.0.1:%d" % world.port,
                        ANTHROPIC_API_KEY="sk-stand-in", DISABLE_AUTOUPDATER="1",
                        DISABLE_TELEMETRY="1", DISABLE_ERROR_REPORTING="1",
                        CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC="1", **extra)
        self.output = world.root / "claude-result.json"
        self.errors = world.root / "claude-errors.txt"
        with self.output.open("w") as output, self.errors.open("w") as errors:
            return world.spawn([str(self.claude), "-p", prompt, "--output-format", "json"],
                               cwd=world.project, env=env, stdin=subprocess.DEVNULL,
                               stdout=output, stderr=errors)

    def result(self, process):
        try:
            process.wait(timeout=AGENT_BOUND)
        except subprocess.TimeoutExpired:
            self.fail("Claude Code did not finish; its errors: " + self.errors.read_text())
        text = self.output.read_text()
        self.assertTrue(text.strip(), "Claude Code printed no result; errors: " +
                        self.errors.read_text())
        return json.loads(text.strip().splitlines()[-1])

    def start(self, steps, with_app=True):
        self.world.start_model(steps)
        self.world.install_hooks()
        if with_app:
            self.world.start_app()
            self.world.open_panel()

    def test_allow_runs_the_command_and_a_queued_follow_up_continues_after_stop(self):
        world = self.world
        marker = world.project / "allowed-marker"
        follow_up = "Now list what you made, please."
        self.start([{"bash": "touch '%s'" % marker}, {"text": "Made the marker."},
                    {"text": "Listed."}])
        claude = self.run_claude("Make the marker file.")
        screen = world.screen
        screen.wait("push button", "Approve once")
        self.assertFalse(marker.exists())
        # While the tool call is held, the user queues a follow-up for the session.
        screen.type_into("Ask the assistant to do something…", follow_up)
        screen.press("push button", "Queue")
        screen.wait(None, lambda name: follow_up in name, "the queued follow-up")
        screen.press("push button", "Approve once")
        result = self.result(claude)

        self.assertTrue(marker.exists(), json.dumps(result))
        self.assertEqual(result.get("permission_denials"), [])
        # The follow-up went out as the Stop hook's reply: the turn after the stop carries it.
        turns = world.model_requests("/messages")
        self.assertGreaterEqual(len(turns), 3)
        self.assertIn(follow_up, json.dumps(turns[2]["messages"][-1]))
        self.assertNotIn(follow_up, json.dumps(turns[1]))

        receipts = [r for r in world.lines("ledger/approvals.jsonl") if r.get("toolName") == "Bash"]
        self.assertEqual([(r["decision"], r["outcome"]) for r in receipts], [("allow", "allowed")])
        self.assertTrue(world.lines("ledger/ledger-*.jsonl"), "no ledger record")
        session = result["session_id"]
        self.assertTrue(any(entry.get("sessionId") == session or session in json.dumps(entry)
                            for entry in world.lines("history/*.jsonl")),
                        "the session is not in the history")

    def test_deny_with_a_message_reaches_claude_code_and_its_model(self):
        world = self.world
        marker = world.project / "denied-marker"
        reason = "Not in this folder: write it under build/ instead."
        self.start([{"bash": "touch '%s'" % marker}, {"text": "Understood."}])
        claude = self.run_claude("Make the marker file.")
        screen = world.screen
        screen.wait("push button", "Approve once")
        screen.type_into("Deny reason (optional)", reason)
        screen.press("push button", "Deny")
        result = self.result(claude)

        self.assertFalse(marker.exists())
        self.assertEqual([d["tool_name"] for d in result.get("permission_denials", [])], ["Bash"])
        turns = world.model_requests("/messages")
        self.assertGreaterEqual(len(turns), 2)
        self.assertIn(reason, json.dumps(turns[1]["messages"][-1]))
        receipts = [r for r in world.lines("ledger/approvals.jsonl") if r.get("toolName") == "Bash"]
        self.assertEqual([r["decision"] for r in receipts], ["deny"])

    def test_a_force_push_shows_the_starter_policys_block_on_the_held_request(self):
        world = self.world
        self.start([{"bash": "git push origin main --force"}, {"text": "Stopped."}])
        claude = self.run_claude("Push it.")
        screen = world.screen
        screen.wait("push button", "Approve once")
        screen.wait(None, "policy: block")
        screen.press("push button", "Deny")
        result = self.result(claude)
        self.assertEqual([d["tool_name"] for d in result.get("permission_denials", [])], ["Bash"])

    def test_without_the_app_the_tool_is_denied_at_once(self):
        world = self.world
        marker = world.project / "unheld-marker"
        self.start([{"bash": "touch '%s'" % marker}, {"text": "Could not."}], with_app=False)
        # Were the hook to wait for a reply, it would outlast the bound of this test.
        result = self.result(self.run_claude("Make the marker file.", NOTCH_SINK_WAIT="3600"))
        self.assertFalse(marker.exists())
        self.assertEqual([d["tool_name"] for d in result.get("permission_denials", [])], ["Bash"])
        self.assertFalse(world.socket.exists())


# ---------------------------------------------------------------- Codex


class CodexTests(unittest.TestCase):
    """Codex's exec mode, its calls that ask to run outside its sandbox held by the app."""

    def setUp(self):
        self.world = World(self, "codex")
        self.codex = codex_binary()

    def start(self, steps, with_app=True):
        world = self.world
        world.start_model(steps)
        world.install_hooks()
        config = world.home / ".codex" / "config.toml"
        config.write_text(config.read_text() if config.exists() else "")
        with config.open("a") as out:
            out.write('model = "stand-in-model"\n'
                      'model_provider = "stand-in"\n'
                      'approval_policy = "on-request"\n'
                      'sandbox_mode = "workspace-write"\n'
                      '[model_providers.stand-in]\n'
                      'name = "Stand-in"\n'
                      'base_url = "http://127.0.0.1:%d/v1"\n'
                      'wire_api = "responses"\n'
                      'env_key = "STAND_IN_API_KEY"\n' % world.port)
        if with_app:
            world.start_app()
            world.open_panel()

    def run_codex(self, prompt):
        world = self.world
        self.output = world.root / "codex-events.jsonl"
        self.errors = world.root / "codex-errors.txt"
        with self.output.open("w") as output, self.errors.open("w") as errors:
            return world.spawn([str(self.codex), "exec", "--dangerously-bypass-hook-trust",
                                "--skip-git-repo-check", "--json", prompt],
                               cwd=world.project, env=world.env(STAND_IN_API_KEY="stand-in"),
                               stdin=subprocess.DEVNULL, stdout=output, stderr=errors)

    def events(self, process):
        try:
            process.wait(timeout=AGENT_BOUND)
        except subprocess.TimeoutExpired:
            self.fail("Codex did not finish; its errors: " + self.errors.read_text())
        return [json.loads(line) for line in self.output.read_text().splitlines()
                if line.startswith("{")]

    def commands(self, events):
        return [e["item"]["status"] for e in events if e.get("type") == "item.completed" and
                e["item"].get("type") == "command_execution"]

    def test_allow_runs_the_command_and_a_queued_follow_up_continues_after_stop(self):
        world = self.world
        marker = world.root / "outside-marker"
        follow_up = "Now list what you made, please."
        self.start([{"bash": "touch '%s'" % marker, "escalate": True},
                    {"text": "Made the marker."}, {"text": "Listed."}])
        codex = self.run_codex("Make the marker file.")
        screen = world.screen
        screen.wait("push button", "Approve once")
        screen.type_into("Ask the assistant to do something…", follow_up)
        screen.press("push button", "Queue")
        screen.wait(None, lambda name: follow_up in name, "the queued follow-up")
        screen.press("push button", "Approve once")
        events = self.events(codex)

        self.assertTrue(marker.exists(), self.errors.read_text())
        self.assertEqual(self.commands(events), ["completed"])
        turns = world.model_requests("/responses")
        self.assertGreaterEqual(len(turns), 3)
        self.assertIn(follow_up, json.dumps(turns[2]["input"][-1]))
        self.assertNotIn(follow_up, json.dumps(turns[1]))

    def test_deny_with_a_message_reaches_its_model(self):
        world = self.world
        marker = world.root / "outside-marker"
        reason = "Not outside the workspace: write it under build/ instead."
        self.start([{"bash": "touch '%s'" % marker, "escalate": True}, {"text": "Understood."}])
        codex = self.run_codex("Make the marker file.")
        screen = world.screen
        screen.wait("push button", "Approve once")
        screen.type_into("Deny reason (optional)", reason)
        screen.press("push button", "Deny")
        events = self.events(codex)

        self.assertFalse(marker.exists())
        self.assertNotIn("completed", self.commands(events))
        turns = world.model_requests("/responses")
        self.assertGreaterEqual(len(turns), 2)
        self.assertIn(reason, json.dumps(turns[1]["input"]))

    def test_without_the_app_the_call_is_refused_at_once(self):
        world = self.world
        marker = world.root / "outside-marker"
        self.start([{"bash": "touch '%s'" % marker, "escalate": True}, {"text": "Could not."}],
                   with_app=False)
        events = self.events(self.run_codex("Make the marker file."))
        self.assertFalse(marker.exists())
        self.assertEqual(self.commands(events), ["failed"])


def missing_options():
    """The options the cases use that the program's --help does not list."""
    listed = subprocess.run([str(PROGRAM), "--help"], capture_output=True, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                            stdin=subprocess.DEVNULL, timeout=UI_BOUND)
    text = listed.stdout + listed.stderr
    return [option for option in ("--install-hooks", "--notch-shell") if option not in text]


def main():
    if sys.argv[1:2] == ["fetch"]:
        claude_binary()
        codex_binary()
        return 0
    if not PROGRAM.is_file():
        print("OVERBROW_PROGRAM names no program: %r" % str(PROGRAM), file=sys.stderr)
        return 1
    missing = missing_options()
    if missing:
        print("this overbrow has no %s option" % " or ".join(missing), file=sys.stderr)
        return 1
    # The accessibility library's Python layer calls its own deprecated names; every other
    # warning is shown (the runner's own filter is left off, as it would show those again).
    warnings.simplefilter("default")
    warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
    warnings.filterwarnings("ignore", category=ImportWarning)
    program = unittest.main(exit=False, verbosity=2, warnings=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
