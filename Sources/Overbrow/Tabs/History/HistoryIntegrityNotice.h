#pragma once

// The notice about stored history that could not be redacted: the history store's scrub
// notice in amber, wrapped and selectable, or nothing (taking no room) while the store has
// none. The store publishes nothing, so the notice reads it again whenever its owner
// refreshes it.

#include <QWidget>

namespace overbrow {

class HistoryStore;
class SelectableLabel;

class HistoryIntegrityNotice : public QWidget {
    Q_OBJECT
public:
    explicit HistoryIntegrityNotice(HistoryStore &store, QWidget *parent = nullptr);

    HistoryStore &store() const { return store_; }
    // Reads the store's notice again; hidden without one.
    void refresh();
    // The text shown, empty while there is none.
    QString text() const;

private:
    HistoryStore &store_;
    SelectableLabel *label_;
};

} // namespace overbrow
