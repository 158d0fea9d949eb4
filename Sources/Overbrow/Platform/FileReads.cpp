/*
 * Reads a file into memory through one shared routine that opens it, checks its kind on the open
 * descriptor, and then reads up to a cap. The two public readers differ only in what a file longer
 * than the cap means: an error or a shortened result. Failures travel as errno values, which
 * reason() turns into words.
 */
#include "Overbrow/Platform/FileReads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::FileReads {

namespace {

enum class Beyond { refuse, cut };

std::expected<std::string, int> read(const std::filesystem::path &file, Links links,
                                     std::size_t cap, Beyond beyond) {
    // O_NONBLOCK keeps the open from waiting on a FIFO and changes nothing for regular files.
    // O_NOFOLLOW concerns only the last part of the path; links among the folders above are still
    // followed.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    int fd;
    do {
        fd = ::open(file.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(errno);
    // The error is passed by value, so it is taken from errno before close can overwrite it.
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
    const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    if (beyond == Beyond::refuse && size > cap)
        return fail(EFBIG);
    std::string bytes;
    // The measured size is only a hint for the allocation; the loop below reads until the end of
    // the file, even where the size was reported as 0.
    bytes.reserve(std::min(size, cap));
    char buffer[65536];
    // One byte past the cap tells a file that grew since it was measured.
    const std::size_t wanted = beyond == Beyond::cut || cap == unbounded ? cap : cap + 1;
    // With a cap of 10, a file measured at 8 bytes that has grown to 15 is read up to 11 and then
    // refused with EFBIG. The unbounded cap gets no extra byte, because adding one would wrap to 0
    // and nothing would be read.
    while (bytes.size() < wanted) {
        const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, wanted - bytes.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(errno);
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    if (bytes.size() > cap)
        return std::unexpected(EFBIG);
    return bytes;
}

} // namespace

std::expected<std::string, int> readWhole(const std::filesystem::path &file, Links links,
                                          std::size_t cap) {
    return read(file, links, cap, Beyond::refuse);
}

std::expected<std::string, int> readStart(const std::filesystem::path &file, Links links,
                                          std::size_t limit) {
    return read(file, links, limit, Beyond::cut);
}

std::string reason(int error, Links links) {
    if (error == EINVAL)
        return "not a regular file";
    // Pass the same links value as for the read: when links are followed, ELOOP means too many of
    // them in the path, and the system's text is used.
    if (error == ELOOP && links == Links::refuse)
        return "it is a link, which is not followed";
    if (error == EFBIG)
        return "too large to read";
    char buffer[256];
    // The GNU form returns a pointer that may or may not be the buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : "errno " + std::to_string(error);
}

} // namespace overbrow::FileReads
