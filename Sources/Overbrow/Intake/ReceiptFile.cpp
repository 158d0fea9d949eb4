/*
 * Appends JSON values to a file, one canonical line each, making private folders on the way.
 * appendLine has makeFolder supply missing parents, creates the file if nothing has its name, then
 * opens it, checks its type and writes. Failures come back as text for the caller.
 */
#include "Overbrow/Intake/ReceiptFile.h"

#include "Overbrow/Intake/IntakeTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace overbrow::ReceiptFile {

std::expected<void, std::string> makeFolder(const std::filesystem::path &folder) {
    // A bare file name has an empty parent path, so there is nothing to make.
    if (folder.empty())
        return {};
    // The folders hold receipts and queued prompts: each one made here is private from the
    // start, parents included. Folders that exist keep their mode.
    std::vector<std::filesystem::path> missing;
    // Climbs to the nearest existing folder. For /a/b/c with only /a present, the list becomes
    // /a/b/c, /a/b and is worked through backwards, parents first.
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return std::unexpected("cannot create folder " + folder.string() + ": " +
                                       errnoText(ENOTDIR));
            break;
        }
        missing.push_back(at);
        // The root is its own parent, so the climb has to stop here.
        if (at == at.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected("cannot create folder " + folder.string() + ": " +
                                   errnoText(errno));
    return {};
}

std::expected<void, std::string> appendLine(const std::filesystem::path &file,
                                            const tarnwick::JSONValue &object) {
    if (auto made = makeFolder(file.parent_path()); !made)
        return made;
    const std::string path = file.string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means another writer made the file after the lstat; the append below uses that
        // one.
        if (fd < 0 && errno != EEXIST)
            return std::unexpected("cannot create file " + path + ": " + errnoText(errno));
        if (fd >= 0)
            ::close(fd);
        ::chmod(path.c_str(), 0600);
    }
    std::string line = object.canonical();
    line.push_back('\n');
    // Only a regular file is written: a FIFO or device could make the open wait for a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    // ENXIO: a FIFO that nobody reads.
    if (fd < 0)
        return std::unexpected(
            "cannot open " + path + " for writing: " +
            (errno == ENXIO ? std::string("not a regular file") : errnoText(errno)));
    // Asks the open descriptor rather than the path, so the answer concerns the very file being
    // written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected("cannot open " + path + " for writing: not a regular file");
    }
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(fd, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // Saved before close can change errno.
            const int error = count < 0 ? errno : EIO;
            ::close(fd);
            return std::unexpected("cannot write " + path + ": " + errnoText(error));
        }
        written += static_cast<std::size_t>(count);
    }
    ::close(fd);
    return {};
}

} // namespace overbrow::ReceiptFile
