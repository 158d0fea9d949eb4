/*
 * Converts caught items to and from a JSON document and replaces the shelf file in one step. On
 * the way out, of() makes a record of each item, encoded() makes bytes of the records, and
 * writeAtomically() puts them in a temporary file that it renames onto the target. On the way in,
 * decoded() checks only structure and value types; a bad id or an unknown kind shows up later, in
 * asCaughtItem(). Failures are returned as values, with errno kept in a ShelfError for file
 * operations.
 */
#include "Overbrow/Stores/ShelfStore.h"

#include "Overbrow/Stores/LocalPaths.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// The zero point of caughtAt. Both conversions of ItemRecord must use the same one, or times would
// shift between writing and reading.
const QDateTime &referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

std::optional<QString> stringMember(const JSONObject &object, const char *key) {
    const JSONValue *v = object.find(key);
    if (v == nullptr || v->stringValue() == nullptr)
        return std::nullopt;
    return QString::fromStdString(*v->stringValue());
}

QString missing(const char *key) {
    return QStringLiteral("the key \"%1\" is missing or has the wrong type").arg(key);
}

// Creates the folders of a path that are missing, each private.
std::expected<void, ShelfError> makeFolders(const QString &folder) {
    // An existing folder ends the recursion and keeps the mode it has.
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return {};
    const QString parent = QFileInfo(folder).path();
    // Parents come first: for a/b/c with only a present, b is made before c. A root is its own
    // parent, which the comparison catches so that the recursion ends.
    if (parent != folder) {
        if (auto made = makeFolders(parent); !made)
            return made;
    }
    // EEXIST counts as success, since another process may create the folder between the test above
    // and this call.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        return std::unexpected(ShelfError{code, systemError(code)});
    }
    return {};
}

} // namespace

CaughtShelfRecord::ItemRecord CaughtShelfRecord::ItemRecord::of(const CaughtItem &item) {
    // The id is stored in upper case without braces. The time is divided down to seconds: a catch
    // 1500 ms after the reference date is stored as 1.5, and one before that date is negative.
    return {item.id.toString(QUuid::WithoutBraces).toUpper(),
            item.name,
            item.path,
            item.byteSize,
            CaughtItem::kindRawValue(item.kind),
            double(referenceDate().msecsTo(item.caughtAt)) / 1000.0};
}

std::optional<CaughtItem> CaughtShelfRecord::ItemRecord::asCaughtItem() const {
    const QUuid uuid = QUuid::fromString(id);
    // fromString gives a null id for text it cannot read, so an id of all zeros is refused as
    // well.
    if (uuid.isNull())
        return std::nullopt;
    const auto k = CaughtItem::kindFromRawValue(kind);
    if (!k)
        return std::nullopt;
    // Rounding undoes the division in of() exactly. 1.005 * 1000.0 comes out just below 1005 in
    // binary floating point, and plain truncation would lose that millisecond.
    const QDateTime at = referenceDate().addMSecs(qint64(std::llround(caughtAt * 1000.0)));
    return CaughtItem{uuid, name, path, byteSize, *k, at};
}

QByteArray CaughtShelfRecord::encoded() const {
    tarnwick::JSONArray array;
    for (const ItemRecord &r : items) {
        JSONObject object{{"caughtAt", JSONValue(r.caughtAt)},
                          {"id", JSONValue(r.id.toStdString())},
                          {"kind", JSONValue(r.kind.toStdString())},
                          {"name", JSONValue(r.name.toStdString())},
                          {"path", JSONValue(r.path.toStdString())}};
        // An absent size leaves the key out instead of writing null; decoded() reads both forms as
        // no size.
        if (r.byteSize)
            object.set("byteSize", JSONValue(static_cast<long long>(*r.byteSize)));
        array.push_back(JSONValue(std::move(object)));
    }
    const JSONValue document =
        JSONValue::object({{"items", JSONValue(std::move(array))},
                           {"version", JSONValue(static_cast<long long>(version))}});
    return QByteArray::fromStdString(document.canonical());
}

std::expected<CaughtShelfRecord, QString> CaughtShelfRecord::decoded(const QByteArray &bytes) {
    auto parsed = JSONValue::parseBytes(std::string_view(bytes.constData(), bytes.size()));
    if (!parsed)
        return std::unexpected(QString::fromStdString(parsed.error().description()));
    const JSONObject *root = parsed->objectValue();
    if (root == nullptr)
        return std::unexpected(QStringLiteral("the document is not an object"));
    const JSONValue *version = root->find("version");
    if (version == nullptr || !version->intValue())
        return std::unexpected(missing("version"));
    const JSONValue *items = root->find("items");
    if (items == nullptr || items->arrayValue() == nullptr)
        return std::unexpected(missing("items"));
    CaughtShelfRecord record;
    // Any integer is accepted and kept; it is not compared with schemaVersion here.
    record.version = *version->intValue();
    // One bad item fails the whole document, so a caller never receives a partly filled record.
    for (const JSONValue &entry : *items->arrayValue()) {
        const JSONObject *object = entry.objectValue();
        if (object == nullptr)
            return std::unexpected(QStringLiteral("an item is not an object"));
        ItemRecord r;
        // Pairing each key with its field lets the error name the first key that fails, in this
        // order.
        const std::pair<const char *, QString *> texts[] = {
            {"id", &r.id}, {"name", &r.name}, {"path", &r.path}, {"kind", &r.kind}};
        for (const auto &[key, field] : texts) {
            auto value = stringMember(*object, key);
            if (!value)
                return std::unexpected(missing(key));
            *field = *value;
        }
        const JSONValue *at = object->find("caughtAt");
        if (at == nullptr || !at->doubleValue())
            return std::unexpected(missing("caughtAt"));
        r.caughtAt = *at->doubleValue();
        if (const JSONValue *size = object->find("byteSize"); size && !size->isNull()) {
            if (!size->intValue())
                return std::unexpected(missing("byteSize"));
            r.byteSize = *size->intValue();
        }
        record.items.append(std::move(r));
    }
    return record;
}

namespace ShelfStore {

// The match is case-sensitive and includes the closing slash, so a path has to lead below one of
// these folders; the bare folder name without a slash does not match.
bool isICloudSuspicious(const QString &path) {
    return path.contains(QLatin1String("/Library/Mobile Documents/")) ||
           path.contains(QLatin1String("/Library/CloudStorage/"));
}

QString defaultDirectory(const std::optional<QString> &home) {
    return QString::fromStdString(
        LocalPaths::vantrelRoot(home ? std::optional(home->toStdString()) : std::nullopt));
}

QString defaultFileURL(const std::optional<QString> &home) {
    return defaultDirectory(home) + QStringLiteral("/caught.json");
}

std::expected<void, ShelfError> writeAtomically(const CaughtShelfRecord &record,
                                                const QString &target) {
    const QFileInfo info(target);
    // The folder must exist before mkstemp puts the temporary file in it. Having both names in one
    // folder also keeps them on one file system, which rename needs.
    if (auto made = makeFolders(info.path()); !made)
        return made;
    const QByteArray bytes = record.encoded();

    // mkstemp creates the file exclusively with mode 0600 under a name nobody could predict.
    QByteArray pattern = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int code = errno;
        return std::unexpected(ShelfError{code, systemError(code)});
    }
    const QString temporaryName = QFileInfo(QFile::decodeName(pattern)).fileName();
    // Does not close fd, so a caller that still has it open closes it first. Callers also copy
    // errno beforehand, because close and unlink may overwrite it.
    auto fail = [&](int code, QString description) -> std::expected<void, ShelfError> {
        ::unlink(pattern.constData());
        return std::unexpected(ShelfError{code, std::move(description)});
    };
    qsizetype written = 0;
    // write may take fewer bytes than offered. If the first call takes 4096 of 10000, the next
    // starts at offset 4096 with the remaining 5904.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of zero sets no errno, so EIO is reported for it, and the loop cannot spin
            // without progress.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(code, systemError(code));
        }
        written += n;
    }
    // The data is synced before the rename, so that after a crash the target name does not refer
    // to contents that never reached the disk.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code, systemError(code));
    }
    if (::close(fd) != 0) {
        const int code = errno;
        return fail(code, systemError(code));
    }
    // rename swaps the target in one step: a reader opens either the old file or the complete new
    // one.
    if (::rename(pattern.constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        return fail(code, QStringLiteral("rename(%1) failed").arg(temporaryName));
    }
    return {};
}

} // namespace ShelfStore

} // namespace overbrow
