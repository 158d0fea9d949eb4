// The process's one signal dispatcher: the application's termination signals and the stores'
// signal sources listen side by side, a real signal reaches each of them in the order they
// were made, and the last one to go gives the signal back its earlier disposition.

#include "Overbrow/Platform/SignalSource.h"
#include "Overbrow/Platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace overbrow;

namespace {

// Sends the signal to this process and runs the event loop until `count` listeners heard it.
bool deliver(int number, const std::vector<std::string> &heard, std::size_t count) {
    ::kill(::getpid(), number);
    QDeadlineTimer deadline(10000);
    while (heard.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return heard.size() == count;
}

} // namespace

TEST(SignalDispatch, TerminationSignalsAndASignalSourceBothHearOneSignal) {
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    std::vector<std::string> heard;
    {
        auto earlier =
            std::make_unique<SignalSource>(SIGHUP, [&] { heard.push_back("earlier source"); });
        TerminationSignals termination;
        ASSERT_TRUE(earlier->isActive());
        ASSERT_TRUE(termination.isActive());
        QObject::connect(&termination, &TerminationSignals::terminationRequested,
                         [&](int number) { heard.push_back("quit " + std::to_string(number)); });
        ASSERT_TRUE(deliver(SIGHUP, heard, 2));
        EXPECT_EQ(heard, (std::vector<std::string>{"earlier source", "quit 1"}));

        // Made after the termination signals, as the notch store's shutdown is in the app.
        earlier.reset();
        SignalSource later(SIGHUP, [&] { heard.push_back("later source"); });
        heard.clear();
        ASSERT_TRUE(deliver(SIGHUP, heard, 2));
        EXPECT_EQ(heard, (std::vector<std::string>{"quit 1", "later source"}));
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
