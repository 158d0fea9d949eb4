// The overbrow-hook program against the application's real hook socket server: the frame it
// writes, the reply lines it prints, and the cases in which it must let the agent go on at
// once without a word on standard output.

#include "Intake/IntakeTestSupport.h"

#include "OverbrowHook/AgentProcess.h"

#include "Support/TempHome.h"

#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace overbrow;
using namespace intaketest;
using tarnwick::JSONValue;
namespace fs = std::filesystem;

namespace {

// The build folder comes from an environment variable that the test run must set; without it the
// path starts at `/Sources` and the hook will not be found.
QString hookProgram() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/Sources/Overbrow/overbrow-hook";
}

struct HookRun {
    bool exited = false;
    // Stays -1 when the hook ran out of time or crashed, so it cannot be mistaken for a real exit
    // status of 0 or 1.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The program run as an agent runs it: the payload on standard input, the socket named by
// OVERBROW_HOOK_SOCKET (unless `socket` is empty, when it finds the application's own).
class RunningHook {
public:
    RunningHook(const QByteArray &payload, const std::string &socket,
                QStringList arguments = {"claude-code"}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A variable inherited from the test's own environment would send the hook to some other
        // socket, and would spoil the runs that leave `socket` empty on purpose.
        environment.remove("OVERBROW_HOOK_SOCKET");
        if (!socket.empty())
            environment.insert("OVERBROW_HOOK_SOCKET", QString::fromStdString(socket));
        process_.setProcessEnvironment(environment);
        process_.start(hookProgram(), arguments);
        process_.write(payload);
        // Closing the channel gives the hook its end of input. Qt closes it only after the payload
        // has been written out, so nothing is lost.
        process_.closeWriteChannel();
    }
    // A failed assertion can leave a test while its hook is still waiting for a decision. The
    // process is killed and waited for so that it does not outlive the test.
    ~RunningHook() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool running() { return process_.state() != QProcess::NotRunning; }
    // Waits (running the event loop, so that the server's reports arrive) for the exit.
    HookRun result(int limitMs = 30000) {
        HookRun run;
        run.exited = waitUntil([&] { return !running(); }, limitMs);
        // After a crash `exited` is still true, and only the status of -1 shows that something
        // went wrong.
        if (run.exited && process_.exitStatus() == QProcess::NormalExit)
            run.status = process_.exitCode();
        run.out = process_.readAllStandardOutput();
        run.err = process_.readAllStandardError();
        return run;
    }

private:
    QProcess process_;
};

// Returns once the hook has exited or the limit has passed. It suits hooks that need no action
// from the test meanwhile; a test that must decide a held request keeps a `RunningHook` instead.
HookRun runHook(const QByteArray &payload, const std::string &socket,
                QStringList arguments = {"claude-code"}) {
    return RunningHook(payload, socket, std::move(arguments)).result();
}

// The payload is written in canonical form, which lets tests compare a frame's `eventJSON` with
// `event.canonical()` as plain text.
QByteArray payloadOf(const JSONValue &event) {
    return QByteArray::fromStdString(event.canonical());
}

// A listening server in a short temporary folder, its reports gathered by a feed.
struct Sink {
    // Members are built in this order and each needs the one before: the folder gives the path,
    // the path the sink, the sink the feed. Reordering the declarations would use a member before
    // it exists.
    testsupport::TempDir dir;
    std::string path;
    std::shared_ptr<HookSink> sink;
    HookFeed feed;
    std::vector<HookFrame> frames;

    // Without `at` the socket lies in the temporary folder. `wait` is how many seconds the sink
    // holds a request before giving up on it.
    explicit Sink(std::optional<std::string> at = std::nullopt, double wait = 30)
        : path(at ? *at : (dir.path() / "agents" / "hook.sock").string()),
          sink(std::make_shared<HookSink>(path, wait)), feed(sink) {
        // The feed's handler is kept and called from the new one, so frames are recorded without
        // cutting the feed off. This has to come after the feed is built and before the sink
        // starts, or early frames would be missed. The new handler holds `this`, so a `Sink` must
        // stay where it was made.
        auto feedFrames = sink->frameHandler;
        sink->frameHandler = [this, feedFrames](const HookFrame &frame) {
            frames.push_back(frame);
            feedFrames(frame);
        };
        feed.startSink();
    }
    bool listening() const { return feed.isSinkOn(); }
    // True for exactly one pending request, so a leftover from an earlier step makes the wait fail
    // instead of passing unnoticed.
    bool heldOne() const { return feed.pendingApprovals().size() == 1; }
};

JSONValue stopEvent(const std::string &session) {
    return JSONValue::object({{"hook_event_name", "Stop"},
                              {"session_id", session},
                              {"stop_hook_active", false},
                              {"last_assistant_message", "Done."}});
}

} // namespace

TEST(HookProgram, AnEventThatWaitsForNothingIsOneFrameAndNoOutput) {
    Sink server;
    ASSERT_TRUE(server.listening());
    const JSONValue event = JSONValue::object(
        {{"hook_event_name", "PreToolUse"},
         {"session_id", "s-7"},
         {"cwd", "/work/repo"},
         {"tool_name", "Bash"},
         {"tool_input", JSONValue::object({{"command", "ls -la \"caf\u00e9\""}})}});
    // The first argument names the agent, and the frame must carry it as `source.agent`.
    const HookRun run = runHook(payloadOf(event), server.path, {"codex"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The hook may exit before the server's report has been delivered through the event loop, so
    // the frame is waited for.
    ASSERT_TRUE(waitUntil([&] { return server.frames.size() == 1; }));
    const HookFrame &frame = server.frames.front();
    EXPECT_EQ(frame.eventJSON, event.canonical());
    EXPECT_EQ(frame.source.agent, "codex");
    // The test program ran the hook itself, so it is the agent here.
    const overbrowhook::AgentProcess self = overbrowhook::agentProcessFrom(::getpid());
    EXPECT_EQ(frame.source.pid, std::optional<std::uint32_t>(::getpid()));
    // Without a terminal the frame still carries the field, as an empty text and not as a missing
    // value.
    EXPECT_EQ(frame.source.tty, self.tty.empty() ? std::optional<std::string>(std::string())
                                                 : std::optional<std::string>(self.tty));
}

TEST(HookProgram, TheAgentIsTheNearestAncestorThatIsNoShellAndItsTerminalIsNamed) {
    // A stand-in agent with a terminal of its own runs the hook through two shells, as an
    // agent runs an installed hook script; it writes down its pid and terminal.
    Sink server;
    ASSERT_TRUE(server.listening());
    testsupport::TempDir dir;
    const fs::path payload = dir.write("payload.json", eventNamed("SessionStart").canonical());
    const fs::path said = dir.path() / "agent.txt";
    // The forked child is the agent: it gets a new pseudo-terminal, records its pid and terminal
    // name, then runs the hook. In the shell command `$0` is the hook's path and `$1` the payload
    // file, which the outer shell opens as standard input. The parent reads the terminal until it
    // closes, which Linux reports as an `OSError`, and then collects the child.
    const std::string script =
        "import os, pty, subprocess, sys\n"
        "pid, fd = pty.fork()\n"
        "if pid == 0:\n"
        "    with open(sys.argv[3], 'w') as f: f.write('%d %s' % (os.getpid(), os.ttyname(0)))\n"
        "    subprocess.run(['sh', '-c', 'sh -c \"$0 claude-code\" < \"$1\"', sys.argv[1],"
        " sys.argv[2]])\n"
        "    os._exit(0)\n"
        "while True:\n"
        "    try:\n"
        "        if not os.read(fd, 1024): break\n"
        "    except OSError: break\n"
        "os.waitpid(pid, 0)\n";
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The hook inherits this through Python and both shells, so it need not be passed on the
    // command line.
    environment.insert("OVERBROW_HOOK_SOCKET", QString::fromStdString(server.path));
    agent.setProcessEnvironment(environment);
    agent.start("/usr/bin/python3",
                {"-c", QString::fromStdString(script), hookProgram(),
                 QString::fromStdString(payload.string()), QString::fromStdString(said.string())});
    ASSERT_TRUE(waitUntil([&] { return agent.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(waitUntil([&] { return server.frames.size() == 1; }));
    const std::string written = testsupport::readFile(said);
    // The file holds something like `4711 /dev/pts/3`: what stands before the blank is the
    // expected pid, 4711, and the rest is the terminal.
    const auto blank = written.find(' ');
    ASSERT_NE(blank, std::string::npos) << written;
    EXPECT_EQ(server.frames.front().source.pid,
              std::optional<std::uint32_t>(std::stoul(written.substr(0, blank))));
    EXPECT_EQ(server.frames.front().source.tty, std::optional(written.substr(blank + 1)));
    EXPECT_TRUE(written.substr(blank + 1).starts_with("/dev/pts/")) << written;
}

TEST(HookProgram, AHeldPermissionRequestPrintsTheDecisionByteForByte) {
    Sink server;
    ASSERT_TRUE(server.listening());
    // A dash outside ASCII, quotation marks and a line feed are the characters that could be
    // damaged on the way. The line feed matters most, since the reply must remain a single line.
    const std::string reason = "Not in main \u2014 use the \"staging\" folder\nthen ask again";
    struct Case {
        const char *name;
        HookApprovalDecision decision;
        std::string line;
    };
    const Case cases[] = {
        {"allow", HookApprovalDecision::allowOnce(),
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
         R"("hookEventName":"PermissionRequest"}})"},
        {"deny with a message", HookApprovalDecision::deny(reason),
         tarnwick::HookDecision::deny(reason).reply()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The hook has to stay alive while the test decides, so it is started without waiting for
        // its exit.
        RunningHook hook(payloadOf(bashPermission("git push origin main")), server.path);
        ASSERT_TRUE(waitUntil([&] { return server.heldOne(); }));
        EXPECT_TRUE(hook.running()); // waiting for the decision
        const QUuid id = server.feed.pendingApprovals().front().id;
        // The id is taken from the pending request itself, and `applied` confirms that the
        // decision reached a request that was still open.
        ASSERT_EQ(server.sink->decideResult(id, c.decision), HookSettleResult::applied);
        const HookRun run = hook.result();
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        // The hook adds one line feed to the reply and nothing else.
        EXPECT_EQ(run.out.toStdString(), c.line + "\n");
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        // The next case relies on `heldOne()`, so this request must have left the pending list
        // first.
        ASSERT_TRUE(waitUntil([&] { return server.feed.pendingApprovals().empty(); }));
    }
}

TEST(HookProgram, AStopPrintsTheQueuedFollowUpAndOnlyThen) {
    Sink server;
    ASSERT_TRUE(server.listening());
    const std::string reply = tarnwick::stopReply("Now write the \u00e9t\u00e9 summary");
    // Only the session "s-follow" has a follow-up. The provider gives it on every call, each time
    // under a new id, so both kinds of event in the loop receive the same reply.
    server.sink->setStopReplyProvider(
        [reply](const SessionKey &key) -> std::optional<HookSink::StopReply> {
            if (key.sessionID != std::optional<std::string>("s-follow"))
                return std::nullopt;
            return HookSink::StopReply{QUuid::createUuid(), reply};
        });
    for (const char *kind : {"Stop", "StopFailure"}) {
        JSONValue event = stopEvent("s-follow");
        // Replaces the name set by `stopEvent`, so the two events differ in nothing but their
        // kind.
        event.objectValue()->set("hook_event_name", kind);
        const HookRun run = runHook(payloadOf(event), server.path);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.toStdString(), reply + "\n") << kind;
    }
    const HookRun none = runHook(payloadOf(stopEvent("s-other")), server.path);
    ASSERT_TRUE(none.exited);
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.out.isEmpty());
}

TEST(HookProgram, WhenTheApplicationCannotDecideTheAgentGoesOnWithNothingPrinted) {
    // Each case ends with exit status 0, nothing on standard output and nothing said.
    struct Case {
        const char *name;
        std::function<void(Sink &)> arrange;   // before the hook runs
        // When this is set, the test waits until the request is held before calling it. When it is
        // null, the hook is expected to finish without help.
        std::function<void(Sink &)> meanwhile; // once the request is held
        double wait = 30;
    };
    // The last row passes a function that does nothing instead of a null one: the test then makes
    // sure that the request really was held, and the sink's wait of 1 second does the rest.
    const Case cases[] = {
        {"no socket file", [](Sink &s) { s.feed.stopSink(); }, nullptr},
        {"a socket nothing listens on",
         [](Sink &s) {
             // What a crashed application leaves: the file stays, nobody accepts.
             s.feed.stopSink();
             // The socket is bound but never listens, and closing it leaves the file behind, so a
             // connection attempt is refused.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Copying at most one byte less than the field holds leaves the last byte at the zero
             // set by `address{}`, so the path is always terminated.
             std::strncpy(address.sun_path, s.path.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
             ::close(fd);
         },
         nullptr},
        {"the application quits while the request is held", nullptr,
         [](Sink &s) {
             // The held request is settled with the quit reason first, and only then is the server
             // stopped.
             s.sink->settleAllHeld(HookSettleReason::appQuit);
             s.feed.stopSink();
         }},
        {"the request is given up on after the application's wait", nullptr, [](Sink &) {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, because some cases stop theirs and each may need its own
        // wait.
        Sink server(std::nullopt, c.wait);
        ASSERT_TRUE(server.listening());
        if (c.arrange)
            c.arrange(server);
        RunningHook hook(payloadOf(bashPermission("rm -rf build")), server.path);
        if (c.meanwhile) {
            ASSERT_TRUE(waitUntil([&] { return server.heldOne(); }));
            c.meanwhile(server);
        }
        const HookRun run = hook.result();
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // Even a failed connection is not reported, in contrast to the refusals in the tests
        // below, which do write to standard error.
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

TEST(HookProgram, APayloadWhoseFrameWouldPassTheLineLimitIsNotSent) {
    Sink server;
    ASSERT_TRUE(server.listening());
    // The frame this test's own hook run writes, padded to `size` bytes without its line feed.
    const overbrowhook::AgentProcess self = overbrowhook::agentProcessFrom(::getpid());
    const auto padded = [&](std::size_t size) {
        JSONValue event = JSONValue::object({{"hook_event_name", "PostToolUse"}, {"pad", ""}});
        // The frame is measured with an empty pad, less its line feed. If that gives 150 and
        // `size` is 1000, the pad becomes 850 letters, each adding exactly one byte since none
        // needs escaping. `size` must not be below `bare`, or the unsigned subtraction would wrap.
        const std::size_t bare =
            tarnwick::hookFrame(self.pid, self.tty, "claude-code", event).size() - 1;
        event.objectValue()->set("pad", std::string(size - bare, 'x'));
        return event;
    };
    // A frame of exactly the limit, not counting its line feed, still goes through whole.
    const HookRun fits = runHook(payloadOf(padded(tarnwick::hookLineCapBytes)), server.path);
    ASSERT_TRUE(fits.exited);
    EXPECT_EQ(fits.status, 0);
    EXPECT_TRUE(fits.err.isEmpty()) << fits.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return server.frames.size() == 1; }));
    EXPECT_EQ(server.frames.front().eventJSON, padded(tarnwick::hookLineCapBytes).canonical());

    // One byte more is refused with a message, yet the status stays 0 so that the agent goes on.
    const HookRun over = runHook(payloadOf(padded(tarnwick::hookLineCapBytes + 1)), server.path);
    ASSERT_TRUE(over.exited);
    EXPECT_EQ(over.status, 0);
    EXPECT_TRUE(over.out.isEmpty());
    EXPECT_TRUE(over.err.contains("too large")) << over.err.toStdString();
    // A frame that would have been sent is in the server's counts before the hook exits.
    server.sink->flushClosures();
    letEventsRun(20);
    // The one connection belongs to the frame that fitted; the larger one never opened any.
    EXPECT_EQ(server.sink->stats().connections, 1);
    EXPECT_EQ(server.frames.size(), 1u);
}

TEST(HookProgram, ASocketThatIsNotTheUsersOwnIsRefused) {
    Sink server;
    ASSERT_TRUE(server.listening());
    testsupport::TempDir dir;
    const fs::path link = dir.path() / "link.sock";
    // The link leads to a server that is really listening, so following it would succeed. The hook
    // must judge the path itself and not what it points to.
    fs::create_symlink(server.path, link);
    const fs::path file = dir.write("plain.sock", "");
    for (const fs::path &path : {link, file}) {
        SCOPED_TRACE(path.string());
        const HookRun run = runHook(payloadOf(bashPermission("ls")), path.string());
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains("not a socket of this user")) << run.err.toStdString();
    }
    server.sink->flushClosures();
    // Zero connections shows that the link was refused before the hook connected through it.
    EXPECT_EQ(server.sink->stats().connections, 0);
}

TEST(HookProgram, WithoutTheVariableItFindsTheSocketWhereTheApplicationOpensIt) {
    // The data folder as the application reads it: an absolute XDG_DATA_HOME, else the home
    // folder's .local/share.
    const std::string home = testsupport::currentHome().path().string();
    const std::string elsewhere = home + "/data";
    // The three values are no setting, an absolute folder, and a relative one, which is ignored so
    // that it gives the same path as no setting.
    for (const std::optional<std::string> &dataHome :
         {std::optional<std::string>(), std::optional(elsewhere),
          std::optional<std::string>("rel")}) {
        SCOPED_TRACE(dataHome.value_or("(unset)"));
        if (dataHome)
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(*dataHome));
        else
            qunsetenv("XDG_DATA_HOME");
        // The variable has to be set by now: this process reads it to choose the server's path,
        // and the hook started below inherits it to find the same one.
        Sink server(HookSink::defaultSocketPath());
        ASSERT_TRUE(server.listening());
        EXPECT_EQ(server.path, tarnwick::hookSocketPath(home, dataHome).string());
        // The empty socket name leaves `OVERBROW_HOOK_SOCKET` out of the hook's environment.
        const HookRun run = runHook(payloadOf(eventNamed("SessionStart")), "");
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(waitUntil([&] { return server.frames.size() == 1; }));
    }
}

TEST(HookProgram, WhatIsNoHookPayloadIsSaidAndNotSent) {
    Sink server;
    ASSERT_TRUE(server.listening());
    struct Case {
        QByteArray input;
        QStringList arguments;
        int status;
        const char *said;
    };
    // A bad payload exits with 0, a missing or empty agent name with 1. The third input is an
    // object in form, but the byte `\xff` is never valid in UTF-8. The usage rows send a valid
    // object, so only the argument can be at fault.
    const Case cases[] = {
        {"not json", {"claude-code"}, 0, "not a JSON object"},
        {"[1, 2]", {"claude-code"}, 0, "not a JSON object"},
        {"{\"a\": \"\xff\"}", {"claude-code"}, 0, "not a JSON object"},
        {"{}", {}, 1, "usage"},
        {"{}", {""}, 1, "usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const HookRun run = runHook(c.input, server.path, c.arguments);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
    server.sink->flushClosures();
    // The count covers all the rows together, so not one of them got as far as connecting.
    EXPECT_EQ(server.sink->stats().connections, 0);
}
