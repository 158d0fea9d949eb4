#pragma once

// A state file that a store found at its name but could not use (damaged, of another kind,
// unreadable), until the store's next write has moved it out of the way. A store that reads a
// whole file and writes it back never writes over such a file: it keeps it aside under a name
// of its own first, and writes nothing while it cannot. A link at the name is never moved or
// replaced, so that the file it leads to stays where the user keeps it.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>

namespace overbrow {

class UnreadableFile {
public:
    // Moves the file to "<name>.corrupt-<UTC time as yyyyMMddTHHmmssZ>" beside it, or to that
    // name with "-2", "-3", … when it is taken; nothing is ever replaced. The new path, or the
    // error number (ENOENT when nothing is at the name any more).
    static std::expected<std::filesystem::path, int>
    setAside(const std::filesystem::path &file, std::chrono::system_clock::time_point now);

    // What a store calls when its load found the file but could not use it.
    void found() { pending_ = true; }
    // Whether a file found unreadable still waits to be moved aside.
    bool isPending() const { return pending_; }

    // Run before every write of the file. While a file found unreadable is still at the name,
    // it is set aside and the result is the path it is kept under, once; afterwards, and when
    // nothing was found, it is none. On an error number the write must not happen: ELOOP for
    // a link at the name, or why the file could not be moved.
    std::expected<std::optional<std::filesystem::path>, int>
    clearTheWay(const std::filesystem::path &file, std::chrono::system_clock::time_point now);

private:
    bool pending_ = false;
};

} // namespace overbrow
