#include "Overbrow/Intake/ReceiptFile.h"

#include "Overbrow/Intake/IntakeTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::ReceiptFile {

std::expected<void, std::string> makeFolder(const std::filesystem::path &folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return {};
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected("cannot create folder " + folder.string() + ": " + error.message());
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
        if (fd < 0 && errno != EEXIST)
            return std::unexpected("cannot create file " + path + ": " + errnoText(errno));
        if (fd >= 0)
            ::close(fd);
        ::chmod(path.c_str(), 0600);
    }
    std::string line = object.canonical();
    line.push_back('\n');
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected("cannot open " + path + " for writing: " + errnoText(errno));
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(fd, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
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
