#include "Support/FifoFeeder.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace testsupport {

FifoFeeder::FifoFeeder(std::filesystem::path fifo, std::string text)
    : fifo_(std::move(fifo)), text_(std::move(text)) {
    std::filesystem::create_directories(fifo_.parent_path());
    if (::mkfifo(fifo_.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    thread_ = std::thread([this] {
        // A reader that closes before the text is written leaves a broken pipe: the write
        // fails on this thread rather than ending the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stop_.load()) {
            // ENXIO while nobody reads: nothing is opened and nothing waits.
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(fd, text_.data(), text_.size());
                ::close(fd);
            }
            const timespec pause{0, 100'000};
            ::nanosleep(&pause, nullptr);
        }
    });
}

FifoFeeder::~FifoFeeder() {
    stop_.store(true);
    thread_.join();
}

NameSwap::NameSwap(std::filesystem::path name, std::filesystem::path first,
                   std::filesystem::path second) {
    std::filesystem::path spare = name;
    spare += ".swap";
    thread_ = std::thread([this, name, first, second, spare] {
        while (!stop_.load()) {
            for (const std::filesystem::path *next : {&first, &second}) {
                ::link(next->c_str(), spare.c_str());
                ::rename(spare.c_str(), name.c_str());
            }
        }
    });
}

NameSwap::~NameSwap() {
    stop_.store(true);
    thread_.join();
}

} // namespace testsupport
