// The hook socket server on a real socket: listening, frames, held requests and their
// replies, and the safety rules for folders, peers and descriptors.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/SessionGrant.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace overbrow;
using namespace intaketest;
namespace fs = std::filesystem;

namespace {

// lstat does not follow links, so a symbolic link that points to a socket does not count as one.
bool isSocket(const fs::path &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

mode_t modeOf(const fs::path &path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The reply to a single allow. The line feed belongs to it, since replies, like frames, are ended
// by one.
std::string allowLine() {
    return R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
           R"("hookEventName":"PermissionRequest"}})"
           "\n";
}

} // namespace

TEST(SocketListener, StartStopAndTheSocketFile) {
    testsupport::TempDir dir;
    // The "agents" folder does not exist yet; start() has to create it, and with mode 0700.
    const std::string path = (dir.path() / "agents" / "hook.sock").string();
    HookSink sink(path, 30);
    std::vector<HookSinkState> states;
    // Reports come in through the event loop, not inside start() or stop(), which is why the
    // counts below are read after waitUntil.
    sink.stateHandler = [&](const HookSinkState &state) { states.push_back(state); };

    EXPECT_EQ(sink.start(), HookSinkState::listening(path));
    EXPECT_EQ(modeOf(path) & 0777, 0600u);
    EXPECT_TRUE(isSocket(path));
    EXPECT_EQ(modeOf(dir.path() / "agents"), 0700u);
    EXPECT_EQ(sink.start(), HookSinkState::listening(path)); // already listening: no report
    ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }));

    sink.stop();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(sink.state(), HookSinkState::stopped());
    sink.stop(); // not listening: nothing more is reported
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states.back(), HookSinkState::stopped());
    // Gives a wrong third report time to arrive; without this wait the count would be checked too
    // early to catch it.
    letEventsRun(50);
    EXPECT_EQ(states.size(), 2u);

    EXPECT_TRUE(sink.start().isListening()); // a stopped server starts again
}

TEST(SocketListener, PathLengthIsMeasuredInBytes) {
    testsupport::TempDir dir;
    const std::string base = dir.path().string() + "/";
    // Pads the name so that the whole path has exactly the given number of bytes. The base must be
    // shorter than that number, or the unsigned subtraction wraps round to a huge length.
    const auto pathOf = [&](std::size_t bytes) {
        return base + std::string(bytes - base.size(), 'x');
    };
    struct Case {
        std::string path;
        bool listens;
        std::string count;
    };
    // Linux has room for 108 bytes in sun_path, so at 105 it is the server's own limit that
    // refuses, not the system.
    const Case cases[] = {{pathOf(104), true, ""}, {pathOf(105), false, "105"}, {"", false, "0"}};
    for (const Case &c : cases) {
        HookSink sink(c.path, 30);
        const HookSinkState state = sink.start();
        EXPECT_EQ(state.isListening(), c.listens) << c.path.size();
        if (!c.listens) {
            EXPECT_EQ(state.text,
                      "socket path too long for a UNIX socket (" + c.count + " bytes): " + c.path);
        }
    }
}

TEST(SocketListener, RefusesALiveListenerAndReplacesAStaleSocket) {
    RunningSink first;
    // The first sink is alive and answers on the path, which is what tells this case from the
    // stale file further down.
    HookSink second(first.path, 30);
    EXPECT_EQ(second.start(),
              HookSinkState::failed("another sink is listening on this path \u2014 refusing to "
                                    "double-bind: " +
                                    first.path));

    testsupport::TempDir dir;
    const std::string stale = (dir.path() / "hook.sock").string();
    {
        // A socket file whose server has gone, as after a crash.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, stale.c_str());
        // bind() creates the file, and closing the descriptor does not remove it. What stays
        // behind is a socket file on which nobody listens, so a connection to it is refused.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    HookSink third(stale, 30);
    EXPECT_TRUE(third.start().isListening());
    // A real connection shows that the file now belongs to the new listener and is not the old one
    // left in place.
    HookClient client(stale);
    EXPECT_TRUE(client.connected());
}

TEST(SocketListener, LeavesWhatIsNotASocketUntouched) {
    testsupport::TempDir dir;
    const fs::path file = dir.write("hook.sock", "keep me");
    fs::create_directory(dir.path() / "folder.sock");
    // Neither kind of file may be removed to make room, not even a folder that is empty and would
    // be easy to delete.
    for (const fs::path &path : {file, dir.path() / "folder.sock"}) {
        HookSink sink(path.string(), 30);
        EXPECT_EQ(sink.start(), HookSinkState::failed("socket path exists and is not a socket "
                                                      "file \u2014 not touching it: " +
                                                      path.string()));
    }
    EXPECT_EQ(testsupport::readFile(file), "keep me");
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.sock"));

    // The parent path runs through a regular file, so creating the folder fails and the system's
    // own text ends the message. The file has to survive this too.
    HookSink under(file.string() + "/agents/hook.sock", 30); // a file where a folder should be
    EXPECT_EQ(under.start(), HookSinkState::failed("cannot create socket directory " +
                                                   file.string() + "/agents: Not a directory"));
}

TEST(SocketListener, TightensItsOwnFolderAndRefusesOneOthersCanChange) {
    testsupport::TempDir dir;
    struct Case {
        std::string folder;
        mode_t mode;
        bool chownAway;
        bool listens;
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"agents", 0755, false, true, 0700},  // ours, too open: tightened
        {"other", 0755, false, true, 0755},   // another name: left as it is
        {"shared", 0775, false, false, 0775}, // others may replace the socket: refused
        {"theirs", 0700, true, false, 0700},  // not ours: refused
    };
    for (const Case &c : cases) {
        const fs::path folder = dir.path() / c.folder;
        // create_directory takes its mode through the umask; the chmod after it sets the exact
        // bits the case asks for.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.mode);
        if (c.chownAway) {
            if (::geteuid() != 0)
                continue; // only root can give a folder away
            // This folder has mode 0700, so its permissions alone would pass and ownership is the
            // one reason left to refuse it.
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        HookSink sink((folder / "hook.sock").string(), 30);
        const HookSinkState state = sink.start();
        EXPECT_EQ(state.isListening(), c.listens) << c.folder << ": " << state.text;
        if (!c.listens) {
            EXPECT_EQ(state.text, "socket directory is not owned by this user or is writable "
                                  "by others \u2014 refusing to listen: " +
                                      folder.string());
        }
        // Checked for refused folders as well: a refusal must not change the mode on its way out,
        // so 0775 stays 0775. Among the cases just "agents" changes, from 0755 to 0700.
        EXPECT_EQ(modeOf(folder), c.modeAfter) << c.folder;
    }
}

TEST(SocketFrames, AFrameThatHoldsNothingIsPublishedAndTheConnectionCloses) {
    RunningSink running;
    HookClient client(running.path);
    FrameFields fields;
    fields.agent = "";
    client.send(frameLine(eventNamed("PreToolUse"), fields));
    EXPECT_EQ(client.readToEnd(), std::optional<std::string>(""));
    // The connection may be closed before the row is in the feed, because the feed is filled on
    // the main thread while its events run. Reading events() without waiting would be a race.
    ASSERT_TRUE(waitUntil([&] { return running.feed->events().size() == 1; }));
    const HookFeedEntry &row = running.feed->events().front();
    EXPECT_EQ(row.kind, tarnwick::HookEventKind::preToolUse);
    EXPECT_EQ(row.agent, "claude-code");
    EXPECT_EQ(row.pid, 4242u);
    EXPECT_TRUE(running.feed->pendingApprovals().empty());
    EXPECT_EQ(running.feed->connectionCount(), 1);
    EXPECT_EQ(running.feed->receivedCount(), 1);
}

TEST(SocketFrames, LinesAreTakenAsTheyEndInLineFeeds) {
    struct Case {
        const char *name;
        std::vector<std::string> writes;
        std::size_t rows;
    };
    // Each frame carries its own line feed, so a + b is two complete lines, and dropping the last
    // character of a leaves a line without an end.
    const std::string a = frameLine(eventNamed("PreToolUse", "a"));
    const std::string b = frameLine(eventNamed("PostToolUse", "b"));
    const Case cases[] = {
        {"two frames in one write", {a + b}, 2},
        {"one frame over three writes", {a.substr(0, 10), a.substr(10, 20), a.substr(30)}, 1},
        {"no final line feed", {a.substr(0, a.size() - 1)}, 0},
    };
    for (const Case &c : cases) {
        RunningSink running;
        HookClient client(running.path);
        for (const std::string &part : c.writes) {
            client.send(part);
            letEventsRun(5); // give the server a chance to read each part
        }
        // Ends the sending side so that the server sees the end of the input. An unfinished line
        // is then dropped in silence: it gives no row and is not counted as a parse error either.
        client.shutdownWrite();
        EXPECT_EQ(client.readToEnd(), std::optional<std::string>("")) << c.name;
        running.sink->flushClosures();
        // For the case with 0 rows this is true at once, so it proves nothing there. The events
        // run afterwards are what would bring up a row published by mistake, and the exact count
        // is compared after them.
        const auto counted = [&] { return running.feed->events().size() >= c.rows; };
        EXPECT_TRUE(waitUntil(counted, 1000)) << c.name;
        letEventsRun(20);
        EXPECT_EQ(running.feed->events().size(), c.rows) << c.name;
        EXPECT_EQ(running.feed->parseErrorCount(), 0) << c.name;
    }
}

TEST(SocketFrames, FramesAcceptedInOneTurnReachTheFeedInTheirOrder) {
    // A stop frame keeps the loop inside the follow-up provider while agents queue up to be
    // accepted, so that its next turn takes them all at once; one of them asks for a
    // decision. The stop frame itself has reached the feed by then, so nothing the loop
    // handed over earlier is still on its way to the main thread.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    } gate;
    RunningSink running;
    // The verdict has to be "ask" for the permission request further down to be held for a
    // decision.
    running.sink->setPolicyProvider([] { return policyGiving(tarnwick::PolicyEffect::ask, "r1"); });
    running.sink->setStopReplyProvider([&gate](const SessionKey &) {
        // The wait gives the mutex up while it sleeps, so the test can read `entered` and set
        // `released`. Its condition also covers a wake-up without cause and a release that came
        // first.
        std::unique_lock lock(gate.mutex);
        gate.entered = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [&] { return gate.released; });
        // An empty reply means no follow-up, so the stop connection closes like any other frame
        // that holds nothing.
        return std::optional<HookSink::StopReply>();
    });
    HookClient stopper(running.path);
    ASSERT_TRUE(waitUntil([&] { return running.feed->connectionCount() == 1; }));
    stopper.send(frameLine(eventNamed("Stop", "gate")));
    {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    // The row gets to the feed while the loop is still stuck in the provider, which proves that it
    // was handed over before the provider was asked.
    ASSERT_TRUE(waitUntil([&] { return running.feed->receivedCount() == 1; }));
    constexpr int count = 12;
    constexpr int asking = 5;
    // The clients have to stay open until their answers are read, and the pointers let the vector
    // grow without moving a client.
    std::vector<std::unique_ptr<HookClient>> agents;
    std::vector<std::string> expected{"gate"};
    for (int i = 0; i < count; ++i) {
        const std::string session = "s-" + std::to_string(i);
        agents.push_back(std::make_unique<HookClient>(running.path));
        // This succeeds although the loop accepts nothing at the moment: the system completes the
        // connection and queues it, and the frame sent next waits in the socket's buffer.
        ASSERT_TRUE(agents.back()->connected());
        agents.back()->send(frameLine(i == asking ? bashPermission("pwd", session)
                                                  : eventNamed("PreToolUse", session)));
        expected.push_back(session);
    }
    {
        std::lock_guard lock(gate.mutex);
        gate.released = true;
        gate.changed.notify_all();
    }
    EXPECT_EQ(stopper.readToEnd(), std::optional<std::string>(""));
    for (int i = 0; i < count; ++i) {
        // The asking agent is held and gets no end of stream yet; reading it here would use up the
        // whole timeout.
        if (i == asking)
            continue;
        EXPECT_EQ(agents[i]->readToEnd(), std::optional<std::string>("")) << i;
    }
    ASSERT_TRUE(waitUntil([&] {
        // Twelve agents and the gate make 13 frames. The held request is waited for separately,
        // since it reaches the feed as a pending approval as well as a row.
        return running.feed->receivedCount() == count + 1 &&
               running.feed->pendingApprovals().size() == 1;
    }));
    std::vector<std::string> sessions;
    for (const HookFeedEntry &row : running.feed->events())
        sessions.push_back(row.sessionID.value_or("?"));
    // The rows must read "gate", "s-0" up to "s-11". The held request takes its place in the
    // middle and must not be overtaken by the frames around it.
    EXPECT_EQ(sessions, expected);
    EXPECT_EQ(running.feed->connectionCount(), count + 1);

    // The request taken with the others is still held, and its answer reaches its agent.
    const QUuid asked = running.feed->events()[1 + asking].id;
    EXPECT_EQ(running.sink->decideResult(asked, HookApprovalDecision::allowOnce()),
              HookSettleResult::applied);
    EXPECT_EQ(agents[asking]->readToEnd(), std::optional<std::string>(allowLine()));
}

TEST(SocketFrames, GarbageAndOversizedLinesAreCountedAndTheServerGoesOn) {
    RunningSink running;
    {
        HookClient garbage(running.path);
        garbage.send("not json at all\n");
        EXPECT_EQ(garbage.readToEnd(), std::optional<std::string>(""));
    }
    ASSERT_TRUE(waitUntil([&] { return running.feed->parseErrorCount() == 1; }));
    EXPECT_TRUE(
        running.feed->lastError()->starts_with("unparseable hook frame (JSON parse error: "));

    {
        HookClient flood(running.path);
        // 2,097,152 bytes that never complete a line. The server has to give up on the line by its
        // size, as it would otherwise go on collecting.
        flood.send(std::string(2 * 1024 * 1024, 'x')); // no line feed anywhere
        EXPECT_TRUE(flood.readToEnd().has_value());    // cut off, not kept open
    }
    // The flood raises the count from 1 to 2, so one oversized line is one error, however many
    // reads it took.
    ASSERT_TRUE(waitUntil([&] { return running.feed->parseErrorCount() == 2; }));

    // A new connection after both failures: the errors belong to their own connections, and the
    // listener goes on.
    HookClient next(running.path);
    next.send(frameLine(eventNamed("SessionStart")));
    EXPECT_EQ(next.readToEnd(), std::optional<std::string>(""));
    ASSERT_TRUE(waitUntil([&] { return running.feed->events().size() == 1; }));
    EXPECT_EQ(running.feed->parseErrorCount(), 2);
}

TEST(SocketHeld, ADecisionIsWrittenAsOneLineAndSettlesOnce) {
    const std::string sessionRule =
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"behavior":"allow","destination":"session","rules":[{"ruleContent":"git status","toolName":"Bash"}],"type":"addRules"}]},"hookEventName":"PermissionRequest"}})"
        "\n";
    const std::string denyLine =
        R"({"hookSpecificOutput":{"decision":{"behavior":"deny","interrupt":false,"message":"not now"},"hookEventName":"PermissionRequest"}})"
        "\n";
    struct Case {
        HookApprovalDecision decision;
        std::string line;
    };
    // The deny message is trimmed, so "  not now  " goes out as "not now". The session rule takes
    // its content from the held command, "git status", not from the decision.
    const Case cases[] = {{HookApprovalDecision::allowOnce(), allowLine()},
                          {HookApprovalDecision::deny("  not now  "), denyLine},
                          {HookApprovalDecision::allowAlwaysSession(), sessionRule}};
    for (const Case &c : cases) {
        // A new server for each case, so that the settled ids and the last resolution of one
        // decision cannot satisfy the checks of the next.
        RunningSink running(45);
        running.sink->setPolicyProvider(
            [] { return policyGiving(tarnwick::PolicyEffect::ask, "r1"); });
        HookClient client(running.path);
        const auto request = running.hold(client, bashPermission("git status"));
        ASSERT_TRUE(request);
        // The expiry is counted from the time the request was received, here plus 45 seconds.
        EXPECT_EQ(request->expiresAt, addSeconds(request->receivedAt, 45));
        EXPECT_EQ(request->payloadJSON, running.feed->events().back().payloadJSON);
        EXPECT_EQ(running.feed->events().back().id, request->id); // the row came first
        EXPECT_EQ(request->policyVerdict->ruleID, std::optional<std::string>("r1"));

        EXPECT_EQ(running.sink->decideResult(request->id, c.decision), HookSettleResult::applied);
        EXPECT_EQ(client.readToEnd(), std::optional<std::string>(c.line));
        // The connection is closed by now, but the server still knows the id and calls the second
        // decision late. An id it has not seen is unknown, which is a different answer.
        EXPECT_EQ(running.sink->decideResult(request->id, c.decision),
                  HookSettleResult::alreadySettled);
        EXPECT_EQ(running.sink->decideResult(QUuid::createUuid(), c.decision),
                  HookSettleResult::unknown);
        // decideResult() answers at once, while the resolution arrives through the event loop
        // after the write, since it also says whether the reply was delivered.
        ASSERT_TRUE(waitUntil([&] { return running.feed->lastApprovalResolution().has_value(); }));
        EXPECT_EQ(running.feed->lastApprovalResolution()->outcome,
                  HookRequestOutcome::decided(c.decision));
        EXPECT_TRUE(running.feed->lastApprovalResolution()->delivered);
        EXPECT_TRUE(running.feed->pendingApprovals().empty());
    }
}

TEST(SocketHeld, OnlyTheFirstRequestOfAConnectionIsHeld) {
    RunningSink running;
    HookClient client(running.path);
    // Both lines go out in one write. Both are counted as received, but the connection can carry
    // one reply, so the second request is not offered for a decision.
    client.send(frameLine(bashPermission("ls")) + frameLine(bashPermission("pwd")));
    ASSERT_TRUE(waitUntil([&] { return running.feed->receivedCount() == 2; }));
    EXPECT_EQ(running.sink->heldRequests().size(), 1u);
    EXPECT_EQ(running.feed->pendingApprovals().size(), 1u);
}

TEST(SocketHeld, AWaitThatRunsOutClosesWithoutAReply) {
    RunningSink running(0.2);
    HookClient client(running.path);
    const auto request = running.hold(client, bashPermission("ls"));
    ASSERT_TRUE(request);
    EXPECT_EQ(client.readToEnd(), std::optional<std::string>(""));
    ASSERT_TRUE(waitUntil([&] { return running.feed->lastApprovalResolution().has_value(); }));
    EXPECT_EQ(running.feed->lastApprovalResolution()->outcome, HookRequestOutcome::expired());
    // The expiry is also noted on the row itself, so the list of events shows it after the pending
    // request is gone.
    EXPECT_EQ(running.feed->events().back().outcome, HookEntryOutcome::expired);
    // A click that comes after the time has run out must not count as applied, because the agent
    // has already been let go.
    EXPECT_EQ(running.sink->decideResult(request->id, HookApprovalDecision::allowOnce()),
              HookSettleResult::alreadySettled);
}

TEST(SocketHeld, AWaitLongerThanTheClocksCanCountStillHolds) {
    // A user who means "wait for ever" (NOTCH_SINK_WAIT=1e12): the request must not wrap
    // round to one that expires at once.
    RunningSink running(1e12);
    HookClient client(running.path);
    const auto request = running.hold(client, bashPermission("ls"));
    ASSERT_TRUE(request);
    // The wait keeps the value it was given. 1e12 seconds are 1e21 nanoseconds, far beyond the
    // 9.2e18 a signed 64-bit count can hold, so the expiry cannot simply be added up; the test
    // asks for at least 99 years.
    EXPECT_EQ(request->waitTimeout, 1e12);
    EXPECT_GT(request->expiresAt, addSeconds(request->receivedAt, 99 * 365.25 * 86400));
    running.sink->flushClosures();
    // A timer that had wrapped round would fire during this pause and show up as a resolution
    // below.
    letEventsRun(50);
    EXPECT_EQ(running.sink->heldRequests().size(), 1u);
    EXPECT_FALSE(running.feed->lastApprovalResolution());
    EXPECT_TRUE(running.sink->decide(request->id, HookApprovalDecision::allowOnce()));
    EXPECT_EQ(client.readToEnd(), std::optional<std::string>(allowLine()));
}

TEST(SocketHeld, AHookThatHangsUpSettlesAsGoneEvenAfterAHalfClose) {
    RunningSink running;
    {
        // Hung up outright.
        HookClient client(running.path);
        ASSERT_TRUE(running.hold(client, bashPermission("ls", "gone")));
        client.close();
        ASSERT_TRUE(waitUntil([&] { return running.feed->pendingApprovals().empty(); }));
        EXPECT_EQ(running.feed->lastApprovalResolution()->outcome, HookRequestOutcome::hookGone());
    }
    {
        // Finished sending but still reading: still held, and the reply arrives.
        HookClient client(running.path);
        const auto request = running.hold(client, bashPermission("ls", "half"));
        ASSERT_TRUE(request);
        // The server now reads an end of file, which looks much like a hang-up. It must keep the
        // request, because the agent can still read the answer.
        client.shutdownWrite();
        running.sink->flushClosures();
        EXPECT_EQ(running.sink->heldRequests().size(), 1u);
        EXPECT_TRUE(running.sink->decide(request->id, HookApprovalDecision::allowOnce()));
        EXPECT_EQ(client.readToEnd(), std::optional<std::string>(allowLine()));
    }
    {
        // Finished sending, then gone: the paused connection still notices.
        HookClient client(running.path);
        const auto request = running.hold(client, bashPermission("ls", "later"));
        ASSERT_TRUE(request);
        client.shutdownWrite();
        running.sink->flushClosures();
        client.close();
        ASSERT_TRUE(waitUntil([&] { return running.sink->heldRequests().empty(); }));
        const auto resolved = [&] {
            // The last resolution may still be the one from the block above, so its id has to
            // match before the outcome is read.
            return running.feed->lastApprovalResolution()->id == request->id;
        };
        ASSERT_TRUE(waitUntil(resolved));
        EXPECT_EQ(running.feed->lastApprovalResolution()->outcome, HookRequestOutcome::hookGone());
    }
}

TEST(SocketHeld, QuittingSettlesEveryRequestNewestFirstWithoutAReply) {
    std::atomic<int> tick{0};
    HookSinkTuning tuning;
    // Each reading of the clock is a second later than the one before, so the requests get
    // different times and "newest first" has one right answer. The counter is atomic because the
    // clock can be read from the server's loop as well as from the test.
    tuning.clock = [&] { return IntakeTime(std::chrono::seconds(1000 + tick++)); };
    RunningSink running(30, tuning);
    std::vector<std::unique_ptr<HookClient>> clients;
    std::vector<QUuid> ids;
    for (const char *session : {"one", "two", "three"}) {
        clients.push_back(std::make_unique<HookClient>(running.path));
        const auto request = running.hold(*clients.back(), bashPermission("ls", session));
        ASSERT_TRUE(request);
        ids.push_back(request->id);
    }
    // The resolutions are the return value, so a program that is quitting need not wait for its
    // event loop to learn them.
    const auto resolutions = running.sink->settleAllHeld(HookSettleReason::appQuit);
    ASSERT_EQ(resolutions.size(), 3u);
    EXPECT_EQ(resolutions[0].id, ids[2]);
    EXPECT_EQ(resolutions[2].id, ids[0]);
    for (const auto &resolution : resolutions) {
        EXPECT_EQ(resolution.outcome, HookRequestOutcome::appQuit());
        // With a clock that moves at every reading, equal times mean that it was read once for the
        // whole batch.
        EXPECT_EQ(resolution.at, resolutions[0].at);
    }
    for (auto &client : clients)
        EXPECT_EQ(client->readToEnd(), std::optional<std::string>(""));
}

TEST(SocketHeld, StoppingTheServerSettlesEachHeldRequestOnceAsGone) {
    RunningSink running;
    std::vector<HookApprovalResolution> reported;
    // The feed's own handler is kept and called from the new one. If it were just replaced, the
    // feed would not hear of the resolutions and its pending list would not empty.
    auto feedResolved = running.sink->pendingResolvedHandler;
    running.sink->pendingResolvedHandler = [&](const HookApprovalResolution &resolution) {
        reported.push_back(resolution);
        feedResolved(resolution);
    };
    // One agent still has both directions open and the other has finished sending; the server
    // watches these in different states, and stopping has to settle both.
    HookClient reading(running.path), halfClosed(running.path);
    const auto first = running.hold(reading, bashPermission("ls", "a"));
    const auto second = running.hold(halfClosed, bashPermission("ls", "b"));
    ASSERT_TRUE(first && second);
    halfClosed.shutdownWrite();
    running.sink->flushClosures();

    running.feed->stopSink();
    EXPECT_EQ(reading.readToEnd(), std::optional<std::string>(""));
    EXPECT_EQ(halfClosed.readToEnd(), std::optional<std::string>(""));
    ASSERT_TRUE(waitUntil([&] { return running.feed->pendingApprovals().empty(); }));
    running.sink->flushClosures();
    // Leaves time for a second report of the same request, for example one from the stop and one
    // from the closing connection. The exact count after it would show that.
    letEventsRun(50);
    ASSERT_EQ(reported.size(), 2u);
    for (const HookApprovalResolution &resolution : reported)
        EXPECT_EQ(resolution.outcome, HookRequestOutcome::hookGone());
    EXPECT_NE(reported[0].id, reported[1].id);
    EXPECT_EQ(running.sink->decideResult(first->id, HookApprovalDecision::allowOnce()),
              HookSettleResult::alreadySettled);
    EXPECT_EQ(running.feed->listeningState(), HookSinkState::stopped());
}

// The server remembers the last 1,024 settled requests: a decision for one of them is late,
// and one for a request settled before them is for an id it no longer knows.
TEST(SocketHeld, TheLast1024SettledRequestsAreRemembered) {
    RunningSink running;
    std::vector<QUuid> decided;
    for (const char *session : {"first", "second"}) {
        HookClient client(running.path);
        const auto request = running.hold(client, bashPermission("ls", session));
        ASSERT_TRUE(request);
        ASSERT_TRUE(running.sink->decide(request->id, HookApprovalDecision::allowOnce()));
        decided.push_back(request->id);
    }
    // The others are settled a batch at a time, as at a quit.
    const auto settle = [&](int count) {
        // The clients live until the function returns, so the requests are settled by
        // settleAllHeld() and not by agents that hang up. Failures are returned as false because
        // ASSERT macros do not work in a function that returns a value.
        std::vector<std::unique_ptr<HookClient>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<HookClient>(running.path));
            clients.back()->send(frameLine(bashPermission("ls", "batch-" + std::to_string(i))));
        }
        if (!waitUntil([&] { return running.sink->heldRequests().size() == std::size_t(count); }))
            return false;
        return running.sink->settleAllHeld(HookSettleReason::appQuit).size() == std::size_t(count);
    };
    const auto decideAgain = [&](const QUuid &id) {
        return running.sink->decideResult(id, HookApprovalDecision::allowOnce());
    };
    int settled = 2;
    while (settled < 1024) {
        // From 2 to 1024 this makes fifteen batches of 64 and a last one of 62, so no more than 64
        // agents are connected at the same time.
        const int batch = std::min(64, 1024 - settled);
        ASSERT_TRUE(settle(batch)) << settled;
        settled += batch;
    }
    // 1,024 requests are settled now and the very first is still among them. Asking about it does
    // not make it newer, or it would survive the next step.
    EXPECT_EQ(decideAgain(decided[0]), HookSettleResult::alreadySettled);
    // The 1,025th pushes out just the oldest id; the second one is now the oldest that is
    // remembered.
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(decideAgain(decided[0]), HookSettleResult::unknown);
    EXPECT_EQ(decideAgain(decided[1]), HookSettleResult::alreadySettled);
}

TEST(SocketListener, AConnectionStillWaitingToBeAcceptedWhenTheServerStopsIsNotServed) {
    // A policy provider that keeps the loop inside its n-th call until `released` reaches n.
    struct Gates {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        int released = 0;
        void waitEntered(int n) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return entered >= n; });
        }
        // `released` is a number and not a flag: release(1) lets the first call go on and keeps
        // the second waiting, and release(1000) opens the gate for all calls of this test.
        void release(int n) {
            std::lock_guard lock(mutex);
            released = n;
            changed.notify_all();
        }
    } gates;
    RunningSink running;
    running.sink->setPolicyProvider([&gates]() -> std::optional<tarnwick::PolicyDocument> {
        std::unique_lock lock(gates.mutex);
        // The call takes its number under the lock, so the test can wait for exactly the second
        // call by asking for 2.
        const int call = ++gates.entered;
        gates.changed.notify_all();
        gates.changed.wait(lock, [&] { return gates.released >= call; });
        return std::nullopt;
    });
    HookClient busy(running.path), first(running.path);
    running.sink->flushClosures();
    busy.send(frameLine(bashPermission("ls", "busy")));
    gates.waitEntered(1);
    // While the loop is busy, a frame arrives and another agent queues up to be accepted: the
    // loop next wakes to both at once.
    first.send(frameLine(bashPermission("ls", "first")));
    // The loop is held inside the busy frame, so this connection is completed by the system and
    // stays in the listener's queue.
    HookClient late(running.path);
    ASSERT_TRUE(late.connected());
    gates.release(1);
    gates.waitEntered(2); // inside the first frame, before it has looked at the listener

    // Stopping comes while the loop is in the middle of a turn in which the listener is also
    // ready. When the loop goes on, it must not accept from a listener that has been stopped in
    // the meantime.
    running.sink->stop();
    gates.release(1000);
    late.send(frameLine(bashPermission("ls", "late")));
    // The late agent must see its connection end and not hang, and its request must not appear
    // among the held ones.
    EXPECT_EQ(late.readToEnd(2000), std::optional<std::string>(""));
    EXPECT_EQ(first.readToEnd(2000), std::optional<std::string>(""));
    running.sink->flushClosures();
    EXPECT_TRUE(running.sink->heldRequests().empty());
}

TEST(SocketHeld, AReplyThatCannotBeWrittenIsReportedAsNotDelivered) {
    BlockingPolicy policy;
    std::vector<std::string> errors;
    RunningSink running;
    running.sink->setPolicyProvider(policy.provider());
    auto feedErrors = running.sink->errorHandler;
    running.sink->errorHandler = [&](const std::string &message) {
        errors.push_back(message);
        feedErrors(message);
    };
    HookClient agent(running.path);
    const auto request = running.hold(agent, bashPermission("ls"));
    ASSERT_TRUE(request);

    // Armed after the first request is held, since that request has to pass through the same
    // policy provider without being stopped.
    policy.arm();
    HookClient other(running.path);
    other.send(frameLine(bashPermission("pwd", "other")));
    policy.waitEntered(); // the loop is busy: it has not seen the hang-up below yet
    agent.close();
    // The decision counts as applied although nobody will read it: settling comes first, and
    // writing is left to the loop, which is still busy.
    EXPECT_EQ(running.sink->decideResult(request->id, HookApprovalDecision::allowOnce()),
              HookSettleResult::applied);
    policy.release();

    ASSERT_TRUE(waitUntil([&] {
        const auto &last = running.feed->lastApprovalResolution();
        return last && last->id == request->id;
    }));
    EXPECT_EQ(running.feed->lastApprovalResolution()->outcome,
              HookRequestOutcome::decided(HookApprovalDecision::allowOnce()));
    // Outcome and delivery are separate facts: the user did decide, and the agent did not get the
    // answer.
    EXPECT_FALSE(running.feed->lastApprovalResolution()->delivered);
    ASSERT_FALSE(errors.empty());
    // Error 32 is what a write to a socket gives when the other end is closed. That the test gets
    // this far shows that the write did not raise a SIGPIPE that ends the process.
    EXPECT_EQ(errors.front(), "reply write failed: errno 32 (Broken pipe)");
}

TEST(SocketGuards, AConnectionThatNeverFinishesALineIsClosed) {
    HookSinkTuning tuning;
    tuning.idleTimeout = 0.1;
    RunningSink running(30, tuning);
    HookClient idle(running.path);
    // Part of a frame without its line feed, so there is nothing to parse and just the idle
    // timeout of 0.1 can end the connection.
    idle.send(R"({"event":)");
    EXPECT_EQ(idle.readToEnd(2000), std::optional<std::string>(""));

    HookClient held(running.path); // a held request waits for its own timer only
    ASSERT_TRUE(running.hold(held, bashPermission("ls")));
    // No value means that the stream had not ended by then. The idle timeout has long passed, but
    // this request has 30 seconds of its own.
    EXPECT_EQ(held.readToEnd(400), std::nullopt);
}

TEST(SocketGuards, AnotherUsersConnectionIsClosedUnread) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    RunningSink running;
    // Open the way for the other user, as a careless set-up might; only the peer check stands.
    ::chmod(running.dir.path().c_str(), 0711);
    ::chmod((running.dir.path() / "agents").c_str(), 0711);
    ::chmod(running.path.c_str(), 0666);
    // Built before the fork: the server runs a thread, and after a fork in such a process the
    // child should keep to plain system calls and not allocate memory.
    const std::string line = frameLine(bashPermission("ls"));

    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid() the child no longer has the right to change
        // it. The child leaves with _exit so that it does not run the test's destructors or report
        // results of its own.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, running.path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        // The result does not matter, as the server may close before the frame is sent.
        // MSG_NOSIGNAL keeps that from killing the child, which would spoil the exit status.
        [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        char byte;
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 4); // closed without a word
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Each exit code names the step that failed: 2 for changing the user, 3 for connecting, 4 for
    // receiving a byte.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    running.sink->flushClosures();
    letEventsRun(50);
    // The counters are still at their starting values, so the refused connection is not even
    // counted as one.
    EXPECT_EQ(running.sink->stats(), HookSinkStats{});
    EXPECT_TRUE(running.feed->events().empty());
}

TEST(SocketGuards, TheListenerRestsWhenDescriptorsRunOut) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens a pipe to tell whether memory is readable before it checks
    // an object's type; with no descriptor left every such check reports a bad object.
    GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
    HookSinkTuning tuning;
    tuning.acceptBackoff = 0.1;
    std::atomic<int> acceptFailures{0};
    RunningSink running(30, tuning);
    auto feedErrors = running.sink->errorHandler;
    running.sink->errorHandler = [&](const std::string &message) {
        if (message.starts_with("accept("))
            ++acceptFailures;
        feedErrors(message);
    };
    // Made while descriptors are still to be had; connecting it later needs no new one on this
    // side, so just the server's accept() runs short.
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    // open() returns the lowest free number, so every number below it is in use.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowestFree);
    rlimit clamped = saved;
    // The limit is one above the highest number allowed. If 20 is the lowest free one, a limit of
    // 20 permits 0 to 19, and all of these are taken.
    clamped.rlim_cur = static_cast<rlim_t>(lowestFree); // no new descriptor can be made
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &clamped), 0);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, running.path.c_str());
    // The results are kept and checked after the old limit is back. An ASSERT that failed here
    // would leave the whole test process without descriptors.
    const int connected = ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const bool failed = waitUntil([&] { return acceptFailures.load() > 0; });
    letEventsRun(350); // a spinning listener would fail thousands of times
    const int failures = acceptFailures.load();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(connected, 0);
    ASSERT_TRUE(failed);
    // With a pause of 0.1 after each failure there are a few attempts in this time; 10 leaves room
    // for a slow machine and is still far from a loop that spins.
    EXPECT_LE(failures, 10);
    EXPECT_TRUE(
        running.feed->lastError()->starts_with("accept(" + running.path + ") failed: errno 24 ("));
    // Once descriptors are free again the waiting connection is served.
    const std::string line = frameLine(eventNamed("SessionStart"));
    // This is the connection that could not be accepted before. It stayed in the queue all the
    // while, so the agent need not connect again.
    ASSERT_EQ(::send(client, line.data(), line.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(waitUntil([&] { return running.feed->events().size() == 1; }));
    ::close(client);
}

TEST(SocketGuards, TheFramesProcessIdIsOnlyALabel) {
    // A real process that has nothing to do with the server and sleeps until it gets a signal. It
    // is forked before this test starts its server.
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        ::pause();
        ::_exit(0);
    }
    {
        RunningSink running(0.2);
        FrameFields fields;
        // The frames claim this process id, as a sender could with any number, and the server must
        // not act on it.
        fields.pid = static_cast<std::uint32_t>(bystander);
        HookClient decided(running.path), expiring(running.path), quitting(running.path);
        const auto request = running.hold(decided, bashPermission("ls", "a"), fields);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->pid, static_cast<std::uint32_t>(bystander));
        // Each way a request or connection can end is tried with the claimed id: a denial, a wait
        // that runs out, a quit, a plain stop event, and the server's own stop.
        running.sink->decide(request->id, HookApprovalDecision::deny("no"));
        ASSERT_TRUE(running.hold(expiring, bashPermission("ls", "b"), fields));
        EXPECT_EQ(expiring.readToEnd(), std::optional<std::string>(""));
        ASSERT_TRUE(running.hold(quitting, bashPermission("ls", "c"), fields));
        running.sink->settleAllHeld(HookSettleReason::appQuit);
        HookClient stopping(running.path);
        stopping.send(frameLine(eventNamed("Stop"), fields));
        EXPECT_TRUE(stopping.readToEnd());
        running.feed->stopSink();
    }
    int status = 0;
    // With WNOHANG a result of 0 means that the child is still running; had it been killed, its
    // own id would come back. It is ended and collected after this, so that no process is left
    // behind.
    EXPECT_EQ(::waitpid(bystander, &status, WNOHANG), 0); // untouched by any of it
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, &status, 0);
}
