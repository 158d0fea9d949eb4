// The shutdown sequence: its order and single run, and its live triggers with real signals
// sent to a child process.

#include "Overbrow/Stores/ShutdownCoordinator.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; handing it to posix_spawn gives the child the
// test's own environment.
extern char **environ;

using namespace overbrow;
using Trigger = ShutdownCoordinator::Trigger;

// Uses recording steps in this process. The exit step is a recorder too, so run returns and its
// report can be checked: the trigger it was given and the number settle returned, here 3.
TEST(ShutdownCoordinator, RunsItsStepsInOrderOnce) {
    std::vector<std::string> calls;
    auto coordinator = ShutdownCoordinator::make(
        [&] {
            calls.push_back("settle");
            return 3;
        },
        [&] { calls.push_back("flush"); }, [&] { calls.push_back("stop"); },
        [&](int status) { calls.push_back("exit " + std::to_string(status)); });
    const auto report = coordinator->run(Trigger::signal(SIGTERM));
    EXPECT_EQ(report, (ShutdownCoordinator::Report{Trigger::signal(SIGTERM), 3}));
    EXPECT_EQ(calls, (std::vector<std::string>{"settle", "flush", "stop", "exit 0"}));
    // A second run is refused with nullopt even for a different trigger, and the count of 4 shows
    // that no step ran again.
    EXPECT_EQ(coordinator->run(Trigger::willTerminate()), std::nullopt);
    EXPECT_EQ(calls.size(), 4u);

    // The first coordinator is spent, so the other trigger needs a fresh one.
    calls.clear();
    auto quitting = ShutdownCoordinator::make(
        [&] {
            calls.push_back("settle");
            return 0;
        },
        [&] { calls.push_back("flush"); }, [&] { calls.push_back("stop"); },
        [&](int) { calls.push_back("exit"); });
    EXPECT_EQ(quitting->run(Trigger::willTerminate()),
              (ShutdownCoordinator::Report{Trigger::willTerminate(), 0}));
    // With will-terminate the application is already ending, so the exit step must stay uncalled:
    // three entries, not four.
    EXPECT_EQ(calls, (std::vector<std::string>{"settle", "flush", "stop"}));
}

namespace {

// A child started with pipes on its standard input and output.
class Child {
public:
    // The child's ends of both pipes become its descriptors 0 and 1. The mode is passed as
    // argv[1], which the child program reads to choose its behaviour.
    explicit Child(const std::string &mode) {
        const std::string program =
            std::string(std::getenv("OVERBROW_TEST_BINARY_DIR")) + "/Tests/Stores/shutdown_child";
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Without these closes the child would hold the write end of its own standard input and
        // could never see it end.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char *args[] = {const_cast<char *>(program.c_str()), const_cast<char *>(mode.c_str()),
                        nullptr};
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, args, environ), 0);
        // The parent then drops the child's ends. If it kept out[1] open, a read here would never
        // report the end of output, and linesUntilEnd would wait out its time limit after the
        // child had gone.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    // Kills a child that a failed assertion left running, then reaps it so no zombie stays. Once
    // wait() has stored a status the pid may belong to another process, so it must not be
    // signalled.
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(input_);
        ::close(output_);
    }

    // The next line the child prints; nothing when it closes its output or stays silent.
    std::optional<std::string> line(int limitMs = 10000) {
        // Buffered text is served before polling, because one read can bring several lines:
        // "settle\nflush\n" yields "settle" now and "flush" on the next call without touching the
        // pipe.
        while (true) {
            if (const auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string text = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return text;
            }
            // The limit applies to each poll, so a child that keeps sending pieces of a line can
            // take longer in total.
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, limitMs) <= 0)
                return std::nullopt;
            char bytes[256];
            const ssize_t n = ::read(output_, bytes, sizeof bytes);
            // Zero is the end of output. Text still in the buffer without a newline is not
            // returned as a line.
            if (n <= 0)
                return std::nullopt;
            buffer_.append(bytes, static_cast<std::size_t>(n));
        }
    }
    // Also stops when the child is silent for the default limit of line(), so the end of this list
    // alone does not prove that the child has exited.
    std::vector<std::string> linesUntilEnd() {
        std::vector<std::string> out;
        while (auto next = line())
            out.push_back(*next);
        return out;
    }
    void send(const std::string &text) {
        EXPECT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size()));
    }
    void signal(int number) { ::kill(pid_, number); }
    // Returns the raw waitpid status, to be decoded with WIFEXITED and its kin. It blocks without
    // a limit, so tests read the output to its end first.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = status;
        return status;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    // Empty until wait() has reaped the child; the destructor decides by it.
    std::optional<int> status_;
};

} // namespace

TEST(ShutdownTriggers, EachSignalRunsTheSequenceAndExitsWithZero) {
    // The sequence ends the process, so each signal needs a new child.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        Child child("run");
        // "ready" is printed after the triggers are installed. A signal sent sooner could meet the
        // default action and kill the child without running a step.
        ASSERT_EQ(child.line(), std::optional<std::string>("ready"));
        child.signal(number);
        EXPECT_EQ(child.linesUntilEnd(), (std::vector<std::string>{"settle", "flush", "stop"}));
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << number << " status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(ShutdownTriggers, ASignalAfterTheCoordinatorWasReleasedStillEndsTheProcess) {
    Child child("released");
    ASSERT_EQ(child.line(), std::optional<std::string>("ready"));
    child.signal(SIGTERM);
    // No step may print, since the coordinator that owned them is gone.
    EXPECT_TRUE(child.linesUntilEnd().empty());
    const int status = child.wait();
    // The child must die of SIGTERM itself, not exit with a status, so its parent sees the usual
    // cause of death.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ShutdownTriggers, BesideTheApplicationsQuitASignalReachesBoth) {
    const struct {
        const char *mode;
        std::vector<std::string> lines;
    } cases[] = {
        // The quit is asked for first; the sequence then runs and ends the process.
        {"beside-quit", {"quit 15", "settle", "flush", "stop"}},
        // A released coordinator leaves the signal to the quit instead of ending the process.
        {"released-beside-quit", {"quit 15", "quit done"}},
    };
    for (const auto &c : cases) {
        Child child(c.mode);
        ASSERT_EQ(child.line(), std::optional<std::string>("ready"));
        child.signal(SIGTERM);
        // SIGTERM is 15, hence "quit 15". Both cases exit with 0, so the lines are what tells them
        // apart: "quit done" appears when the event loop was allowed to end, and is absent when
        // the sequence exited first.
        EXPECT_EQ(child.linesUntilEnd(), c.lines) << c.mode;
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status)) << c.mode << " status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(ShutdownTriggers, WillTerminateRunsWithoutExitAndALaterSignalDoesNothing) {
    Child child("quit-first");
    ASSERT_EQ(child.line(), std::optional<std::string>("ready"));
    child.send("quit\n");
    EXPECT_EQ(child.line(), std::optional<std::string>("settle"));
    EXPECT_EQ(child.line(), std::optional<std::string>("flush"));
    EXPECT_EQ(child.line(), std::optional<std::string>("stop"));
    // This line comes from after the event loop, so it proves that the sequence did not end the
    // process.
    EXPECT_EQ(child.line(), std::optional<std::string>("quit done"));
    // The child now runs a second event loop, which is what still delivers signals. Had the
    // sequence run again, "settle" would arrive ahead of "sigint seen".
    child.signal(SIGINT);
    // The child's own source of the signal runs after the coordinator's, which did nothing.
    EXPECT_EQ(child.line(), std::optional<std::string>("sigint seen"));
    child.send("exit\n");
    EXPECT_TRUE(child.linesUntilEnd().empty());
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    // Status 7 comes from the child's own "exit" command; the sequence would have given 0.
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Runs in the test process itself, so it compares handlers and raises no signal. A null new action
// makes sigaction read the current one without changing it.
TEST(ShutdownTriggers, ReleasedTriggersGiveTheSignalsBack) {
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    auto coordinator = ShutdownCoordinator::make([] { return 0; }, [] {}, [] {}, [](int) {});
    {
        // The block destroys the triggers while the coordinator still lives, so the restored
        // handler is due to the triggers' release.
        const auto triggers = coordinator->installLiveTriggers();
        ASSERT_EQ(triggers->sources().size(), 3u);
        EXPECT_TRUE(triggers->sources()[2]->isActive());
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
