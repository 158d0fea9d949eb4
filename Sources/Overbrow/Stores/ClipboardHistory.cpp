/*
 * Decides which clipboard readings become history entries and moves the list to and from a JSON
 * file. The functions keep no list of their own: the caller passes one in and gets a new one back,
 * so note() can run without touching the disk. Saving goes through encoded() and then a temporary
 * file, while loading parses the bytes, checks each entry and builds the list. Both directions
 * pass the same secret filter, so a secret entry is dropped whether it comes from memory or from
 * the file. File failures come back as ClipboardFileError values.
 */
#include "Overbrow/Stores/ClipboardHistory.h"

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/ClipboardPrivacy.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/ShelfStore.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace overbrow {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

ClipboardFileError ClipboardFileError::unsupported(qint64 version) {
    return {Kind::unsupportedVersion, version,
            QStringLiteral("unsupported version %1").arg(version)};
}

ClipboardFileError ClipboardFileError::refused() {
    return {Kind::iCloudRefused, 0, QStringLiteral("the folder lies in a cloud-synced location")};
}

namespace ClipboardHistory {

namespace {

// Times in the file count from the first moment of 2001 in UTC.
const QDateTime &referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

std::filesystem::path pathOf(const QString &text) {
    return std::filesystem::path(text.toStdString());
}

ClipboardFileError fileError(const StoreFiles::FileError &error) {
    return {ClipboardFileError::Kind::file, 0, QString::fromStdString(error.description)};
}

ClipboardFileError decodingError(const QString &what) {
    return {ClipboardFileError::Kind::decoding, 0, what};
}

QString missing(const char *key) {
    return QStringLiteral("the key \"%1\" is missing or has the wrong type").arg(key);
}

// The entries that may be kept on disk or read from it: never a secret, every text masked.
QList<ClipboardItem> withoutSecrets(QList<ClipboardItem> items) {
    QList<ClipboardItem> kept;
    kept.reserve(items.size());
    for (ClipboardItem &item : items) {
        // The flag alone does not decide: the text is judged again, so an entry marked false in
        // the file is still dropped when its text looks like a secret.
        if (item.secret || ClipboardPrivacy::looksLikeSecret(item.text))
            continue;
        item.text = ClipboardPrivacy::masked(item.text);
        item.secret = false;
        kept.append(std::move(item));
    }
    return kept;
}

// Checks each key for presence and type before using its value, and stops at the first problem,
// whose text load() wraps in a decoding error.
std::expected<ClipboardItem, QString> itemOf(const JSONValue &value) {
    const JSONObject *object = value.objectValue();
    if (object == nullptr)
        return std::unexpected(QStringLiteral("an item is not an object"));
    const JSONValue *id = object->find("id");
    if (id == nullptr || id->stringValue() == nullptr)
        return std::unexpected(missing("id"));
    const std::optional<QUuid> uuid = parseUUIDText(*id->stringValue());
    if (!uuid)
        return std::unexpected(QStringLiteral("the id is no UUID"));
    const JSONValue *changeCount = object->find("changeCount");
    if (changeCount == nullptr || !changeCount->intValue())
        return std::unexpected(missing("changeCount"));
    const JSONValue *text = object->find("text");
    if (text == nullptr || text->stringValue() == nullptr)
        return std::unexpected(missing("text"));
    const JSONValue *secret = object->find("secret");
    if (secret == nullptr || !secret->boolValue())
        return std::unexpected(missing("secret"));
    const JSONValue *at = object->find("at");
    // llround has no useful result for infinity or NaN, so such times are refused first. A value
    // of 1.5 becomes 1500 ms, that is 2001-01-01 00:00:01.5 UTC; rounding absorbs the small error
    // of fractions held as doubles.
    if (at == nullptr || !at->doubleValue() || !std::isfinite(*at->doubleValue()))
        return std::unexpected(missing("at"));
    return ClipboardItem{*uuid, *changeCount->intValue(),
                         QString::fromStdString(*text->stringValue()), *secret->boolValue(),
                         referenceDate().addMSecs(qint64(std::llround(*at->doubleValue() * 1000)))};
}

} // namespace

QList<ClipboardItem> note(const ClipboardSample &sample, QList<ClipboardItem> items, bool paused,
                          const QDateTime &now) {
    if (paused || sample.transient || sample.concealed || !sample.text || sample.text->isEmpty())
        return items;
    // Repeated readings of one clipboard change carry the same count, so only the first adds an
    // entry. Just the newest entry is compared; an older one with that count does not block the
    // append.
    if (!items.isEmpty() && items.last().changeCount == sample.changeCount)
        return items;
    const QString &text = *sample.text;
    // The flag is judged on the raw text, not on the masked one, because the mask replaces the
    // very text that gave the secret away.
    items.append(ClipboardItem{QUuid::createUuid(), sample.changeCount,
                               ClipboardPrivacy::masked(text),
                               ClipboardPrivacy::looksLikeSecret(text), now});
    if (items.size() > capacity)
        items.remove(0, items.size() - capacity);
    return items;
}

std::optional<QString> peekLine(const QList<ClipboardItem> &items, bool paused) {
    if (paused || items.isEmpty())
        return std::nullopt;
    QString line = items.last().text;
    // Each character is replaced on its own, so a "\r\n" pair becomes two blanks.
    line.replace(QChar(u'\n'), QChar(u' '));
    line.replace(QChar(u'\r'), QChar(u' '));
    line = ClipboardPrivacy::masked(line);
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

QString defaultDirectory(const std::optional<QString> &home) {
    return QString::fromStdString(
               LocalPaths::vantrelRoot(home ? std::optional(home->toStdString()) : std::nullopt)) +
           QStringLiteral("/clipboard");
}

// Gives a plain path without a scheme. save() and load() build the same "items.json" path
// themselves, so the name must change in all three together.
QString fileURL(const QString &directory) {
    return QString::fromStdString((pathOf(directory) / "items.json").string());
}

QByteArray encoded(const QList<ClipboardItem> &items) {
    // The cut comes before the filter, so secrets use up places: of 210 entries the newest 200 are
    // taken, and if 4 of those are secret, 196 are written.
    const QList<ClipboardItem> newest =
        items.size() > capacity ? items.mid(items.size() - capacity) : items;
    JSONArray array;
    for (const ClipboardItem &item : withoutSecrets(newest)) {
        // Secret entries are already gone, so the flag is written as a fixed false; the key must
        // stay, because itemOf() refuses an entry without it.
        array.push_back(
            JSONValue::object({{"at", JSONValue(double(referenceDate().msecsTo(item.at)) / 1000.0)},
                               {"changeCount", JSONValue(static_cast<long long>(item.changeCount))},
                               {"id", JSONValue(uuidText(item.id))},
                               {"secret", JSONValue(false)},
                               {"text", JSONValue(item.text.toStdString())}}));
    }
    const JSONValue document =
        JSONValue::object({{"items", JSONValue(std::move(array))},
                           {"version", JSONValue(static_cast<long long>(fileVersion))}});
    return QByteArray::fromStdString(document.canonical());
}

std::expected<void, ClipboardFileError> save(const QList<ClipboardItem> &items,
                                             const QString &directory) {
    // Checked before any folder is made, so a refused location is left untouched.
    if (ShelfStore::isICloudSuspicious(directory))
        return std::unexpected(ClipboardFileError::refused());
    const std::filesystem::path folder = pathOf(directory);
    if (auto made = StoreFiles::makeFolders(folder); !made)
        return std::unexpected(fileError(made.error()));
    const std::filesystem::path target = folder / "items.json";
    const std::filesystem::path temporary = folder / "items.json.tmp";
    // A temporary file left by a write that never finished would block every later one; a
    // link in its place is removed, never followed.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(
            fileError(StoreFiles::FileError::of(errno, "cannot remove", temporary)));
    const QByteArray bytes = encoded(items);
    // The view points into bytes, which must therefore outlive this call. The temporary file sits
    // in the target's own folder, so the rename stays within one directory.
    if (auto written = StoreFiles::replaceThroughTemporary(
            target, temporary, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        !written)
        return std::unexpected(fileError(written.error()));
    return {};
}

std::expected<QList<ClipboardItem>, ClipboardFileError> load(const QString &directory) {
    if (ShelfStore::isICloudSuspicious(directory))
        return std::unexpected(ClipboardFileError::refused());
    const std::filesystem::path file = pathOf(directory) / "items.json";
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and goes on to the read, which refuses links, instead of passing for an empty
    // history.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored)))
        return QList<ClipboardItem>();
    auto bytes = StoreFiles::readWhole(file, StoreFiles::Links::refuse);
    if (!bytes)
        return std::unexpected(fileError(bytes.error()));
    auto parsed = JSONValue::parseBytes(*bytes);
    if (!parsed)
        return std::unexpected(decodingError(QString::fromStdString(parsed.error().description())));
    const JSONObject *root = parsed->objectValue();
    if (root == nullptr)
        return std::unexpected(decodingError(QStringLiteral("the document is not an object")));
    const JSONValue *version = root->find("version");
    if (version == nullptr || !version->intValue())
        return std::unexpected(decodingError(missing("version")));
    const JSONValue *entries = root->find("items");
    if (entries == nullptr || entries->arrayValue() == nullptr)
        return std::unexpected(decodingError(missing("items")));
    QList<ClipboardItem> items;
    items.reserve(qsizetype(entries->arrayValue()->size()));
    // One bad entry fails the whole load; no partial list is returned.
    for (const JSONValue &entry : *entries->arrayValue()) {
        auto item = itemOf(entry);
        if (!item)
            return std::unexpected(decodingError(item.error()));
        items.append(std::move(*item));
    }
    // Compared only after the entries were decoded, so a file of another version whose entries do
    // not fit this shape is reported as a decoding error instead.
    if (*version->intValue() != fileVersion)
        return std::unexpected(ClipboardFileError::unsupported(*version->intValue()));
    // The list is not cut to capacity here; a longer file is trimmed by the next append in note()
    // or when it is encoded.
    return withoutSecrets(std::move(items));
}

} // namespace ClipboardHistory

} // namespace overbrow
