/*
 * Does the stores' file work with POSIX calls and turns failures into a FileError that holds the
 * errno code and a readable sentence. writeNewFile is the base of the whole-file writes:
 * replaceThroughTemporary has it write the temporary, then renames that over the destination, so a
 * reader of the destination sees the old content or the new, not a mix. Cleanup calls such as
 * close and unlink can change errno, so the error is saved before they run.
 */
#include "Overbrow/Stores/StoreFiles.h"

#include "Overbrow/Foundation/FileMoves.h"
#include "Overbrow/Intake/IntakeTypes.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::StoreFiles {

namespace {

// Lets writeNewFile close the descriptor after a failed step while errno still holds that step's
// error, which its fail lambda reads next.
int closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// A single write may take fewer bytes than asked, so the loop goes on from the offset reached: for
// 10 bytes and a first count of 4, the next call sends 6 from offset 4.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A count of zero sets no errno, yet the callers build their error from it, so EIO is
            // filled in.
            if (count == 0)
                errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

FileError FileError::of(int error, std::string_view what, const std::filesystem::path &path) {
    return FileError{std::error_code(error, std::generic_category()),
                     std::string(what) + " " + path.string() + ": " + errnoText(error)};
}

std::expected<void, FileError> makeFolders(const std::filesystem::path &folder) {
    if (folder.empty())
        return {};
    std::vector<std::filesystem::path> missing;
    // Climbs to the nearest existing ancestor, which fills the list deepest first: for /a/b/c with
    // only /a present it holds /a/b/c, then /a/b.
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return std::unexpected(FileError::of(ENOTDIR, "cannot create folder", folder));
            break;
        }
        missing.push_back(at);
        // The root is its own parent, so without this check the climb would not end.
        if (at == at.parent_path())
            break;
    }
    // Walks the list backwards so that each parent exists before its child is made. EEXIST passes
    // because another process may have made the folder since the stat.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(FileError::of(errno, "cannot create folder", *it));
    return {};
}

std::expected<std::string, FileError> readWhole(const std::filesystem::path &path, Links links) {
    auto bytes = FileReads::readWhole(path, links);
    if (!bytes)
        return std::unexpected(FileError{std::error_code(bytes.error(), std::generic_category()),
                                         "cannot read " + path.string() + ": " +
                                             FileReads::reason(bytes.error(), links)});
    return std::move(*bytes);
}

std::expected<void, FileError> writeNewFile(const std::filesystem::path &file,
                                            std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Returning here skips the unlink below, so a file that already had this name is left alone.
    if (fd < 0)
        return std::unexpected(FileError::of(errno, "cannot create", file));
    const auto fail = [&] {
        const int error = errno;
        ::unlink(file.c_str());
        return std::unexpected(FileError::of(error, "cannot write", file));
    };
    // The mode given to open is narrowed by the umask only; fchmod makes it exact.
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        closeKeepingErrno(fd);
        return fail();
    }
    if (::close(fd) != 0)
        return fail();
    return {};
}

std::expected<void, FileError> replaceThroughTemporary(const std::filesystem::path &destination,
                                                       const std::filesystem::path &temporary,
                                                       std::string_view bytes) {
    if (auto written = writeNewFile(temporary, bytes); !written)
        return written;
    // Both paths must lie on the same file system, since rename cannot cross from one to another.
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(FileError::of(error, "cannot replace", destination));
    }
    return {};
}

std::expected<void, FileError> appendPrivate(const std::filesystem::path &file,
                                             std::string_view bytes) {
    // Without waiting: a FIFO at the name is refused below, never opened for good.
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(file.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL tells a file made here from one that was found, so only a new file has its mode
        // set.
        fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::fchmod(fd, 0600);
        else if (errno == EEXIST) // made meanwhile: append to it as found
            fd = ::open(file.c_str(), flags);
    }
    if (fd < 0)
        return std::unexpected(FileError::of(errno, "cannot open", file));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(FileError::of(error, "cannot append to", file));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(FileError::of(EINVAL, "cannot append to", file));
    }
    std::string line;
    // Starting from a line feed means that an empty file or a failed pread adds no separator. The
    // pread is also why the file is opened for reading as well as appending.
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        line.push_back('\n');
    line.append(bytes);
    if (!writeAll(fd, line)) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(FileError::of(error, "cannot write", file));
    }
    ::close(fd);
    return {};
}

std::expected<void, FileError> moveNoReplace(const std::filesystem::path &from,
                                             const std::filesystem::path &to) {
    if (const int error = FileMoves::moveWithoutReplacing(from, to); error != 0)
        return std::unexpected(FileError::of(error, "cannot move to", to));
    return {};
}

} // namespace overbrow::StoreFiles
