/*
 * Tries the atomic no-replace rename through a replaceable function pointer and falls back to link
 * and unlink where the rename is not supported.
 */
#include "Overbrow/Foundation/FileMoves.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace overbrow::FileMoves {

namespace {
int systemNoReplaceRename(const char *from, const char *to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
} // namespace

// Returned by reference, so assigning to the result swaps the call for the whole process.
NoReplaceRename &noReplaceRename() {
    static NoReplaceRename call = &systemNoReplaceRename;
    return call;
}

int moveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to) {
    if (noReplaceRename()(from.c_str(), to.c_str()) == 0)
        return 0;
    // Any other error, EEXIST included, is a real answer and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        // Saved first, since the unlink that undoes the link may overwrite errno.
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

} // namespace overbrow::FileMoves
