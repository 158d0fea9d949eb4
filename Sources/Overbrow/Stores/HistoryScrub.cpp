/*
 * Walks one history folder file by file and leaves each day file either redacted, removed, or
 * named in the returned set so that it stays hidden. A day file is read whole, split into rows,
 * passed through the rewrite rule and written back only if something changed. A failed read or
 * write falls through to removal, and a failed removal falls through to withholding. Outcomes
 * collect in the caller's report, which may already hold those of another folder.
 */
#include "Overbrow/Stores/HistoryScrub.h"

#include "Overbrow/Stores/HistoryDayFiles.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow {

// Failures win over removals, and just the first is quoted. Files that were merely rewritten
// produce no text, although hasChanges() counts them.
std::optional<std::string> HistoryScrubReport::notice() const {
    if (!failures.empty())
        return "Some stored history could not be redacted. It is hidden here, and unredacted "
               "text may remain in the history folder: " +
               failures.front();
    if (!filesPurged.empty() || rowsDropped > 0)
        return "Older history that could not be redacted was removed: " +
               std::to_string(filesPurged.size()) + " file(s), " + std::to_string(rowsDropped) +
               " unreadable row(s).";
    return std::nullopt;
}

namespace HistoryScrub {

namespace {

// A file of 63 rows is handled on the calling thread, one of 64 goes to the thread pool.
constexpr std::size_t parallelFrom = 64;

std::string errnoSuffix(int error) {
    return " (errno " + std::to_string(error) + ")";
}

std::optional<std::vector<std::string>> listNames(const std::filesystem::path &folder,
                                                  std::string &description) {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        description = StoreFiles::FileError::of(errno, "cannot list", folder).description;
        return std::nullopt;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, so errno must be zero before the loop
    // to tell the two apart.
    errno = 0;
    while (const dirent *item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    // Saved before closedir, which may overwrite errno.
    const int error = errno;
    ::closedir(dir);
    if (error) {
        description = StoreFiles::FileError::of(error, "cannot list", folder).description;
        return std::nullopt;
    }
    // readdir gives no fixed order; sorting makes the order of labels and failures in the report
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

struct Rewritten {
    bool changed = false;
    std::string bytes;
    std::int64_t dropped = 0;
};

// Empty lines are left out of the output but do not count as a change. "a\n\nb\n" with both rows
// current therefore stays on disk as it is.
Rewritten rewriteFile(const std::string &bytes, const Rewrite &rewrite) {
    Rewritten out;
    // A last row without a line feed forces a rewrite even if every row is current: "a\nb" is
    // written back as "a\nb\n".
    out.changed = !bytes.empty() && bytes.back() != '\n';
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start)
            rows.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    const auto answers = rewriteAll(rows, rewrite);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!answers[i]) {
            ++out.dropped;
            out.changed = true;
        } else if (answers[i]->current) {
            out.bytes += rows[i];
            out.bytes.push_back('\n');
        } else {
            // The answer's text already ends in a line feed, so none is added here.
            out.bytes += answers[i]->data;
            out.changed = true;
        }
    }
    return out;
}

} // namespace

// The answers are sized up front and never grow, so threads can fill separate slots without a
// lock. The rule sees a repaired copy of the row, while a row answered as current is later written
// with its original bytes.
std::vector<std::optional<Answer>> rewriteAll(const std::vector<std::string> &rows,
                                              const Rewrite &rewrite) {
    std::vector<std::optional<Answer>> answers(rows.size());
    const auto one = [&](std::size_t i) {
        answers[i] = rewrite(tarnwick::text::repairUTF8(rows[i]));
    };
    if (rows.size() < parallelFrom) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            one(i);
        return answers;
    }
    std::vector<std::size_t> indices(rows.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    // Each row writes only its own slot.
    QtConcurrent::blockingMap(indices, [&](std::size_t i) { one(i); });
    return answers;
}

// An empty result means success, so callers test it the opposite way round from most optionals.
// The temporary sits beside the target, and its ".scrub-" prefix lets a later scrub recognise and
// delete one that was left behind.
std::optional<ReplaceError> replaceAtomically(const std::filesystem::path &file,
                                              std::string_view bytes) {
    const std::string temporary =
        ".scrub-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() +
        ".tmp";
    const auto replaced =
        StoreFiles::replaceThroughTemporary(file, file.parent_path() / temporary, bytes);
    if (replaced)
        return std::nullopt;
    return ReplaceError{replaced.error().code.value(), replaced.error().description};
}

std::optional<std::set<std::string>> scrub(const std::filesystem::path &folder,
                                           std::string_view prefix, HistoryScrubReport &report,
                                           const Rewrite &rewrite) {
    const std::string folderLabel = prefix.empty() ? std::string("history") : std::string(prefix);
    struct stat own {};
    // lstat looks at the folder's own entry, so a link is noticed here although the listing below
    // follows it.
    if (::lstat(folder.c_str(), &own) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::set<std::string>{};
        report.failures.push_back(folderLabel + " cannot be inspected" + errnoSuffix(error));
        return std::nullopt;
    }
    const bool linked = S_ISLNK(own.st_mode);
    std::string listError;
    const auto names = listNames(folder, listError);
    if (!names) {
        report.failures.push_back(folderLabel + " cannot be listed: " + listError);
        return std::nullopt;
    }

    std::set<std::string> withheld;
    for (const std::string &name : *names) {
        const std::filesystem::path path = folder / name;
        const std::string label = std::string(prefix) + name;
        // Last resort for a file that cannot be brought up to date. A removed file needs no
        // withholding; one that stays is both withheld and reported.
        const auto removeOr = [&](std::string_view why) {
            if (::unlink(path.c_str()) == 0) {
                report.filesPurged.push_back(label);
                return;
            }
            // Taken before anything else runs: the bookkeeping below may change errno.
            const int error = errno;
            withheld.insert(name);
            report.failures.push_back(label + " " + std::string(why) + " and could not be removed" +
                                      errnoSuffix(error));
        };

        if (name.starts_with(".scrub-")) {
            if (::unlink(path.c_str()) != 0) {
                const int error = errno;
                report.failures.push_back(label + " could not be removed" + errnoSuffix(error));
            }
            continue;
        }
        // Matches the extension in any case and anywhere in the name, so "notes.JSONL" and
        // "x.jsonl.bak" are handled too. Neither is a day file, so both end in removal unless the
        // folder is a link.
        if (tarnwick::text::lowercased(name).find(".jsonl") == std::string::npos)
            continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            const int error = errno;
            withheld.insert(name);
            report.failures.push_back(label + " cannot be inspected" + errnoSuffix(error));
            continue;
        }
        // The suffix test runs first, so the name has at least six characters and the subtraction
        // cannot wrap: "notes.jsonl" leaves "notes" to be checked as a day.
        const bool dayFile = name.ends_with(".jsonl") &&
                             HistoryDayFiles::isValidDay(name.substr(0, name.size() - 6));
        if (linked && !dayFile) {
            withheld.insert(name);
            report.failures.push_back(label + " sits behind a linked directory and was left alone");
            continue;
        }
        // The mode comes from lstat, so a link with a day's name is not a regular file; unlink
        // then removes the link and not its target.
        if (!S_ISREG(st.st_mode) || !dayFile) {
            removeOr("is not a history day file");
            continue;
        }
        const auto bytes = StoreFiles::readWhole(path, StoreFiles::Links::refuse);
        if (!bytes) {
            removeOr("cannot be read");
            continue;
        }
        Rewritten rewritten = rewriteFile(*bytes, rewrite);
        if (rewritten.changed) {
            // Dropped rows are counted once the new file is in place. If the write fails and the
            // file is removed, it counts as one purged file instead.
            if (!replaceAtomically(path, rewritten.bytes)) {
                ++report.filesRewritten;
                report.rowsDropped += rewritten.dropped;
            } else {
                removeOr("could not be rewritten");
            }
            continue;
        }
        // Reached by unchanged files alone, since a replacement is already created with 0600. A
        // file at 0644 is tightened here; if that fails it is reported but still shown.
        if ((st.st_mode & 07777) != 0600 && ::chmod(path.c_str(), 0600) != 0) {
            const int error = errno;
            report.failures.push_back(label + " could not be restricted to 0600" +
                                      errnoSuffix(error));
        }
    }
    return withheld;
}

} // namespace HistoryScrub

} // namespace overbrow
