#include "TarnwickProtocol/Ledger/LedgerFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace tarnwick::ledgerstore {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

FileStamp stampFrom(const struct stat &st) {
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedSeconds = st.st_mtim.tv_sec;
    s.modifiedNanoseconds = st.st_mtim.tv_nsec;
    s.changedSeconds = st.st_ctim.tv_sec;
    s.changedNanoseconds = st.st_ctim.tv_nsec;
    return s;
}

// Closes the descriptor when it goes; an error in closing is of no interest to any caller.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

int openRetrying(const char *path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

void fillStamp(int fd, FileStamp *stamp) {
    if (!stamp)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0)
        *stamp = stampFrom(st);
}

} // namespace

std::expected<FileContents, std::error_code> readWholeFile(const std::filesystem::path &path) {
    Descriptor fd(openRetrying(path.c_str(), O_RDONLY));
    if (!fd.valid())
        return std::unexpected(lastError());
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(lastError());
    if (!S_ISREG(st.st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    FileContents out;
    out.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == out.bytes.size())
            out.bytes.resize(out.bytes.size() + 65536);
        const ssize_t n = ::read(fd.get(), out.bytes.data() + filled, out.bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(lastError());
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    out.bytes.resize(filled);
    // The stamp is taken after reading so that it describes at most what was read.
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(lastError());
    out.stamp = stampFrom(st);
    if (out.stamp.size != filled)
        out.stamp.size = static_cast<std::uint64_t>(-1);
    return out;
}

std::optional<FileStamp> stampOf(const std::filesystem::path &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

FolderHandle::FolderHandle(const std::filesystem::path &directory)
    : fd_(openRetrying(directory.c_str(), O_RDONLY | O_DIRECTORY)), directory_(directory) {}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FileStamp> FolderHandle::stampOf(const std::string &name) const {
    if (fd_ < 0)
        return ledgerstore::stampOf(directory_ / name);
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, 0) != 0)
        return std::nullopt;
    return stampFrom(st);
}

std::error_code appendToExisting(const std::filesystem::path &path, std::string_view bytes,
                                 FileStamp *stampAfter) {
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY | O_APPEND));
    if (!fd.valid())
        return lastError();
    if (auto error = writeAll(fd.get(), bytes))
        return error;
    fillStamp(fd.get(), stampAfter);
    return {};
}

std::error_code createPrivate(const std::filesystem::path &path, std::string_view bytes,
                              FileStamp *stampAfter) {
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!fd.valid())
        return lastError();
    // The mode given to open is narrowed by the umask; the file is private either way, but it
    // must stay writable by its owner.
    ::fchmod(fd.get(), 0600);
    if (auto error = writeAll(fd.get(), bytes)) {
        ::unlink(path.c_str());
        return error;
    }
    fillStamp(fd.get(), stampAfter);
    return {};
}

std::error_code appendDurably(const std::filesystem::path &path, std::string_view bytes) {
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600));
    if (!fd.valid())
        return lastError();
    if (auto error = writeAll(fd.get(), bytes))
        return error;
    if (::fsync(fd.get()) != 0)
        return lastError();
    return {};
}

std::error_code overwriteExisting(const std::filesystem::path &path, std::string_view bytes) {
    // Written over the old bytes and then cut to length, rather than emptied first: the file
    // is never empty in between, and the file system does not flush a file emptied and
    // rewritten at every close.
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY));
    if (!fd.valid())
        return lastError();
    if (auto error = writeAll(fd.get(), bytes))
        return error;
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        return lastError();
    return {};
}

std::error_code truncateFile(const std::filesystem::path &path, std::uint64_t size) {
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY));
    if (!fd.valid())
        return lastError();
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0)
        return lastError();
    return {};
}

std::error_code createPrivateDirectories(const std::filesystem::path &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? std::error_code()
                                   : std::make_error_code(std::errc::not_a_directory);
    }
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
        if (auto error = createPrivateDirectories(parent))
            return error;
    }
    if (::mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return {};
        return lastError();
    }
    ::chmod(path.c_str(), 0700);
    return {};
}

std::vector<ListedPart> listParts(const std::filesystem::path &directory) {
    std::vector<ListedPart> parts;
    DIR *folder = ::opendir(directory.c_str());
    if (!folder)
        return parts;
    for (;;) {
        errno = 0;
        const dirent *item = ::readdir(folder);
        if (!item) {
            if (errno != 0)
                parts.clear();
            break;
        }
        std::string_view name(item->d_name);
        if (auto parsed = parseLedgerFileName(name))
            parts.push_back({std::string(name), std::move(*parsed)});
    }
    ::closedir(folder);
    std::stable_sort(parts.begin(), parts.end(), [](const ListedPart &a, const ListedPart &b) {
        if (a.parsed.month != b.parsed.month)
            return a.parsed.month < b.parsed.month;
        return a.parsed.part < b.parsed.part;
    });
    return parts;
}

std::size_t RequestKeyIndex::DigestHash::operator()(const std::array<std::uint8_t, 32> &d) const {
    std::uint64_t h;
    std::memcpy(&h, d.data(), sizeof h);
    return static_cast<std::size_t>(h);
}

namespace {
std::optional<std::array<std::uint8_t, 32>> hexDigest(std::string_view key) {
    if (key.size() != 64)
        return std::nullopt;
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < 64; ++i) {
        const char c = key[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return std::nullopt;
        out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | v);
    }
    return out;
}
} // namespace

void RequestKeyIndex::add(std::string_view key, std::uint64_t seq) {
    if (auto digest = hexDigest(key))
        hex_.try_emplace(*digest, seq);
    else
        other_.try_emplace(std::string(key), seq);
}

std::optional<std::uint64_t> RequestKeyIndex::find(std::string_view key) const {
    if (auto digest = hexDigest(key)) {
        if (auto it = hex_.find(*digest); it != hex_.end())
            return it->second;
        return std::nullopt;
    }
    if (auto it = other_.find(std::string(key)); it != other_.end())
        return it->second;
    return std::nullopt;
}

void PartDigest::add(const LedgerChainEntry &entry) {
    lastSeq = entry.seq;
    lastHash = entry.hash;
    if (entry.requestKeyHash)
        keys.add(*entry.requestKeyHash, entry.seq);
}

namespace {

std::optional<LedgerChainEntry> decodeLine(std::string_view line, bool &isJSON) {
    auto value = JSONValue::parseBytes(line);
    isJSON = value.has_value();
    if (!isJSON)
        return std::nullopt;
    auto entry = LedgerChainEntry::fromJSON(*value);
    if (!entry)
        return std::nullopt;
    return std::move(*entry);
}

} // namespace

PartScan scanPart(const std::filesystem::path &path, Repair repair,
                  std::vector<LedgerChainEntry> *sink, bool wantDigest) {
    PartScan scan;
    auto contents = readWholeFile(path);
    if (!contents)
        return scan;
    scan.readable = true;
    const std::string_view bytes = contents->bytes;

    PartDigest digest;
    digest.stamp = contents->stamp;
    std::size_t tornOffset = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t newline = bytes.find('\n', start);
        const bool terminated = newline != std::string_view::npos;
        const std::size_t end = terminated ? newline : bytes.size();
        if (end == start) { // an empty piece between two line feeds
            start = end + 1;
            continue;
        }
        const std::string_view line = bytes.substr(start, end - start);
        const bool last = bytes.find_first_not_of('\n', end) == std::string_view::npos;
        // Only an interrupted write leaves a torn line: the last one, cut short before its line
        // feed or before its JSON was complete. A whole JSON line the record reader refuses is
        // malformed and stays where it is.
        bool isJSON = false;
        std::optional<LedgerChainEntry> entry;
        if (terminated || !last)
            entry = decodeLine(line, isJSON);
        if (last && (!terminated || !isJSON)) {
            scan.torn = true;
            tornOffset = start;
            break;
        }
        if (entry) {
            if (wantDigest)
                digest.add(*entry);
            if (sink)
                sink->push_back(std::move(*entry));
        } else {
            ++scan.malformedLines;
        }
        if (!terminated)
            break;
        start = end + 1;
    }

    if (scan.torn && repair == Repair::moveTornLine) {
        // Side file first: the torn text must be safe before the part gives it up.
        std::string tornText(bytes.substr(tornOffset));
        tornText.push_back('\n');
        std::filesystem::path side = path;
        side += ".torn";
        if (!appendDurably(side, tornText) && !truncateFile(path, tornOffset)) {
            scan.repaired = true;
            if (auto stamp = stampOf(path))
                digest.stamp = *stamp;
            else
                wantDigest = false;
        }
    }
    if (wantDigest && (!scan.torn || scan.repaired))
        scan.digest = std::move(digest);
    return scan;
}

struct FolderDigests {
    std::mutex mutex;
    std::unordered_map<std::string, PartDigest> parts;
};

namespace {
std::mutex registryMutex;
std::unordered_map<std::string, std::unique_ptr<FolderDigests>> &registry() {
    static std::unordered_map<std::string, std::unique_ptr<FolderDigests>> folders;
    return folders;
}
} // namespace

DigestLock::DigestLock(const std::filesystem::path &directory) {
    std::error_code error;
    std::filesystem::path key = std::filesystem::absolute(directory, error);
    if (error)
        key = directory;
    {
        std::lock_guard lock(registryMutex);
        auto &slot = registry()[key.lexically_normal().string()];
        if (!slot)
            slot = std::make_unique<FolderDigests>();
        folder_ = slot.get();
    }
    folder_->mutex.lock();
}

DigestLock::~DigestLock() {
    folder_->mutex.unlock();
}

std::unordered_map<std::string, PartDigest> &DigestLock::parts() {
    return folder_->parts;
}

} // namespace tarnwick::ledgerstore
