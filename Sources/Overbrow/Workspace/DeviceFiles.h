#pragma once

// File-system walking for the session readers, straight on POSIX: these run every 15
// seconds over folders that can hold tens of thousands of files. Hidden entries are skipped
// and symbolic links are never followed: a link is neither a folder nor a file here.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace overbrow::devicefiles {

inline constexpr qint64 kDistantPastMs = std::numeric_limits<qint64>::min();
QDateTime distantPast();

enum class Type { folder, file, other };

struct Entry {
    std::string name;
    Type type = Type::other;
    // Content modification time in milliseconds; the distant past when not read or unreadable.
    qint64 modifiedMs = kDistantPastMs;
};

// The visible entries of one folder, sorted by name, with their modification times when
// asked for. False when the folder cannot be opened (or is a link, unless `followLink`).
bool list(const std::string &folder, std::vector<Entry> &out, bool withTimes = false,
          bool followLink = false);

// Lists several folders at once; the listing is absent for a folder that cannot be opened.
std::vector<std::optional<std::vector<Entry>>> listMany(const std::vector<std::string> &folders,
                                                        bool withTimes, bool followLink = false);

// Calls `visit` for every visible entry at any depth below `folder`, in name order per
// folder (depth first). False when the folder itself cannot be opened. The folder itself may
// be a link; nothing below it is followed.
bool walk(const std::string &folder,
          const std::function<void(const std::string &path, const Entry &entry)> &visit,
          bool withTimes = true);

bool isFolder(const QString &path);
std::optional<qint64> modifiedMs(const QString &path);
// The whole file, or nothing when it cannot be read (or is a link, unless `followLink`).
std::optional<std::string> readFile(const std::string &path, bool followLink = false);

// "jsonl" of "a.b.jsonl"; empty when the name has no extension.
std::string extension(const std::string &name);
std::string withoutExtension(const std::string &name);

// Session identifiers taken from file and folder names: ASCII letters, digits, ".", "_", "-".
bool isSessionIdentifier(const QString &id);

} // namespace overbrow::devicefiles
