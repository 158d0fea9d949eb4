#pragma once

// The shelf file `caught.json`: its document, the guard against folders that a cloud service
// syncs, the default location and the atomic writer.

#include "Overbrow/Stores/CaughtItem.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace overbrow {

struct CaughtShelfRecord {
    struct ItemRecord {
        QString id;
        QString name;
        QString path;
        std::optional<qint64> byteSize;
        QString kind;
        // Seconds since 2001-01-01 00:00:00 UTC.
        double caughtAt = 0;

        static ItemRecord of(const CaughtItem &item);
        // None when the id is no UUID or the kind is none of the three.
        std::optional<CaughtItem> asCaughtItem() const;
        bool operator==(const ItemRecord &) const = default;
    };

    qint64 version = 1;
    QList<ItemRecord> items;

    // Compact, keys sorted, slashes not escaped.
    QByteArray encoded() const;
    // Every key but "byteSize" is required, in the document and in each item.
    static std::expected<CaughtShelfRecord, QString> decoded(const QByteArray &bytes);

    bool operator==(const CaughtShelfRecord &) const = default;
};

// A failed file operation: the error number (0 when there is none) and its description.
struct ShelfError {
    int code = 0;
    QString description;
    bool operator==(const ShelfError &) const = default;
};

namespace ShelfStore {

inline constexpr qint64 schemaVersion = 1;

// Paths inside iCloud Drive or a cloud file provider's folder.
bool isICloudSuspicious(const QString &path);
// The application folder, as every store finds it (LocalPaths::vantrelRoot).
QString defaultDirectory(const std::optional<QString> &home = std::nullopt);
QString defaultFileURL(const std::optional<QString> &home = std::nullopt);

// Writes the record next to the target in a new private file (0600, created exclusively under
// a fresh name, so that no planted file or link is followed) and renames it onto the target.
// Missing folders are created private (0700). A failure removes the temporary file.
std::expected<void, ShelfError> writeAtomically(const CaughtShelfRecord &record,
                                                const QString &target);

} // namespace ShelfStore

} // namespace overbrow
