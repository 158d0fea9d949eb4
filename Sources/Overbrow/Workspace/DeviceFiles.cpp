/*
 * Lists folders and reads files with direct POSIX calls, for callers that scan large trees. One
 * folder is opened without following a link, read and sorted by listAt; listMany spreads several
 * such listings over a few threads, and walk uses it level by level before it calls the visitor.
 * The visitor runs on the calling thread, after all the listing is done. Failures come back as
 * false or an absent value, not as exceptions of this code.
 */
#include "Overbrow/Workspace/DeviceFiles.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::devicefiles {

namespace {

// Parts of a millisecond are cut off: 5 s and 999999999 ns give 5999.
qint64 toMs(const struct timespec &t) {
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

Type typeOf(mode_t mode) {
    if (S_ISDIR(mode))
        return Type::folder;
    if (S_ISREG(mode))
        return Type::file;
    return Type::other;
}

// Reads the entries of an open folder; takes ownership of `fd`.
bool listAt(int fd, std::vector<Entry> &out, bool withTimes) {
    out.clear();
    // From here the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent *d = ::readdir(dir)) {
        // This also drops "." and "..", without which walk would never come to an end.
        if (d->d_name[0] == '.')
            continue;
        Entry e;
        e.name = d->d_name;
        bool known = true;
        switch (d->d_type) {
        case DT_DIR:
            e.type = Type::folder;
            break;
        case DT_REG:
            e.type = Type::file;
            break;
        // Some file systems do not report the type with the name, so it has to be asked for
        // separately.
        case DT_UNKNOWN:
            known = false;
            break;
        default:
            e.type = Type::other;
        }
        // The extra system call is made only where it is needed: for an unknown type, or for a
        // file whose time is wanted. A folder therefore usually keeps the distant past as its
        // time.
        if (!known || (withTimes && e.type == Type::file)) {
            struct stat st {};
            // Looked up relative to the open folder, and without following a link, which so
            // becomes Type::other.
            if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                e.type = typeOf(st.st_mode);
                if (withTimes)
                    e.modifiedMs = toMs(st.st_mtim);
            } else if (!known) {
                // An entry that vanished since it was read stays in the list, without a time.
                e.type = Type::other;
            }
        }
        out.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return true;
}

// O_NOFOLLOW concerns the last part of the path only; links further up are still resolved.
int openFolder(const std::string &path, bool followLink = false) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

} // namespace

QDateTime distantPast() {
    // Not the same instant as kDistantPastMs, which is the lowest qint64.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

bool list(const std::string &folder, std::vector<Entry> &out, bool withTimes, bool followLink) {
    const int fd = openFolder(folder, followLink);
    if (fd < 0) {
        out.clear();
        return false;
    }
    return listAt(fd, out, withTimes);
}

std::vector<std::optional<std::vector<Entry>>> listMany(const std::vector<std::string> &folders,
                                                        bool withTimes, bool followLink) {
    // One slot per folder, made beforehand: each thread writes only the slots whose index it drew
    // from the counter, so no lock is needed.
    std::vector<std::optional<std::vector<Entry>>> out(folders.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < folders.size(); i = next++) {
            std::vector<Entry> entries;
            if (list(folders[i], entries, withTimes, followLink))
                out[i] = std::move(entries);
        }
    };
    // The cost is one system call per entry; a few threads share the folders of one level.
    const std::size_t threads = std::min<std::size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), (folders.size() + 7) / 8});
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread does a share itself; with no folders it finds
    // nothing to do and returns.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto &t : pool)
        t.join();
    return out;
}

bool walk(const std::string &folder,
          const std::function<void(const std::string &, const Entry &)> &visit, bool withTimes) {
    // Every folder of the tree is listed first, level by level (the folders of one level in
    // parallel); then the entries are visited in the order of a plain depth-first walk.
    std::unordered_map<std::string, std::vector<Entry>> listings;
    std::vector<std::string> level{folder};
    bool first = true;
    while (!level.empty()) {
        // The starting folder is a fixed location and may be a link; nothing below it is.
        auto listed = listMany(level, withTimes, /*followLink=*/first);
        if (first && !listed.front())
            return false;
        first = false;
        std::vector<std::string> deeper;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (!listed[i])
                continue;
            // The entries are read for their subfolders before the next statement moves them away.
            for (const Entry &e : *listed[i])
                if (e.type == Type::folder)
                    deeper.push_back(level[i] + '/' + e.name);
            listings.emplace(level[i], std::move(*listed[i]));
        }
        level = std::move(deeper);
    }
    std::function<void(const std::string &)> visitFolder = [&](const std::string &path) {
        const auto it = listings.find(path);
        // A subfolder that could not be opened has no listing. Its own entry is still visited, and
        // the walk still returns true.
        if (it == listings.end())
            return;
        for (const Entry &e : it->second) {
            const std::string child = path + '/' + e.name;
            // A folder is visited before its contents: folder "a" holding "x" beside "a.txt" gives
            // a, a/x, a.txt, although "a.txt" sorts before "a/x" as plain text.
            visit(child, e);
            if (e.type == Type::folder)
                visitFolder(child);
        }
    };
    visitFolder(folder);
    return true;
}

bool isFolder(const QString &path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder here, unlike in a listing.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<qint64> modifiedMs(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return toMs(st.st_mtim);
}

std::optional<std::string> readFile(const std::string &path, bool followLink) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A failed read discards what was already gathered, so a caller gets no partial file.
        // Opening a folder for reading can succeed; it then fails here.
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::string extension(const std::string &name) {
    const auto dot = name.rfind('.');
    // ".profile" and "name." both count as having no extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

std::string withoutExtension(const std::string &name) {
    const std::string ext = extension(name);
    // For "a.b.jsonl" this keeps 9 - 5 - 1 = 3 characters, "a.b".
    return ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
}

bool isSessionIdentifier(const QString &id) {
    if (id.isEmpty())
        return false;
    for (QChar c : id) {
        // Spelled out as ranges because QChar's own letter test accepts letters outside ASCII too.
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace overbrow::devicefiles
