#include "TarnwickProtocol/Ledger/LedgerFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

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
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Every file of the folder is opened this way: a link is never followed, and a FIFO or device
// cannot make the open wait.
constexpr int fileFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

int openAt(int folder, const char *name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, name, flags | fileFlags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A file of the folder that also has a name elsewhere is written to by nobody: what went into
// it would change that other file too, out of the folder's reach.
std::error_code refuseOtherNames(const struct stat &st) {
    return st.st_nlink > 1 ? std::make_error_code(std::errc::too_many_links) : std::error_code();
}

// Opens an existing regular file of the folder; for writing, only one with no other name.
std::expected<int, std::error_code> openRegular(int folder, const std::string &name, int flags,
                                                struct stat *st) {
    Descriptor fd(openAt(folder, name.c_str(), flags));
    if (!fd.valid())
        return std::unexpected(lastError());
    if (::fstat(fd.get(), st) != 0)
        return std::unexpected(lastError());
    if (!S_ISREG(st->st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    if ((flags & O_ACCMODE) != O_RDONLY) {
        if (auto error = refuseOtherNames(*st))
            return std::unexpected(error);
    }
    return fd.release();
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

std::optional<FileStamp> stampOfPath(const std::filesystem::path &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

// ---- Writable file -----------------------------------------------------------------------

WritableFile::WritableFile(WritableFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), opened_(other.opened_) {}

WritableFile &WritableFile::operator=(WritableFile &&other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        opened_ = other.opened_;
    }
    return *this;
}

WritableFile::~WritableFile() {
    close();
}

void WritableFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::error_code WritableFile::append(std::string_view bytes, FileStamp *stampAfter) const {
    if (auto error = writeAll(fd_, bytes))
        return error;
    fillStamp(fd_, stampAfter);
    return {};
}

std::error_code WritableFile::overwrite(std::string_view bytes, FileStamp *stampAfter) const {
    // Written over the old bytes and then cut to length, rather than emptied first: the file
    // is never empty in between, and the file system does not flush a file emptied and
    // rewritten at every close. It is only cut when it is longer than the bytes, as the stat
    // taken after writing shows: an overwrite of the same length, the usual case, needs none.
    if (auto error = writeAll(fd_, bytes))
        return error;
    const auto length = static_cast<off_t>(bytes.size());
    struct stat st;
    if (::fstat(fd_, &st) == 0 && st.st_size == length) {
        if (stampAfter)
            *stampAfter = stampFrom(st);
        return {};
    }
    if (::ftruncate(fd_, length) != 0)
        return lastError();
    fillStamp(fd_, stampAfter);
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

// ---- Folder ------------------------------------------------------------------------------

Folder::Folder(int fd, const FileStamp &stamp, std::filesystem::path path)
    : fd_(fd), stamp_(stamp), path_(std::move(path)) {}

Folder::Folder(Folder &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), stamp_(other.stamp_), path_(std::move(other.path_)) {}

Folder &Folder::operator=(Folder &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        stamp_ = other.stamp_;
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::expected<Folder, std::error_code> Folder::open(const std::filesystem::path &path) {
    int raw;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    Descriptor fd(raw);
    if (!fd.valid())
        return std::unexpected(lastError());
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(lastError());
    return Folder(fd.release(), stampFrom(st), path);
}

std::expected<std::vector<ListedPart>, std::error_code> Folder::listParts() const {
    // A descriptor of its own: the listing reads through it and closes it.
    Descriptor again(openAt(fd_, ".", O_RDONLY | O_DIRECTORY));
    if (!again.valid())
        return std::unexpected(lastError());
    DIR *folder = ::fdopendir(again.get());
    if (!folder)
        return std::unexpected(lastError());
    again.release();
    std::vector<ListedPart> parts;
    std::error_code failure;
    for (;;) {
        errno = 0;
        const dirent *item = ::readdir(folder);
        if (!item) {
            if (errno != 0)
                failure = lastError();
            break;
        }
        std::string_view name(item->d_name);
        if (auto parsed = parseLedgerFileName(name))
            parts.push_back(
                {std::string(name), std::move(*parsed), static_cast<std::uint64_t>(item->d_ino)});
    }
    ::closedir(folder);
    if (failure)
        return std::unexpected(failure);
    std::stable_sort(parts.begin(), parts.end(), [](const ListedPart &a, const ListedPart &b) {
        if (a.parsed.month != b.parsed.month)
            return a.parsed.month < b.parsed.month;
        return a.parsed.part < b.parsed.part;
    });
    return parts;
}

std::expected<FileContents, std::error_code> Folder::readRegular(const std::string &name) const {
    struct stat st;
    auto opened = openRegular(fd_, name, O_RDONLY, &st);
    if (!opened)
        return std::unexpected(opened.error());
    Descriptor fd(*opened);
    FileContents out;
    std::size_t filled = 0;
    std::error_code failure;
    // Read straight into the string's storage: a part is up to 4 MiB, and filling it with zeros
    // first would cost a good share of reading it.
    auto readInto = [&](char *data, std::size_t capacity) {
        for (;;) {
            if (filled == capacity)
                return filled;
            const ssize_t n = ::read(fd.get(), data + filled, capacity - filled);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failure = lastError();
                return filled;
            }
            if (n == 0)
                return filled;
            filled += static_cast<std::size_t>(n);
        }
    };
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    for (;;) {
        out.bytes.resize_and_overwrite(capacity, readInto);
        if (failure)
            return std::unexpected(failure);
        // A file that grew while it was read fills the whole buffer; read on.
        if (filled < capacity)
            break;
        capacity += 65536;
    }
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(lastError());
    out.stamp = stampFrom(st);
    if (out.stamp.size != filled)
        out.stamp.size = static_cast<std::uint64_t>(-1);
    return out;
}

std::optional<FileStamp> Folder::stampOf(const std::string &name) const {
    struct stat st;
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return stampFrom(st);
}

std::expected<WritableFile, std::error_code> Folder::openToAppend(const std::string &name) const {
    struct stat st;
    auto opened = openRegular(fd_, name, O_WRONLY | O_APPEND, &st);
    if (!opened)
        return std::unexpected(opened.error());
    return WritableFile(*opened, stampFrom(st));
}

std::expected<WritableFile, std::error_code>
Folder::openToOverwrite(const std::string &name) const {
    struct stat st;
    auto opened = openRegular(fd_, name, O_WRONLY, &st);
    if (!opened)
        return std::unexpected(opened.error());
    return WritableFile(*opened, stampFrom(st));
}

std::error_code Folder::appendToExisting(const std::string &name, std::string_view bytes,
                                         FileStamp *stampAfter) const {
    auto file = openToAppend(name);
    if (!file)
        return file.error();
    return file->append(bytes, stampAfter);
}

std::error_code Folder::createPrivate(const std::string &name, std::string_view bytes,
                                      FileStamp *stampAfter) const {
    Descriptor fd(openAt(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!fd.valid())
        return lastError();
    // The mode given to open is narrowed by the umask; the file is private either way, but it
    // must stay writable by its owner.
    ::fchmod(fd.get(), 0600);
    if (auto error = writeAll(fd.get(), bytes)) {
        ::unlinkat(fd_, name.c_str(), 0);
        return error;
    }
    fillStamp(fd.get(), stampAfter);
    return {};
}

std::error_code Folder::appendDurably(const std::string &name, std::string_view bytes) const {
    Descriptor fd(openAt(fd_, name.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600));
    if (!fd.valid())
        return lastError();
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return lastError();
    if (!S_ISREG(st.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    if (auto error = refuseOtherNames(st))
        return error;
    if (auto error = writeAll(fd.get(), bytes))
        return error;
    if (::fsync(fd.get()) != 0)
        return lastError();
    return {};
}

std::error_code Folder::replaceWhole(const std::string &name, std::string_view bytes) const {
    const std::string temporary = name + ".new-" + std::to_string(::getpid());
    ::unlinkat(fd_, temporary.c_str(), 0); // left by an earlier process of the same number
    if (auto error = createPrivate(temporary, bytes))
        return error;
    if (::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) {
        const std::error_code error = lastError();
        ::unlinkat(fd_, temporary.c_str(), 0);
        return error;
    }
    return {};
}

std::error_code Folder::overwriteExisting(const std::string &name, std::string_view bytes,
                                          FileStamp *stampAfter) const {
    auto file = openToOverwrite(name);
    if (!file)
        return file.error();
    return file->overwrite(bytes, stampAfter);
}

std::error_code Folder::truncateUnchanged(const std::string &name, std::uint64_t size,
                                          const FileStamp &expected, FileStamp *stampAfter) const {
    struct stat st;
    auto opened = openRegular(fd_, name, O_WRONLY, &st);
    if (!opened)
        return opened.error();
    Descriptor fd(*opened);
    if (stampFrom(st) != expected)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0)
        return lastError();
    fillStamp(fd.get(), stampAfter);
    return {};
}

void Folder::remove(const std::string &name) const {
    ::unlinkat(fd_, name.c_str(), 0);
}

// ---- Lock --------------------------------------------------------------------------------

void KeptLockFile::close() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

namespace {

int lockExclusively(int fd) {
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

bool stillInPlace(const Folder &folder, const std::string &name, std::uint64_t device,
                  std::uint64_t inode) {
    struct stat now;
    return ::fstatat(folder.descriptor(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           static_cast<std::uint64_t>(now.st_ino) == inode &&
           static_cast<std::uint64_t>(now.st_dev) == device;
}

} // namespace

std::expected<FolderLock, std::error_code> FolderLock::acquire(const Folder &folder,
                                                               KeptLockFile *kept) {
    const std::string name(ledgerLockFile);
    if (kept && kept->fd >= 0) {
        if (lockExclusively(kept->fd) == 0) {
            if (stillInPlace(folder, name, kept->device, kept->inode))
                return FolderLock(kept->fd, true);
            ::flock(kept->fd, LOCK_UN);
        }
        kept->close();
    }
    // A lock file that someone removed or replaced while we waited for it locks nothing that
    // the next writer sees; such a lock is dropped and taken again on the file now in place.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Read access is all that flock needs, so a folder the caller may only read can still
        // be locked once its lock file exists.
        int raw = openAt(folder.descriptor(), name.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
        const bool created = raw >= 0;
        if (raw < 0 && errno == EEXIST)
            raw = openAt(folder.descriptor(), name.c_str(), O_RDONLY);
        Descriptor fd(raw);
        if (!fd.valid())
            return std::unexpected(lastError());
        struct stat held;
        if (::fstat(fd.get(), &held) != 0)
            return std::unexpected(lastError());
        if (!S_ISREG(held.st_mode))
            return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        if (created)
            ::fchmod(fd.get(), 0600);
        if (lockExclusively(fd.get()) != 0)
            return std::unexpected(lastError());
        const auto device = static_cast<std::uint64_t>(held.st_dev);
        const auto inode = static_cast<std::uint64_t>(held.st_ino);
        if (stillInPlace(folder, name, device, inode)) {
            if (!kept)
                return FolderLock(fd.release(), false);
            *kept = KeptLockFile{fd.release(), device, inode};
            return FolderLock(kept->fd, true);
        }
    }
    return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
}

std::optional<FolderLock> FolderLock::share(const Folder &folder) {
    const std::string name(ledgerLockFile);
    for (int attempt = 0; attempt < 64; ++attempt) {
        Descriptor fd(openAt(folder.descriptor(), name.c_str(), O_RDONLY));
        struct stat held;
        if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode))
            return std::nullopt;
        int locked;
        do {
            locked = ::flock(fd.get(), LOCK_SH);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0)
            return std::nullopt;
        struct stat now;
        if (::fstatat(folder.descriptor(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        if (now.st_ino == held.st_ino && now.st_dev == held.st_dev)
            return FolderLock(fd.release(), false);
    }
    return std::nullopt;
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), kept_(other.kept_) {}

FolderLock::~FolderLock() {
    if (fd_ < 0)
        return;
    // Closing the only descriptor of the open file releases the lock; a kept one stays open.
    if (kept_)
        ::flock(fd_, LOCK_UN);
    else
        ::close(fd_);
}

} // namespace tarnwick::ledgerstore
