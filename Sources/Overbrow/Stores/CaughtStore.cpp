/*
 * Keeps a capped list of caught items in memory and mirrors it to a file when a usable location
 * was given. The constructor loads the file once; a catch or removal then replaces the list
 * through setItems(), which signals, and ends in save(), which rewrites the whole file. Loading
 * and saving share a mark for a file that could not be used: load() sets it, and save() must get
 * that file out of the way before writing. Failures end up as text in the last error instead of
 * reaching the caller.
 */
#include "Overbrow/Stores/CaughtStore.h"

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/ShelfStore.h"
#include "Overbrow/Stores/StoreFiles.h"

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace overbrow {

namespace {

QList<CaughtItem> newest(QList<CaughtItem> items) {
    // Items run oldest first, so the surplus goes from the front: 18 held plus 5 caught make 23,
    // and the first 3 are dropped.
    if (items.size() > CaughtItem::ringCapacity)
        items.remove(0, items.size() - CaughtItem::ringCapacity);
    return items;
}

} // namespace

CaughtStore::CaughtStore(std::optional<QString> persistencePath, QObject *parent)
    : QObject(parent) {
    if (!persistencePath)
        return;
    if (ShelfStore::isICloudSuspicious(*persistencePath)) {
        // persistencePath_ stays empty here, so save() returns at once and this message stands
        // while the shelf works from memory. No signal is needed, as nothing can be connected yet.
        lastPersistenceError_ =
            QStringLiteral("shelf persistence refused — iCloud-synced path: ") + *persistencePath;
        return;
    }
    persistencePath_ = std::move(persistencePath);
    load();
}

void CaughtStore::load() {
    // The shelf is written privately: a link at its name is not followed, and the read never
    // waits on a FIFO.
    const auto bytes =
        StoreFiles::readWhole(persistencePath_->toStdString(), StoreFiles::Links::refuse);
    // No file yet is the normal first run: the shelf stays empty, with no error and nothing to set
    // aside.
    if (!bytes && bytes.error().code == std::errc::no_such_file_or_directory)
        return;
    // A shelf that cannot be used is kept aside before the first save, never written over.
    if (!bytes) {
        unreadable_.found();
        setError(QStringLiteral("shelf file unreadable — ") +
                 QString::fromStdString(
                     FileReads::reason(bytes.error().code.value(), StoreFiles::Links::refuse)) +
                 QStringLiteral("; starting empty"));
        return;
    }
    const auto record = CaughtShelfRecord::decoded(QByteArray::fromStdString(*bytes));
    if (!record) {
        unreadable_.found();
        setError(QStringLiteral("shelf file unreadable — ") + record.error() +
                 QStringLiteral("; starting empty"));
        return;
    }
    if (record->version != ShelfStore::schemaVersion) {
        unreadable_.found();
        setError(QStringLiteral("shelf file version %1 unsupported (expected %2) — starting empty")
                     .arg(record->version)
                     .arg(ShelfStore::schemaVersion));
        return;
    }
    QList<CaughtItem> loaded;
    for (const auto &r : record->items) {
        // A record that yields no item is skipped, and the rest still load.
        if (auto item = r.asCaughtItem())
            loaded.append(std::move(*item));
    }
    setItems(newest(std::move(loaded)));
    setError(std::nullopt);
}

void CaughtStore::save() {
    if (!persistencePath_)
        return;
    CaughtShelfRecord record;
    record.version = ShelfStore::schemaVersion;
    for (const CaughtItem &item : items_)
        record.items.append(CaughtShelfRecord::ItemRecord::of(item));
    const std::filesystem::path file = persistencePath_->toStdString();
    // Must come before the write, which would otherwise replace the file load() could not use. On
    // failure nothing is written and the items remain in memory.
    const auto cleared = unreadable_.clearTheWay(file, std::chrono::system_clock::now());
    if (!cleared) {
        setError(QStringLiteral("shelf save failed — ") +
                 (cleared.error() == ELOOP
                      ? *persistencePath_ +
                            QStringLiteral(" is a link, which is not followed; it was left alone")
                      : QStringLiteral("the unreadable shelf file could not be set aside: ") +
                            QString::fromStdString(errnoText(cleared.error()))));
        return;
    }
    const auto written = ShelfStore::writeAtomically(record, *persistencePath_);
    if (!written)
        setError(QStringLiteral("shelf save failed — ") + written.error().description);
    else if (*cleared)
        setError(QStringLiteral("shelf file was unreadable — kept as ") +
                 QString::fromStdString((*cleared)->string()) +
                 QStringLiteral("; the shelf started empty"));
    else
        setError(std::nullopt);
}

void CaughtStore::catchItems(const QList<CaughtItem> &items) {
    if (items.isEmpty())
        return;
    setItems(newest(items_ + items));
    save();
}

// An unknown id leaves the list as it was, yet still signals and rewrites the file.
void CaughtStore::remove(const QUuid &id) {
    QList<CaughtItem> kept;
    for (const CaughtItem &item : items_) {
        if (item.id != id)
            kept.append(item);
    }
    setItems(std::move(kept));
    save();
}

void CaughtStore::removeAll() {
    setItems({});
    save();
}

void CaughtStore::setItems(QList<CaughtItem> items) {
    items_ = std::move(items);
    emit itemsChanged();
}

void CaughtStore::setError(std::optional<QString> error) {
    if (lastPersistenceError_ == error)
        return;
    lastPersistenceError_ = std::move(error);
    emit lastPersistenceErrorChanged();
}

} // namespace overbrow
