#pragma once

// Three early desktop pages on one page shell, each made without arguments and keeping its
// own state: an in-memory inbox with a one-hour snooze per item, the model slots, and the
// count of packs with the source of the local policy. No destination shows them; nothing here
// is stored.

#include "Overbrow/Desktop/GapPageRecords.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace overbrow {

class LedgerContentSlot;
class LocalPolicyStore;
class LookLabel;

class InboxPage : public QWidget {
    Q_OBJECT
public:
    // `now` tells the page the time (the clock unless a test gives another).
    explicit InboxPage(std::function<QDateTime()> now = {}, QWidget *parent = nullptr);

    QLineEdit *draftField() const { return draft_; }
    const std::vector<InboxItem> &items() const { return items_; }
    // As the pills do.
    void add();
    void snooze(const QUuid &id);
    // Draws the list for the time now.
    void redraw();

private:
    QWidget *list();

    std::function<QDateTime()> now_;
    QLineEdit *draft_;
    std::vector<InboxItem> items_;
    LedgerContentSlot *list_;
};

class ModelsPage : public QWidget {
    Q_OBJECT
public:
    explicit ModelsPage(QWidget *parent = nullptr);
    const std::vector<ModelSlot> &modelSlots() const { return slots_; }

private:
    std::vector<ModelSlot> slots_;
};

class ConnectionsPage : public QWidget {
    Q_OBJECT
public:
    // Reads the policy store's policy each time it appears (the application folder's unless a
    // test gives another).
    explicit ConnectionsPage(const LocalPolicyStore *policy = nullptr, QWidget *parent = nullptr);

    const ConnectionsSummary &summary() const { return summary_; }
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSummary();

    const LocalPolicyStore &policy_;
    ConnectionsSummary summary_;
    LookLabel *caption_;
    LookLabel *packs_;
    LookLabel *label_;
    QWidget *empty_;
};

} // namespace overbrow
