#pragma once

#include "Overbrow/Foundation/UnreadableFile.h"
#include "Overbrow/Stores/CaughtItem.h"

#include <QList>
#include <QObject>

#include <optional>

namespace overbrow {

// The shelf of the newest 20 caught items, oldest first. Without a file location it lives in
// memory only; with one it reads the file once and rewrites it after every change. A file that
// cannot be used is kept aside before the first write, never written over. It never fails:
// refusals and file failures are published in `lastPersistenceError`.
class CaughtStore : public QObject {
    Q_OBJECT
public:
    explicit CaughtStore(std::optional<QString> persistencePath = std::nullopt,
                         QObject *parent = nullptr);

    const QList<CaughtItem> &items() const { return items_; }
    const std::optional<QString> &lastPersistenceError() const { return lastPersistenceError_; }

    // Appends the items (no check for duplicates) and keeps the newest 20.
    void catchItems(const QList<CaughtItem> &items);
    void remove(const QUuid &id);
    void removeAll();

signals:
    void itemsChanged();
    void lastPersistenceErrorChanged();

private:
    void load();
    void save();
    void setItems(QList<CaughtItem> items);
    void setError(std::optional<QString> error);

    QList<CaughtItem> items_;
    std::optional<QString> lastPersistenceError_;
    std::optional<QString> persistencePath_;
    UnreadableFile unreadable_;
};

} // namespace overbrow
