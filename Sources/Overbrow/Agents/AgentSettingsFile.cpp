#include "Overbrow/Agents/AgentSettingsFile.h"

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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool replaceText(const QString &path, const QString &text) {
    std::error_code error;
    fs::path target(path.toStdString());
    // Replace what the link points at, so that the user's link stays a link.
    if (fs::is_symlink(target, error)) {
        fs::path resolved = fs::canonical(target, error);
        if (error)
            return false;
        target = resolved;
    }
    struct stat original {};
    const bool existed = ::stat(target.c_str(), &original) == 0;
    if (existed && !S_ISREG(original.st_mode))
        return false;

    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp makes the file 0600, so nothing can read the text before its mode is set.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    auto fail = [&]() {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    };
    if (!writeAll(fd, text.toUtf8()) || ::fsync(fd) != 0)
        return fail();
    if (existed) {
        // Owner first: changing the owner can clear set-id bits that the mode then restores.
        // A file that cannot keep its owner is left alone rather than handed to us.
        if ((original.st_uid != ::geteuid() || original.st_gid != ::getegid()) &&
            ::fchown(fd, original.st_uid, original.st_gid) != 0)
            return fail();
        if (::fchmod(fd, original.st_mode & 07777) != 0)
            return fail();
    }
    if (::close(fd) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace overbrow::AgentSettingsFile
