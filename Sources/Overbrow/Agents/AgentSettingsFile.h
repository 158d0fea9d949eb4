#pragma once

#include <QString>

#include <cstddef>
#include <optional>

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

} // namespace AgentSettingsFile

} // namespace overbrow
