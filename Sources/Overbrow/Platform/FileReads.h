#pragma once

// Reading a whole file that must be a regular one. The open never waits (a FIFO without a
// writer would otherwise hold its reader forever), and the kind of file is checked on the
// open descriptor before anything is read, so a FIFO, device or socket at a store's name is
// refused at once. A size cap keeps a file that someone made huge from filling the memory.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>

namespace overbrow::FileReads {

// Whether a link at the file's own name is followed. Files that the application writes
// privately are never reached through a link.
enum class Links { follow, refuse };

inline constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

// The whole file, or the system's error number: ENOENT, EACCES, ELOOP for a link that is
// refused, EISDIR for a folder, EINVAL for any other file that is not a regular one, EFBIG
// for a file longer than `cap` bytes (its size is checked before anything is read).
std::expected<std::string, int> readWhole(const std::filesystem::path &file, Links links,
                                          std::size_t cap = unbounded);

// The first `limit` bytes of the file (all of it when it is shorter), opened and checked as
// `readWhole` does.
std::expected<std::string, int> readStart(const std::filesystem::path &file, Links links,
                                          std::size_t limit);

// Why a read failed, in words: "not a regular file", "it is a link, which is not followed",
// "too large to read", or the system's own text for the error number.
std::string reason(int error, Links links);

} // namespace overbrow::FileReads
