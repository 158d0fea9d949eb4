#pragma once

// File work of the ledger store over POSIX calls. Every file of a ledger folder is reached
// through one open descriptor of the folder, so that a call keeps working on the folder it
// opened; files are opened without following links and without blocking, and anything but a
// regular file is refused (a FIFO named like a part would otherwise stall every call). A file
// that has another name as well (a hard link, perhaps outside the folder) is never written:
// writing to it would change that other file too.

#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarnwick::ledgerstore {

// What identifies one state of a file cheaply: a changed file has another size, another
// modification or change time, or is another file altogether.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

struct FileContents {
    std::string bytes;
    // Taken after reading; when the file changed while it was read, its size field holds a
    // value no file has, so that the stamp matches no later state.
    FileStamp stamp;
};

struct ListedPart {
    std::string name;
    LedgerFileName parsed;
    std::uint64_t listedInode = 0; // as the listing gives it
};

// A regular file of a folder open for writing, with no other name, and its stamp as it was
// when opened. Closed when the object goes.
class WritableFile {
public:
    WritableFile() = default;
    WritableFile(WritableFile &&other) noexcept;
    WritableFile &operator=(WritableFile &&other) noexcept;
    WritableFile(const WritableFile &) = delete;
    WritableFile &operator=(const WritableFile &) = delete;
    ~WritableFile();

    bool isOpen() const { return fd_ >= 0; }
    const FileStamp &stampWhenOpened() const { return opened_; }
    // Writes the bytes at the end of a file opened to append, or over the start of one opened
    // to overwrite (once), leaving it exactly as long as the bytes.
    std::error_code append(std::string_view bytes, FileStamp *stampAfter = nullptr) const;
    std::error_code overwrite(std::string_view bytes, FileStamp *stampAfter = nullptr) const;
    void close();

private:
    friend class Folder;
    WritableFile(int fd, const FileStamp &opened) : fd_(fd), opened_(opened) {}
    int fd_ = -1;
    FileStamp opened_;
};

// The stamp of whatever the path names, links followed; absent when nothing is there.
std::optional<FileStamp> stampOfPath(const std::filesystem::path &path);

// Creates the folder and any missing parents, each with mode 0700.
std::error_code createPrivateDirectories(const std::filesystem::path &path);

class Folder {
public:
    // Opens an existing folder; ENOENT when nothing is there.
    static std::expected<Folder, std::error_code> open(const std::filesystem::path &path);
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder();

    int descriptor() const { return fd_; }
    std::uint64_t device() const { return stamp_.device; }
    std::uint64_t inode() const { return stamp_.inode; }
    // The folder's own stamp when it was opened.
    const FileStamp &stampWhenOpened() const { return stamp_; }
    const std::filesystem::path &path() const { return path_; }

    // The part files in (month, part) order; a listing that fails is an error.
    std::expected<std::vector<ListedPart>, std::error_code> listParts() const;

    std::expected<FileContents, std::error_code> readRegular(const std::string &name) const;
    // The stamp of whatever is at the name, links not followed.
    std::optional<FileStamp> stampOf(const std::string &name) const;

    // Opens an existing regular file for appending or for overwriting; fails with ENOENT when
    // there is none.
    std::expected<WritableFile, std::error_code> openToAppend(const std::string &name) const;
    std::expected<WritableFile, std::error_code> openToOverwrite(const std::string &name) const;
    // Appends to an existing regular file; fails with ENOENT when there is none.
    std::error_code appendToExisting(const std::string &name, std::string_view bytes,
                                     FileStamp *stampAfter = nullptr) const;
    // Creates a file that must not exist yet, mode 0600, holding the bytes. A file that could
    // not be filled is removed again.
    std::error_code createPrivate(const std::string &name, std::string_view bytes,
                                  FileStamp *stampAfter = nullptr) const;
    // Appends to a file, creating it with mode 0600 when missing, and flushes it to the disk.
    std::error_code appendDurably(const std::string &name, std::string_view bytes) const;
    // Puts a new private file (mode 0600) holding the bytes in the name's place at once:
    // written under a name of its own, then renamed over the old one.
    std::error_code replaceWhole(const std::string &name, std::string_view bytes) const;
    // Replaces the whole content of an existing regular file in place; it keeps its mode.
    std::error_code overwriteExisting(const std::string &name, std::string_view bytes,
                                      FileStamp *stampAfter = nullptr) const;
    // Cuts a file to `size` bytes, but only while it is still exactly the state `expected`
    // describes: bytes that anyone added since it was read are never cut.
    std::error_code truncateUnchanged(const std::string &name, std::uint64_t size,
                                      const FileStamp &expected,
                                      FileStamp *stampAfter = nullptr) const;
    void remove(const std::string &name) const;

private:
    Folder(int fd, const FileStamp &stamp, std::filesystem::path path);
    int fd_ = -1;
    FileStamp stamp_;
    std::filesystem::path path_;
};

// A descriptor of a folder's lock file kept open between calls, so that taking the lock costs
// one call and a check that the file is still the one in place. Owned by whoever keeps it
// (the folder's cache); -1 while there is none.
struct KeptLockFile {
    int fd = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    void close();
};

// The advisory lock of a ledger folder: `flock` on its lock file (created 0600), which
// serialises the writers of the folder across processes as well as threads. Released when the
// object goes.
class FolderLock {
public:
    // With `kept`, the lock file's descriptor is taken from it when it still names the file in
    // place, and left in it for the next call.
    static std::expected<FolderLock, std::error_code> acquire(const Folder &folder,
                                                              KeptLockFile *kept = nullptr);
    // The same lock shared, for a reader that needs the folder as the writers leave it: waits
    // for a writer at work and keeps others off while held. Never creates the lock file;
    // absent when there is none or it cannot be locked.
    static std::optional<FolderLock> share(const Folder &folder);
    FolderLock(FolderLock &&other) noexcept;
    FolderLock &operator=(FolderLock &&) = delete;
    FolderLock(const FolderLock &) = delete;
    ~FolderLock();

private:
    FolderLock(int fd, bool kept) : fd_(fd), kept_(kept) {}
    int fd_ = -1;
    bool kept_ = false; // the descriptor stays open: only the lock is given back
};

} // namespace tarnwick::ledgerstore
