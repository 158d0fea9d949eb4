/*
 * Gives tests throwaway folders, whole-file reads and writes, a guard for calls that could hang on
 * a FIFO, and the source root. The guard runs the call on a thread and, after 30 seconds, plays
 * the missing peer until it returns.
 */
#include "Support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "overbrow-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X letters, so path_ is taken afterwards.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string &relative,
                                     const std::string &contents) const {
    const auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
    return p;
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool returnsBesideAFifo(const std::filesystem::path &fifo, const std::function<void()> &read) {
    std::filesystem::create_directories(fifo.parent_path());
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        // get rethrows here what the call threw on its thread.
        done.get();
        return true;
    }
    // Stuck in an open, a read or a write: a peer that comes and goes ends each of them (a
    // write into the closed FIFO fails rather than ending the process).
    const auto savedPipe = std::signal(SIGPIPE, SIG_IGN);
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Opening for both reading and writing does not wait for a peer on Linux. The loop repeats
        // it because one call may block several times.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    std::signal(SIGPIPE, savedPipe);
    done.get();
    return false;
}

std::filesystem::path sourceDir() {
    if (const char *dir = std::getenv("OVERBROW_TEST_SOURCE_DIR"))
        return dir;
    return std::filesystem::current_path();
}

} // namespace testsupport
