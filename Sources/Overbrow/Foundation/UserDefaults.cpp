/*
 * Holds the settings in memory as one JSON object and mirrors them to a file. Construction loads
 * the file. The typed getters read through value(), which copies under the mutex, while the
 * setters and remove() go through store(), which compares, changes the object and rewrites the
 * whole file under the same mutex, then emits its signals once the lock is released. When loading
 * fails, unreadable_ stays pending until the file has been moved aside, and store() does not reach
 * save() before that.
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Foundation/XDGFolders.h"

#include "TarnwickProtocol/Core/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow {

namespace {

std::string key8(const QString &key) {
    return key.toStdString();
}

// The whole file, read without waiting: the open never blocks (a FIFO at the name would hold
// the GUI thread until something writes to it), and only a regular file of a sane size is read.
// The error number otherwise: EINVAL for a file that is not a regular one, EFBIG for one too
// large.
std::expected<QByteArray, int> readRegularFile(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    int fd;
    // A signal can interrupt the open. Without the retry, EINTR would count as a read failure and
    // load() would move a good file aside.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(errno);
    struct stat st {};
    int refused = 0;
    // The checks use the open descriptor, not the path, so the file that is checked is the one
    // that is read even if the name is replaced in between.
    if (::fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refused = EINVAL;
    else if (st.st_size > UserDefaults::maximumFileBytes)
        refused = EFBIG;
    if (refused != 0) {
        ::close(fd);
        return std::unexpected(refused);
    }
    QFile file;
    // On success QFile owns the descriptor and closes it on every later return; when open fails it
    // is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(EIO);
    }
    // Asks for one byte beyond the limit because the file may have grown since fstat. With a limit
    // of 8388608 bytes, getting 8388609 proves it too large, where a read of exactly the limit
    // would pass off a cut file as whole.
    const QByteArray bytes = file.read(UserDefaults::maximumFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(EIO);
    if (bytes.size() > UserDefaults::maximumFileBytes)
        return std::unexpected(EFBIG);
    return bytes;
}

// Words both load errors and the error numbers from clearTheWay; a number without a case here,
// such as ELOOP, gets the system's own message.
QString readFailureText(int error) {
    switch (error) {
    case EINVAL:
        return QStringLiteral("it is not a regular file");
    case EFBIG:
        return QStringLiteral("it is larger than %1 MiB")
            .arg(UserDefaults::maximumFileBytes / (1024 * 1024));
    default:
        return QString::fromStdString(std::generic_category().message(error));
    }
}

// The file a write through the path reaches: the one a link leads to, else the path itself.
std::filesystem::path writtenFile(const QString &path) {
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    if (std::filesystem::is_symlink(file, error))
        if (auto target = std::filesystem::canonical(file, error); !error)
            return target;
    // Also reached for a link whose target cannot be resolved. clearTheWay then sees the link
    // itself and answers ELOOP, so nothing is written.
    return file;
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent), path_(std::move(filePath)) {
    // Runs without the mutex, as no other thread can know the object yet. Nobody can be connected
    // yet either, so a problem found here is not signalled and has to be read through
    // fileProblem().
    load();
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath() {
    return XDGFolders::configHome() + QStringLiteral("/TarnwickVantrel/defaults.json");
}

UserDefaults &UserDefaults::standard() {
    static std::mutex guard;
    // Stores are never destroyed: objects made earlier may still hold a reference.
    static std::map<QString, UserDefaults *> stores;
    const QString path = standardFilePath();
    std::lock_guard lock(guard);
    // A path seen for the first time gets a null slot, which is what triggers the construction.
    // Going back to an earlier path returns the same store with its values in memory, without
    // reading the file again.
    auto &slot = stores[path];
    if (!slot)
        slot = new UserDefaults(path);
    return *slot;
}

void UserDefaults::load() {
    const auto bytes = readRegularFile(path_);
    if (!bytes) {
        // A missing file is the normal first start: no values, no problem text, and nothing to set
        // aside.
        if (bytes.error() == ENOENT)
            return;
        readFailure_ = readFailureText(bytes.error());
    } else if (auto parsed = tarnwick::JSONValue::parseBytes(
                   std::string_view(bytes->constData(), std::size_t(bytes->size())));
               !parsed) {
        readFailure_ = QString::fromStdString(parsed.error().description());
    } else if (!parsed->objectValue()) {
        // Text can be valid JSON and still be no use here: [1] parses, but has no members to look
        // keys up in.
        readFailure_ = QStringLiteral("it does not hold a JSON object");
    } else {
        values_ = std::move(*parsed->objectValue());
        return;
    }
    // The settings start from their defaults, and the file that holds the user's own is moved
    // out of the way before anything could be written over it.
    unreadable_.found();
    // The result is not needed here: if the move fails, unreadable_ stays pending and store()
    // tries again before its next write.
    keepUnreadableAside();
}

// Needs mutex_ held, except during construction. Success with a path means the file was moved just
// now, success without one means nothing was in the way, and an error means the name is still
// occupied.
bool UserDefaults::keepUnreadableAside() {
    const auto cleared =
        unreadable_.clearTheWay(writtenFile(path_), std::chrono::system_clock::now());
    std::optional<QString> problem;
    if (cleared && *cleared)
        problem = QStringLiteral("The settings file could not be read (%1), so the settings "
                                 "start from their defaults. It was kept as %2.")
                      .arg(readFailure_,
                           QFile::decodeName(QByteArray::fromStdString((*cleared)->string())));
    else if (!cleared)
        problem = QStringLiteral("The settings file %1 could not be read (%2) and could not be "
                                 "set aside (%3), so no setting is saved until it is moved or "
                                 "mended.")
                      .arg(path_, readFailure_, readFailureText(cleared.error()));
    // Success without a path leaves the earlier text standing, so the user can still learn where
    // the old file was kept.
    if (problem)
        fileProblem_ = std::move(problem);
    return cleared.has_value();
}

bool UserDefaults::save(const std::string &text) {
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes a temporary file beside the target; make it private before any value
    // is in it, so the renamed file is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.data(), qint64(text.size()));
    // QSaveFile remembers a failed write, so commit() also reports errors from the write above. On
    // failure the file at the target keeps its old content.
    return file.commit();
}

// Returns a copy, since a pointer into values_ could be changed by another thread's store() once
// the lock is gone.
std::optional<tarnwick::JSONValue> UserDefaults::value(const QString &key) const {
    std::lock_guard lock(mutex_);
    if (const auto *v = values_.find(key8(key)))
        return *v;
    return std::nullopt;
}

// A value of none removes the key. Setting an equal value or removing an absent key returns early,
// with no write and no signal, and lastWriteOK_ keeps the result of the earlier write.
void UserDefaults::store(const QString &key, std::optional<tarnwick::JSONValue> value) {
    bool problemChanged = false;
    {
        std::lock_guard lock(mutex_);
        const std::string k = key8(key);
        const auto *current = values_.find(k);
        if (value) {
            if (current && *current == *value)
                return;
            values_.set(k, std::move(*value));
        } else {
            if (!current)
                return;
            values_.erase(k);
        }
        // Kept for comparison because keepUnreadableAside() may replace the text. If the move
        // failed at load and works now, "could not be set aside" becomes "It was kept as" and the
        // signal fires; the same failure again gives the same text and no signal.
        const std::optional<QString> problem = fileProblem_;
        // An unreadable file that is still in the way is never written over.
        lastWriteOK_ = (!unreadable_.isPending() || keepUnreadableAside()) &&
                       save(tarnwick::JSONValue(values_).canonical());
        problemChanged = fileProblem_ != problem;
    }
    // Signals go out after the lock is released: a slot that reads the store on this thread would
    // otherwise lock the non-recursive mutex twice. changed() is emitted even when the save
    // failed, because the value in memory did change.
    if (problemChanged)
        emit fileProblemChanged();
    emit changed(key);
}

bool UserDefaults::lastWriteSucceeded() const {
    std::lock_guard lock(mutex_);
    return lastWriteOK_;
}

std::optional<QString> UserDefaults::fileProblem() const {
    std::lock_guard lock(mutex_);
    return fileProblem_;
}

// A member of any JSON type counts, even an object that no typed getter can return.
bool UserDefaults::contains(const QString &key) const {
    return value(key).has_value();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const {
    const auto v = value(key);
    return v ? v->boolValue() : std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const {
    const auto v = value(key);
    if (!v || v->kind() != tarnwick::JSONValue::Kind::integer)
        return std::nullopt;
    return v->intValue();
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    // setDouble(2.0) may come back as the integer 2, so integers are accepted here and widened to
    // 2.0.
    if (v->kind() == tarnwick::JSONValue::Kind::integer)
        return double(*v->intValue());
    if (v->kind() == tarnwick::JSONValue::Kind::floating)
        return v->doubleValue();
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const {
    const auto v = value(key);
    if (!v || !v->stringValue())
        return std::nullopt;
    return QString::fromStdString(*v->stringValue());
}

std::optional<QStringList> UserDefaults::stringArrayValue(const QString &key) const {
    const auto v = value(key);
    if (!v || !v->arrayValue())
        return std::nullopt;
    QStringList out;
    for (const auto &item : *v->arrayValue()) {
        // One member of another type makes the whole array absent: ["a", 1] gives none, not a list
        // holding just "a".
        if (!item.stringValue())
            return std::nullopt;
        out.append(QString::fromStdString(*item.stringValue()));
    }
    return out;
}

// Data and plain strings share one JSON type, so a string such as "abcd" that happens to be valid
// base64 can also be read as data.
std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const {
    const auto v = value(key);
    if (!v || !v->stringValue())
        return std::nullopt;
    const auto bytes = tarnwick::crypto::base64Decode(*v->stringValue());
    if (!bytes)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(bytes->data()), qsizetype(bytes->size()));
}

void UserDefaults::setBool(const QString &key, bool value) {
    store(key, tarnwick::JSONValue(value));
}

void UserDefaults::setInteger(const QString &key, qint64 value) {
    store(key, tarnwick::JSONValue(static_cast<long long>(value)));
}

void UserDefaults::setDouble(const QString &key, double value) {
    store(key, tarnwick::JSONValue(value));
}

void UserDefaults::setString(const QString &key, const QString &value) {
    store(key, tarnwick::JSONValue(value.toStdString()));
}

void UserDefaults::setStringArray(const QString &key, const QStringList &value) {
    tarnwick::JSONArray items;
    items.reserve(std::size_t(value.size()));
    for (const auto &s : value)
        items.emplace_back(s.toStdString());
    store(key, tarnwick::JSONValue(std::move(items)));
}

// A JSON string holds text, not arbitrary bytes, hence base64: the bytes 1 and 2 are stored as
// "AQI=".
void UserDefaults::setData(const QString &key, const QByteArray &value) {
    store(key, tarnwick::JSONValue(tarnwick::crypto::base64Encode(
                   std::string_view(value.constData(), std::size_t(value.size())))));
}

void UserDefaults::remove(const QString &key) {
    store(key, std::nullopt);
}

} // namespace overbrow
