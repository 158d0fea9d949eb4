/*
 * Moves a file out of the way under a time-stamped name, so that its content is kept when
 * something new is written in its place. clearTheWay acts only while `pending_` is set and clears
 * it once the file is moved or found gone; on any other error the flag stays set, so the next call
 * tries again.
 */
#include "Overbrow/Foundation/UnreadableFile.h"

#include "Overbrow/Foundation/FileMoves.h"

#include <QDateTime>

#include <cerrno>
#include <string>

#include <sys/stat.h>

namespace overbrow {

namespace {

// Enough for any number of stores setting files aside within one second.
constexpr int attemptsPerStamp = 100;

// UTC to the whole second, so two calls within one second give the same stamp and setAside has to
// number the names.
std::string stampOf(std::chrono::system_clock::time_point now) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
        .toStdString();
}

} // namespace

std::expected<std::filesystem::path, int>
UnreadableFile::setAside(const std::filesystem::path &file,
                         std::chrono::system_clock::time_point now) {
    const std::string stem = file.string() + ".corrupt-" + stampOf(now);
    // Names run from the plain stem through "-2" up to "-100". Only EEXIST moves on to the next;
    // when the last is taken too, EEXIST is returned.
    for (int attempt = 1;; ++attempt) {
        const std::filesystem::path aside =
            attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        const int error = FileMoves::moveWithoutReplacing(file, aside);
        if (error == 0)
            return aside;
        if (error != EEXIST || attempt >= attemptsPerStamp)
            return std::unexpected(error);
    }
}

std::expected<std::optional<std::filesystem::path>, int>
UnreadableFile::clearTheWay(const std::filesystem::path &file,
                            std::chrono::system_clock::time_point now) {
    if (!pending_)
        return std::nullopt;
    struct stat st {};
    // lstat looks at the name itself, so a link is seen as a link even when its target is missing.
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return std::unexpected(errno);
        pending_ = false; // gone meanwhile: nothing left to keep
        return std::nullopt;
    }
    // Renaming would move the link and leave the file it points to where it was, so a link is
    // refused and stays pending.
    if (S_ISLNK(st.st_mode))
        return std::unexpected(ELOOP);
    auto aside = setAside(file, now);
    if (!aside) {
        // The file can still vanish between the lstat and the move, which counts as gone, as
        // above.
        if (aside.error() != ENOENT)
            return std::unexpected(aside.error());
        pending_ = false;
        return std::nullopt;
    }
    pending_ = false;
    return std::move(*aside);
}

} // namespace overbrow
