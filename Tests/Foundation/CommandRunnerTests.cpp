/*
 * Runs real child processes, mostly short shell scripts, and checks the exit status, the captured
 * output and the timed-out and stopped marks that come back. Many tests go through shell(), which
 * adds a small environment and short waits to a blocking run; others fill in a CommandRequest or
 * drive a ChildProcess with its own buffers and drain gate. A run past its deadline has no exit
 * code, while a child ended by a signal or a stop reports 128 plus the signal number. Where a test
 * must act at a certain point, it first waits for a mark file or an output line.
 */
#include "Overbrow/Foundation/CommandRunner.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace overbrow;
using namespace std::chrono_literals;

namespace {

const QString kShell = QStringLiteral("/bin/sh");

// Short waits, so that the deadline handling runs in a fraction of a second.
RunnerTimings quick() {
    RunnerTimings t;
    // The time between the polite request to end and SIGKILL. A child that ignores SIGTERM under a
    // 0.1 s deadline is therefore killed after about 0.4 s.
    t.grace = 300ms;
    t.drainWait = 200ms;
    t.pollStep = 10ms;
    t.drainPollStep = 5ms;
    return t;
}

// This is all the child gets, as nothing is inherited. PATH is needed because the scripts call
// programs such as sleep, head and tr by name.
Environment minimalEnvironment() {
    return {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}};
}

// The timeout is in seconds. Its default of 10 is only a backstop for scripts that should end long
// before it.
TarnwickCommandResult shell(const QString &script, double timeout = 10,
                            const Environment &env = minimalEnvironment()) {
    return CommandRunner::blockingRun(kShell, {QStringLiteral("-c"), script}, env, timeout,
                                      quick());
}

} // namespace

TEST(CommandRunner, CapturesBothStreamsAndTheExitStatus) {
    const auto r = shell(QStringLiteral("printf 'out\\n'; printf 'err' >&2; exit 3"));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.standardOutput, QStringLiteral("out\n"));
    EXPECT_EQ(r.standardError, QStringLiteral("err"));
}

TEST(CommandRunner, TheChildSeesOnlyTheGivenEnvironmentAndAnEmptyStandardInput) {
    // The program is given by its full path, since this environment has no PATH. Comparing the
    // whole output shows that no other variable slipped through.
    const auto r = CommandRunner::blockingRun(
        QStringLiteral("/usr/bin/env"), {}, {{QStringLiteral("ONLY"), QStringLiteral("this one")}},
        10, quick());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, QStringLiteral("ONLY=this one\n"));
    // `cat` would block on an inherited terminal or pipe; the null device ends it at once.
    const auto c = shell(QStringLiteral("cat; echo done"), 5);
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_FALSE(c.timedOut);
    EXPECT_EQ(c.standardOutput, QStringLiteral("done\n"));
}

TEST(CommandRunner, ArgumentsReachTheChildUntouchedByAnyShell) {
    // After `-c script`, the shell takes "sh" as $0 and the rest as "$@", and printf repeats its
    // format for each of them. One more shell in between would run the $(...), split "a b" or
    // expand the star.
    const QStringList args{QStringLiteral("-c"),  QStringLiteral("printf '%s|' \"$@\""),
                           QStringLiteral("sh"),  QStringLiteral("$(touch /tmp/never)"),
                           QStringLiteral("a b"), QStringLiteral("*"),
                           QStringLiteral("ü")};
    const auto r = CommandRunner::blockingRun(kShell, args, minimalEnvironment(), 10, quick());
    EXPECT_EQ(r.standardOutput, QStringLiteral("$(touch /tmp/never)|a b|*|ü|"));
}

TEST(CommandRunner, AChildEndedByASignalHasANonZeroStatus) {
    // $$ is the shell's own process id, so the shell kills itself with signal 9 and the status is
    // 137.
    const auto r = shell(QStringLiteral("kill -KILL $$"));
    ASSERT_TRUE(r.exitCode);
    EXPECT_EQ(*r.exitCode, 128 + 9);
    EXPECT_FALSE(r.timedOut);
}

TEST(CommandRunner, AnOverrunningChildIsTerminatedAtTheDeadlineKeepingItsOutput) {
    // What the child wrote before the deadline must survive its termination, but a loaded
    // machine may take longer than any fixed deadline to start the shell. The child marks a
    // file once its output is written; a run whose deadline came first says nothing about the
    // output, so it is repeated with a longer deadline.
    testsupport::TempDir dir;
    const QString ready = QString::fromStdString((dir / "ready").string());
    const Environment env{{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
                          {QStringLiteral("READY"), ready}};
    bool judged = false;
    // The deadline doubles from 0.2 s to at most 25.6 s, which is eight tries. It stays below the
    // child's 30 s sleep, so each try must time out.
    for (double deadline = 0.2; deadline < 30 && !judged; deadline *= 2) {
        // The mark is made after the echo, so its presence proves that the output was written.
        // With exec, sleep takes the shell's place and the termination reaches it directly,
        // leaving no descendant behind.
        const auto r =
            shell(QStringLiteral("echo started; : >\"$READY\"; exec sleep 30"), deadline, env);
        EXPECT_TRUE(r.timedOut);
        EXPECT_FALSE(r.exitCode);
        if (std::filesystem::exists(ready.toStdString())) {
            EXPECT_EQ(r.standardOutput, QStringLiteral("started\n"));
            judged = true;
        }
    }
    EXPECT_TRUE(judged) << "the child never got as far as its ready mark";
}

TEST(CommandRunner, AZeroTimeoutSendsTheTerminationRequestAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // Zero means a deadline that has already passed, not the absence of one. The 5 s bound is far
    // below the 30 s sleep but leaves room for a slow machine.
    const auto r = shell(QStringLiteral("exec sleep 30"), 0);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exitCode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(CommandRunner, AChildThatIgnoresTheTerminationRequestIsKilled) {
    const auto start = std::chrono::steady_clock::now();
    // The ignored SIGTERM survives the exec, so sleep itself ignores it.
    const auto r = shell(QStringLiteral("trap '' TERM; exec sleep 30"), 0.1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exitCode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(CommandRunner, OutputBeyondTheCapIsReadAndDropped) {
    // The script writes 1 MiB, four times the cap of 262144. If reading stopped at the cap, tr
    // would block on a full pipe and the "tail" line would never be written.
    const auto r = shell(QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' x; echo tail >&2"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GE(r.standardOutput.size(), 262144);
    // A buffer one byte short of the cap may still take a whole chunk of 65536 bytes, so the
    // result can go past the cap by that much less one.
    EXPECT_LE(r.standardOutput.size(), 262143 + 65536);
    EXPECT_EQ(r.standardOutput.count(QLatin1Char('x')), r.standardOutput.size());
    EXPECT_EQ(r.standardError, QStringLiteral("tail\n"));
}

TEST(CommandRunner, InvalidUTF8BecomesReplacementCharacters) {
    // \377 can never occur in UTF-8 and becomes one replacement character. \342\202 is the start
    // of a three-byte character cut short by the "c", and the two bytes together also become just
    // one.
    const auto r = shell(QStringLiteral("printf 'a\\377b\\342\\202c'"));
    EXPECT_EQ(r.standardOutput, QString::fromUtf16(u"a\uFFFDb\uFFFDc"));
}

TEST(CommandRunner, AProgramThatCannotStartGivesItsReason) {
    testsupport::TempDir dir;
    const auto plain = dir.write("not-executable", "#!/bin/sh\necho hi\n");
    // Four ways of failing to start: a path that does not exist, a file without execute
    // permission, a directory and an empty path. Each must give a reason in standardError and no
    // exit code.
    for (const QString &path :
         {QStringLiteral("/nonexistent/program"), QString::fromStdString(plain.string()),
          QString::fromStdString(dir.path().string()), QString()}) {
        const auto r = CommandRunner::blockingRun(path, {}, minimalEnvironment(), 5, quick());
        EXPECT_FALSE(r.exitCode) << path.toStdString();
        EXPECT_FALSE(r.timedOut);
        EXPECT_TRUE(r.standardOutput.isEmpty());
        EXPECT_FALSE(r.standardError.isEmpty());
    }
}

// A working folder that is gone is named as such, not as a program that could not start.
TEST(CommandRunner, AWorkingFolderThatCannotBeEnteredIsNamed) {
    testsupport::TempDir dir;
    const auto file = dir.write("plain", "text\n");
    const struct {
        std::string folder;
        QString says;
    } cases[] = {
        {(dir.path() / "gone").string(),
         "The folder “" + QString::fromStdString((dir.path() / "gone").string()) +
             "” does not exist"},
        {file.string(), "The folder “" + QString::fromStdString(file.string()) +
                            "” cannot be entered: Not a directory"},
    };
    for (const auto &c : cases) {
        CommandRequest request;
        // The shell itself can be started, so only the folder can be the cause: first one that was
        // never created, then a plain file.
        request.launch.executable = kShell;
        request.launch.arguments = {QStringLiteral("-c"), QStringLiteral("true")};
        request.launch.workingDirectory = QString::fromStdString(c.folder);
        const auto r = CommandRunner::blockingRun(request, quick());
        EXPECT_FALSE(r.exitCode) << c.folder;
        EXPECT_EQ(r.standardError, c.says);
    }
}

TEST(CommandRunner, ADescendantHoldingThePipeDoesNotHoldTheRun) {
    const auto start = std::chrono::steady_clock::now();
    // The background sleep inherits the pipe and keeps it open for 30 s after the shell has
    // exited. The run must therefore end with the shell and not wait for the end of the stream,
    // yet still deliver what the shell wrote.
    const auto r = shell(QStringLiteral("echo parent; sleep 30 & exit 0"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, QStringLiteral("parent\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(CommandRunner, RunsWithoutDeadlineAndWithOptions) {
    testsupport::TempDir dir;
    CommandRequest request;
    request.launch.executable = kShell;
    request.launch.arguments = {QStringLiteral("-c"),
                                QStringLiteral("pwd; echo hidden >&2; echo \"$HOME_MARK\"")};
    request.launch.workingDirectory = QString::fromStdString(dir.path().string());
    // The script writes "hidden" to standard error, and the last check expects to find none of it.
    request.launch.discardStandardError = true;
    request.launch.environment = Environment{{QStringLiteral("HOME_MARK"), QStringLiteral("m")}};
    const auto r = CommandRunner::blockingRun(request, quick());
    EXPECT_EQ(r.exitCode, 0);
    // pwd prints the resolved path, which differs from the given one when the temporary folder is
    // reached through a symbolic link.
    EXPECT_EQ(r.standardOutput,
              QString::fromStdString(std::filesystem::canonical(dir.path()).string()) +
                  QStringLiteral("\nm\n"));
    EXPECT_TRUE(r.standardError.isEmpty());
}

// With no arguments after the script, $0 is the name the shell was started under. The thread is
// noted after the co_await, so it is the one on which the coroutine resumed; `resumedOn` must stay
// valid until the task is done.
QCoro::Task<TarnwickCommandResult> echoProgramName(QThread **resumedOn) {
    QStringList args{QStringLiteral("-c"), QStringLiteral("echo $0")};
    TarnwickCommandResult result =
        co_await CommandRunner::runToExit(kShell, args, minimalEnvironment(), 10, quick());
    *resumedOn = QThread::currentThread();
    co_return result;
}

TEST(CommandRunner, RunToExitResumesOnTheAwaitingThread) {
    QThread *resumedOn = nullptr;
    // waitFor runs an event loop on this thread until the task is finished, which is what allows
    // the coroutine to resume here.
    const TarnwickCommandResult r = QCoro::waitFor(echoProgramName(&resumedOn));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, QStringLiteral("/bin/sh\n"));
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST(CommandRunner, TheLongLivedProcessCanBeWatchedAndEnded) {
    LaunchRequest request;
    request.executable = kShell;
    request.arguments = {QStringLiteral("-c"), QStringLiteral("echo listening; exec sleep 30")};
    request.environment = minimalEnvironment();
    auto child = ChildProcess::launch(request);
    ASSERT_TRUE(child) << child.error().toStdString();
    auto out = std::make_shared<PipeBuffer>();
    auto gate = std::make_shared<DrainGate>();
    // Both streams are drained into separate buffers but share one gate, which is why it counts
    // two until the child's ends of the pipes close.
    drain((*child)->takeStandardOutput(), out, gate);
    drain((*child)->takeStandardError(), std::make_shared<PipeBuffer>(), gate);
    EXPECT_EQ(gate->remaining(), 2);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the line, so that the child is known to be up before it is ended. If the 10 s run
    // out, the checks below report it.
    while (!out->text().contains(QStringLiteral("listening")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE((*child)->isRunning());
    EXPECT_FALSE((*child)->terminationStatus());
    (*child)->terminate();
    (*child)->waitUntilExit();
    EXPECT_FALSE((*child)->isRunning());
    // exec made sleep the child itself, so SIGTERM ends it directly: 128 + 15 is 143.
    EXPECT_EQ((*child)->terminationStatus(), 128 + 15);
    // The process may be gone before its output has been read, so the text is compared in full
    // only after the gate reports both streams drained.
    EXPECT_TRUE(gate->waitUntilDrained(5s));
    EXPECT_EQ(out->text(), QStringLiteral("listening\n"));
}

TEST(CommandRunner, FindsExecutablesAlongAbsoluteSearchPathEntriesOnly) {
    testsupport::TempDir dir;
    const auto make = [&](const std::string &rel, bool executable) {
        const auto p = dir.write(rel, "#!/bin/sh\n");
        std::filesystem::permissions(p, executable ? std::filesystem::perms(0755)
                                                   : std::filesystem::perms(0644));
        return QString::fromStdString(p.string());
    };
    make("a/tool", false);
    std::filesystem::create_directories(dir / "b/tool");
    const QString found = make("c/tool", true);
    make("d/tool", true);
    const QString root = QString::fromStdString(dir.path().string());
    // Entries are tried in order. a/tool is not executable, the empty entry is passed over, b/tool
    // is a directory and "relative" is not absolute, so c/tool is found, ahead of the equally good
    // d/tool.
    const QString path = root + "/a::" + root + "/b:relative:" + root + "/c:" + root + "/d";
    EXPECT_EQ(CommandRunner::executableNamed(QStringLiteral("tool"), path), found);
    EXPECT_EQ(CommandRunner::executableNamed(QStringLiteral("missing"), path), std::nullopt);
    // The file root/c/tool exists and can be run, but a name containing a slash is refused rather
    // than joined to an entry.
    EXPECT_EQ(CommandRunner::executableNamed(QStringLiteral("c/tool"), root), std::nullopt);
    EXPECT_EQ(CommandRunner::executableNamed(QStringLiteral("tool"), QString()), std::nullopt);

    // A relative entry is never searched, even when it would find the program.
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back below for the tests that
    // follow. Here "." would lead straight to the tool.
    std::filesystem::current_path(dir / "c");
    EXPECT_EQ(CommandRunner::executableNamed(QStringLiteral("tool"), QStringLiteral(".:c")),
              std::nullopt);
    std::filesystem::current_path(cwd);
}

TEST(CommandRunner, KeepsTheTailOfAStreamAndSendsDiscardedOutputNowhere) {
    CommandRequest request;
    request.launch.executable = kShell;
    // Far more standard output than a pipe holds, and a long standard error ending in a mark.
    request.launch.arguments = {
        QStringLiteral("-c"),
        QStringLiteral("head -c 3000000 /dev/zero; head -c 100000 /dev/zero | tr '\\0' x >&2; "
                       "printf END >&2; exit 4")};
    request.launch.environment = minimalEnvironment();
    request.launch.discardStandardOutput = true;
    // The limit applies to the end of the stream: of 100000 x and the mark END, the last 16 bytes
    // are 13 x and END.
    request.captureLimit = 16;
    request.keep = PipeBuffer::Keep::tail;
    const auto r = CommandRunner::blockingRun(request, quick());
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.standardOutputBytes.isEmpty());
    EXPECT_EQ(r.standardError, QStringLiteral("xxxxxxxxxxxxxEND"));

    PipeBuffer tail(4, PipeBuffer::Keep::tail);
    tail.append("ab", 2);
    // This piece is longer than the buffer by itself. Of "abcdefg" the last four bytes remain, and
    // one more byte pushes out only the oldest, which gives "efgh".
    tail.append("cdefg", 5);
    EXPECT_EQ(tail.data(), QByteArray("defg"));
    tail.append("h", 1);
    EXPECT_EQ(tail.data(), QByteArray("efgh"));
}

TEST(CommandRunner, StartReportsAFailureAtOnceAndAStopEndsTheChild) {
    CommandRequest missing;
    missing.launch.executable = QStringLiteral("/nonexistent/tool");
    // A program that cannot start is reported by start() itself, with the path in the message, so
    // there is no run to wait for.
    const auto refused = CommandRunner::start(missing, quick());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("/nonexistent/tool")));

    testsupport::TempDir dir;
    const auto ready = dir / "ready";
    std::stop_source stop;
    CommandRequest request;
    request.launch.executable = kShell;
    // It ignores the polite request, so the stop ends with SIGKILL after the grace period.
    request.launch.arguments = {
        QStringLiteral("-c"),
        QStringLiteral("trap '' TERM; : > \"$1\"; while :; do sleep 0.05; done"),
        QStringLiteral("sh"), QString::fromStdString(ready.string())};
    request.launch.environment = minimalEnvironment();
    request.stop = stop.get_token();
    auto started = CommandRunner::start(request, quick());
    ASSERT_TRUE(started) << started.error().toStdString();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The script makes the mark after setting its trap, so once the file exists the child is
    // certain to ignore SIGTERM. A stop sent earlier could end it with signal 15 instead.
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(std::filesystem::exists(ready));
    EXPECT_FALSE(started->isFinished());
    stop.request_stop();
    // result() waits for the child to end. The run is marked as stopped and not as timed out, and
    // unlike a run past its deadline it keeps its exit code, 128 + 9.
    const TarnwickCommandResult r = started->result();
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 128 + 9);
}
