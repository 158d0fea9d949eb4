#include "Overbrow/Platform/FileReads.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::FileReads {

std::expected<std::string, int> readWhole(const std::filesystem::path &file, Links links) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    int fd;
    do {
        fd = ::open(file.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(errno);
    const auto fail = [fd](int error) {
        ::close(fd);
        return std::unexpected(error);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL);
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(errno);
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

std::string reason(int error, Links links) {
    if (error == EINVAL)
        return "not a regular file";
    if (error == ELOOP && links == Links::refuse)
        return "it is a link, which is not followed";
    char buffer[256];
    // The GNU form returns a pointer that may or may not be the buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : "errno " + std::to_string(error);
}

} // namespace overbrow::FileReads
