#include "Overbrow/Stores/HandoffSigningKey.h"

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/Crypto.h"

#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::HandoffSigningKey {

namespace {

using Result = std::expected<tarnwick::HandoffSigner, Error>;

Error failure(Error::Kind kind, std::string message) {
    return Error{kind, std::move(message)};
}

// The key in an open file; refuses anything but a regular file of exactly one key.
Result readKey(int fd, const std::filesystem::path &file) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(failure(
            Error::Kind::unreadable, file.string() + " is not a regular file; it was left alone"));
    std::string bytes;
    char buffer[64];
    while (bytes.size() <= keyBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(failure(Error::Kind::unreadable, "cannot read " + file.string() +
                                                                        ": " + errnoText(errno)));
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() != keyBytes)
        return std::unexpected(failure(
            Error::Kind::wrongLength,
            file.string() + " holds " + std::to_string(st.st_size) +
                " bytes, not a 32-byte signing key; it was left in place, because a new key "
                "would change the identity your handoff packets are signed with"));
    auto signer = tarnwick::HandoffSigner::fromSeed(bytes);
    if (!signer)
        return std::unexpected(
            failure(Error::Kind::wrongLength, file.string() + " does not hold a usable key"));
    return std::move(*signer);
}

std::optional<Result> openExisting(const std::filesystem::path &file) {
    // Never waits: a FIFO at the key's name is refused as any other file that is not regular.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        const std::string why = errno == ELOOP
                                    ? std::string("it is a link, which is never followed")
                                    : errnoText(errno);
        return std::unexpected(
            failure(Error::Kind::unreadable, "cannot read " + file.string() + ": " + why));
    }
    Result result = readKey(fd, file);
    ::close(fd);
    return result;
}

} // namespace

Result loadOrCreate(const std::filesystem::path &file) {
    if (auto existing = openExisting(file))
        return std::move(*existing);

    if (const auto made = StoreFiles::makeFolders(file.parent_path()); !made)
        return std::unexpected(failure(Error::Kind::unsaved, made.error().description));
    // The key is written whole to a private file of its own and only then given its name, so
    // that no reader, and no later run after a crash, ever finds a key file cut short.
    const std::filesystem::path temporary =
        file.parent_path() /
        ("." + file.filename().string() + ".tmp-" +
         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    const tarnwick::crypto::Bytes seed = tarnwick::crypto::randomBytes(keyBytes);
    const std::string bytes(seed.begin(), seed.end());
    if (const auto written = StoreFiles::writeNewFile(temporary, bytes); !written)
        return std::unexpected(
            failure(Error::Kind::unsaved, "cannot write " + file.string() + ": " +
                                              errnoText(written.error().code.value())));
    // The name is taken only if it is still free: a key made meanwhile by another run wins.
    if (const auto placed = StoreFiles::moveNoReplace(temporary, file); !placed) {
        ::unlink(temporary.c_str());
        if (placed.error().code == std::errc::file_exists)
            if (auto existing = openExisting(file))
                return std::move(*existing);
        return std::unexpected(
            failure(Error::Kind::unsaved, "cannot create " + file.string() + ": " +
                                              errnoText(placed.error().code.value())));
    }
    auto signer = tarnwick::HandoffSigner::fromSeed(bytes);
    if (!signer)
        return std::unexpected(failure(Error::Kind::unsaved, "the new key could not be used"));
    return std::move(*signer);
}

Result loadOrCreate() {
    return loadOrCreate(LocalPaths::handoffSigningKeyURL());
}

} // namespace overbrow::HandoffSigningKey
