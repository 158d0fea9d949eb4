#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }
    // Writes a file (creating parent folders) and returns its path.
    std::filesystem::path write(const std::string &relative, const std::string &contents) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path &path);

// Makes a FIFO at `fifo` (and its folder) and runs `read` on a thread of its own; true when it
// came back while nobody opened the FIFO's other end. A call that waits for a peer is let go
// (one opens and closes the FIFO) once a generous bound has passed, so that the test ends and
// fails rather than hangs.
bool returnsBesideAFifo(const std::filesystem::path &fifo, const std::function<void()> &read);
// The source tree's root, for test fixtures committed with the tests.
std::filesystem::path sourceDir();

} // namespace testsupport
