#pragma once

// A FIFO that hands a text to whoever opens it for reading: a thread of its own opens the
// other end without waiting, over and over, writes the text and closes it again. A reader
// that waits for a writer is so let go, and the text it then reads shows that it waited; a
// reader that never waits on a FIFO never reads the text.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

class FifoFeeder {
public:
    // Makes the FIFO (and its folder).
    FifoFeeder(std::filesystem::path fifo, std::string text);
    ~FifoFeeder();
    FifoFeeder(const FifoFeeder &) = delete;
    FifoFeeder &operator=(const FifoFeeder &) = delete;

    const std::filesystem::path &path() const { return fifo_; }

private:
    std::filesystem::path fifo_;
    std::string text_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Puts each of two files at one name in turn, as fast as the system allows, until it is
// destroyed (the name is made a hard link of one and then of the other, each by a rename):
// whoever checks the name and then opens it may open the other file.
class NameSwap {
public:
    NameSwap(std::filesystem::path name, std::filesystem::path first, std::filesystem::path second);
    ~NameSwap();
    NameSwap(const NameSwap &) = delete;
    NameSwap &operator=(const NameSwap &) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace testsupport
