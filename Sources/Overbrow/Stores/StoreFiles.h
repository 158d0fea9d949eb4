#pragma once

// File work shared by the local stores: folders made private on demand, whole-file reads,
// private files replaced through a temporary file, and appends that never follow a link.
// Every failure comes back as a value with a description a user can read.

#include "Overbrow/Platform/FileReads.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace overbrow::StoreFiles {

struct FileError {
    std::error_code code;
    std::string description; // "cannot create folder /x: Permission denied"

    static FileError of(int error, std::string_view what, const std::filesystem::path &path);
    bool operator==(const FileError &) const = default;
};

// Creates the folder and every missing parent, each with mode 0700; folders that exist keep
// their mode.
std::expected<void, FileError> makeFolders(const std::filesystem::path &folder);

// The whole file, which must be a regular one: a FIFO, device or socket at its name is refused
// without waiting for it ("not a regular file"). A store reads the files it writes privately
// with `Links::refuse`; a file that another program keeps is read through links.
using FileReads::Links;
std::expected<std::string, FileError> readWhole(const std::filesystem::path &path, Links links);

// Creates a file that must not exist yet (never through a link; an existing name fails with
// EEXIST) with mode 0600, writes the bytes and flushes them to the disk. A failure after the
// file was made removes it again, so no file cut short is left behind.
std::expected<void, FileError> writeNewFile(const std::filesystem::path &file,
                                            std::string_view bytes);

// Writes the bytes to `temporary` as `writeNewFile` does and renames the file over
// `destination`. A failure removes the temporary file again.
std::expected<void, FileError> replaceThroughTemporary(const std::filesystem::path &destination,
                                                       const std::filesystem::path &temporary,
                                                       std::string_view bytes);

// Appends the bytes to a file, creating it with mode 0600 when it is missing. The file is
// never reached through a link, and only a regular file is written. When the file does not
// end in a line feed (a line cut short by an earlier crash), one is written first, so that the
// cut line stays alone and the new one stays readable.
std::expected<void, FileError> appendPrivate(const std::filesystem::path &file,
                                             std::string_view bytes);

// Moves a file to a name that must not exist yet; the rename never replaces anything.
std::expected<void, FileError> moveNoReplace(const std::filesystem::path &from,
                                             const std::filesystem::path &to);

} // namespace overbrow::StoreFiles
