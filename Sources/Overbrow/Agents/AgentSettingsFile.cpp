/*
 * Reads an agent's settings as strict UTF-8 and replaces them by rename, so that a reader sees
 * either the old content or the new. `replaceText` only encodes; `replaceBytes` resolves links,
 * vets the target, fills a temporary file beside it, gives it owner and mode, runs the optional
 * last checks and moves it into place. A failure once the temporary file exists removes that file
 * and leaves the target alone.
 */
#include "Overbrow/Agents/AgentSettingsFile.h"

#include "Overbrow/Foundation/FileMoves.h"
#include "Overbrow/Platform/FileReads.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::AgentSettingsFile {

namespace fs = std::filesystem;

// Follows links, so a dangling symlink counts as absent; a lookup that fails gives false instead
// of throwing.
bool exists(const QString &path) {
    std::error_code error;
    return fs::exists(fs::path(path.toStdString()), error);
}

std::optional<QString> readText(const QString &path) {
    // Never waits: a FIFO or device at the agent's name is no settings file.
    const auto bytes = FileReads::readWhole(QFile::encodeName(path).toStdString(),
                                            FileReads::Links::follow, maxBytes);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a multi-byte sequence cut off at the end an error, instead of being held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: if 4 of 10 bytes go out, the next call sends 6 from offset
        // 4.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool replaceText(const QString &path, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    return replaceBytes(QFile::encodeName(path).toStdString(),
                        std::string_view(bytes.constData(), std::size_t(bytes.size()))) == 0;
}

int replaceBytes(const std::filesystem::path &path, std::string_view bytes,
                 const Replacement &how) {
    std::error_code error;
    fs::path target = path;
    // Replace what the link points at, so that the user's link stays a link.
    if (fs::is_symlink(target, error)) {
        // A dangling link fails here, so its missing target is not created.
        fs::path resolved = fs::canonical(target, error);
        if (error)
            return error.value();
        target = resolved;
    }
    struct stat original {};
    const bool existed = ::stat(target.c_str(), &original) == 0;
    if (existed && !S_ISREG(original.st_mode))
        return S_ISDIR(original.st_mode) ? EISDIR : EINVAL;
    if (existed && how.mustBeNew)
        return EEXIST;

    // In the target's own folder, because a rename cannot cross file systems. mkstemp overwrites
    // the X's, so `pattern` then holds the real name for the later unlink or rename.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp makes the file 0600, so nothing can read the text before its mode is set.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return errno;
    // The number is passed by value, so close and unlink cannot overwrite the errno being
    // reported.
    auto fail = [&](int number) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return number;
    };
    // Synced before the rename, or a crash could leave the final name on incomplete content.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return fail(errno);
    if (existed) {
        // Owner first: changing the owner can clear set-id bits that the mode then restores.
        // A file that cannot keep its owner is left alone rather than handed to us.
        if ((original.st_uid != ::geteuid() || original.st_gid != ::getegid()) &&
            ::fchown(fd, original.st_uid, original.st_gid) != 0)
            return fail(errno);
    }
    if (how.mode || existed) {
        // The mask drops the file type bits: 0100644 becomes 0644.
        if (::fchmod(fd, how.mode ? mode_t(*how.mode) : original.st_mode & 07777) != 0)
            return fail(errno);
    }
    // From here on `fail` must not be used, since it would close the descriptor twice.
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(pattern.c_str());
        return number;
    }
    if (how.unchangedFrom) {
        // The limit of one byte over the expected size keeps the read short if the file has grown.
        // A failed read counts as a change.
        const auto now =
            FileReads::readWhole(target, FileReads::Links::refuse, how.unchangedFrom->size() + 1);
        if (!now || *now != *how.unchangedFrom) {
            ::unlink(pattern.c_str());
            return ESTALE;
        }
    }
    if (how.mustBeNew) {
        // The early EEXIST test only saves work; this move covers a file created since then.
        const int moved = FileMoves::moveWithoutReplacing(pattern, target);
        if (moved != 0)
            ::unlink(pattern.c_str());
        return moved;
    }
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        const int number = errno;
        ::unlink(pattern.c_str());
        return number;
    }
    return 0;
}

} // namespace overbrow::AgentSettingsFile
