#pragma once

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace overbrow {

// Reading and rewriting an agent's own settings file, which may hold the agent's keys.
namespace AgentSettingsFile {

// An agent keeps its project history in its settings too: the largest file read.
inline constexpr std::size_t maxBytes = std::size_t(64) << 20;

bool exists(const QString &path);
// The file's text; nothing when it is missing, unreadable, not a regular file (read without
// waiting on a FIFO), longer than maxBytes or not valid UTF-8.
std::optional<QString> readText(const QString &path);
// Replaces the file's content atomically: the text goes to a temporary file in the same
// folder, created private, which takes the old file's permission bits and owner and is then
// renamed over it. A symlink is followed to its target, which is replaced; the link stays.
// A file that does not exist yet is created private.
bool replaceText(const QString &path, const QString &text);

// How `replaceBytes` makes its replacement.
struct Replacement {
    // The file must still hold exactly these bytes just before it is replaced (ESTALE when it
    // changed in the meantime).
    const std::string *unchangedFrom = nullptr;
    // The file must not exist: it is created, never put over one made in the meantime (EEXIST).
    bool mustBeNew = false;
    // The permission bits of the new file; else those of the old one, or 0600 for a new one.
    std::optional<unsigned> mode;
};

// `replaceText` for bytes, with its checks: 0, or the error number.
int replaceBytes(const std::filesystem::path &path, std::string_view bytes,
                 const Replacement &how = {});

} // namespace AgentSettingsFile

} // namespace overbrow
