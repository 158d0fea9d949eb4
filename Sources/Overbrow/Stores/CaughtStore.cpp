#include "Overbrow/Stores/CaughtStore.h"

#include "Overbrow/Stores/ShelfStore.h"

#include <QFile>
#include <QFileInfo>

namespace overbrow {

namespace {

QList<CaughtItem> newest(QList<CaughtItem> items) {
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
        lastPersistenceError_ =
            QStringLiteral("shelf persistence refused — iCloud-synced path: ") + *persistencePath;
        return;
    }
    persistencePath_ = std::move(persistencePath);
    load();
}

void CaughtStore::load() {
    if (!QFileInfo::exists(*persistencePath_))
        return;
    QFile file(*persistencePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("shelf file unreadable — ") + file.errorString() +
                 QStringLiteral("; starting empty"));
        return;
    }
    const auto record = CaughtShelfRecord::decoded(file.readAll());
    if (!record) {
        setError(QStringLiteral("shelf file unreadable — ") + record.error() +
                 QStringLiteral("; starting empty"));
        return;
    }
    if (record->version != ShelfStore::schemaVersion) {
        setError(QStringLiteral("shelf file version %1 unsupported (expected %2) — starting empty")
                     .arg(record->version)
                     .arg(ShelfStore::schemaVersion));
        return;
    }
    QList<CaughtItem> loaded;
    for (const auto &r : record->items) {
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
    const auto written = ShelfStore::writeAtomically(record, *persistencePath_);
    if (written)
        setError(std::nullopt);
    else
        setError(QStringLiteral("shelf save failed — ") + written.error().description);
}

void CaughtStore::catchItems(const QList<CaughtItem> &items) {
    if (items.isEmpty())
        return;
    setItems(newest(items_ + items));
    save();
}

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
