#pragma once

// Reading a whole file that must be a regular one. The open never waits (a FIFO without a
// writer would otherwise hold its reader forever), and the kind of file is checked on the
// open descriptor before anything is read, so a FIFO, device or socket at a store's name is
// refused at once.

#include <expected>
#include <filesystem>
#include <string>

namespace overbrow::FileReads {

// Whether a link at the file's own name is followed. Files that the application writes
// privately are never reached through a link.
enum class Links { follow, refuse };

// The whole file, or the system's error number: ENOENT, EACCES, ELOOP for a link that is
// refused, EISDIR for a folder, EINVAL for any other file that is not a regular one.
std::expected<std::string, int> readWhole(const std::filesystem::path &file, Links links);

// Why a read failed, in words: "not a regular file", "it is a link, which is not followed", or
// the system's own text for the error number.
std::string reason(int error, Links links);

} // namespace overbrow::FileReads
