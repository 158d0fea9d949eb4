#pragma once

// The shelf of caught items under the open panel's page: the header "CAUGHT" over one row per
// item in a short list that scrolls from the second item on, or an empty state that invites a
// drop; the shelf's last persistence message shows as a banner in either. It follows the
// shelf's changes.

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace overbrow {

class CaughtRowView;
class CaughtStore;

class CaughtStripView : public QWidget {
    Q_OBJECT
public:
    explicit CaughtStripView(CaughtStore &caught, QWidget *parent = nullptr);

    // min(66, 26 × items + 18, plus 16 with a message).
    static int listHeight(qsizetype items, bool hasMessage);

    CaughtStore &caught() const { return caught_; }
    // The list while the shelf holds items, else none.
    QScrollArea *list() const { return list_; }
    // The empty state while the shelf is empty, else none.
    QWidget *emptyState() const { return empty_; }
    // The banner of the persistence message while there is one, else none.
    QWidget *banner() const { return banner_; }
    QList<CaughtRowView *> rows() const;

private:
    void rebuild();

    CaughtStore &caught_;
    QVBoxLayout *layout_;
    QWidget *body_ = nullptr;
    QScrollArea *list_ = nullptr;
    QWidget *empty_ = nullptr;
    QWidget *banner_ = nullptr;
};

} // namespace overbrow
