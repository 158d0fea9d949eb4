#pragma once

// A simpler away digest: the sessions of the last seven days of local history in three
// buckets (needs you, went wrong, finished), text only, read each time the page appears. No
// destination shows it.

#include "Overbrow/Desktop/AwayDigest.h"
#include "Overbrow/Intake/IntakeTypes.h"

#include <QWidget>

#include <vector>

namespace overbrow {

class HistoryStore;
class LedgerContentSlot;
class ReceiptsStore;

class AwayDigestPage : public QWidget {
    Q_OBJECT
public:
    struct Row {
        RegistrySession session;
        AwayBucket bucket = AwayBucket::finished;
        bool operator==(const Row &) const = default;
    };

    // Over the shared history and receipts unless a test gives others.
    explicit AwayDigestPage(HistoryStore *history = nullptr,
                            const ReceiptsStore *receipts = nullptr, QWidget *parent = nullptr);

    // The bucket sections of the rows, in the order needs you, went wrong, finished, each only
    // when a row falls in it, 12 points apart; none without rows. The digest page shows the
    // same sections.
    static QWidget *bucketSections(const std::vector<Row> &rows);

    bool didLoad() const { return didLoad_; }
    const std::vector<Row> &rows() const { return rows_; }
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *content();

    HistoryStore &history_;
    const ReceiptsStore &receipts_;
    std::vector<Row> rows_;
    bool didLoad_ = false;
    LedgerContentSlot *content_;
};

} // namespace overbrow
