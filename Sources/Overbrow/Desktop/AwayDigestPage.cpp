/*
 * Shows recent sessions sorted into buckets, as plain text under two fixed captions. Each show
 * event reads the history again, works out a bucket for every session and stores the rows; the
 * widgets are then built from those rows and swapped into the content slot as a whole. The section
 * builder is static and depends on nothing but the rows it is given, so another page can call it
 * with rows of its own.
 */
#include "Overbrow/Desktop/AwayDigestPage.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopHistory.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include <QVBoxLayout>

namespace overbrow {

// Both stores are held by reference, so a store passed in must outlive the page. Null picks the
// shared one.
AwayDigestPage::AwayDigestPage(HistoryStore *history, const ReceiptsStore *receipts,
                               QWidget *parent)
    : QWidget(parent), history_(history ? *history : HistoryStore::shared()),
      receipts_(receipts ? *receipts : ReceiptsStore::defaultStore()) {
    setAccessibleName(QStringLiteral("While I was gone"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 16);
    column->addWidget(DesktopPieces::wrapped(QStringLiteral("What happened while you were away."),
                                             15, QFont::Medium, Look::textSecondary()));
    column->addWidget(DesktopPieces::wrapped(
        QStringLiteral("Last 7 days of local history: waiting, failed, finished. Not an absence "
                       "digest."),
        13, QFont::Normal, Look::textTertiary()));
    content_ = new LedgerContentSlot(column->parentWidget(), column);
    column->addStretch(1);
    // didLoad_ is still false here, so content() gives a bare box: a history not yet read is not
    // reported as empty.
    content_->replace(content());
}

void AwayDigestPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reload();
}

void AwayDigestPage::reload() {
    // The load comes before sessions() and codes(), which read from the same store.
    DesktopHistory::ensureLoaded(history_, std::chrono::system_clock::now());
    std::vector<Row> rows;
    for (const RegistrySession &session : history_.sessions({})) {
        const auto codes = AwayHistoryCodes::codes(session.key, history_, receipts_);
        rows.push_back({session, AwayDigest::bucket(session.state, codes)});
    }
    // Rows and flag are set before content() runs, because it chooses between the sections and the
    // empty state from them.
    rows_ = std::move(rows);
    didLoad_ = true;
    content_->replace(content());
}

QWidget *AwayDigestPage::bucketSections(const std::vector<Row> &rows) {
    // Null lets the caller leave the widget out altogether. Otherwise the box comes back without a
    // parent and gets one when the caller adds it to a layout.
    if (rows.empty())
        return nullptr;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (AwayBucket bucket : AwayBuckets::allCases) {
        // Holds pointers into the caller's rows, good only while this call runs. Input order is
        // kept within a bucket.
        std::vector<const Row *> in;
        for (const Row &row : rows)
            if (row.bucket == bucket)
                in.push_back(&row);
        // Two finished rows and one that needs you give two sections, with no caption for went
        // wrong.
        if (in.empty())
            continue;
        auto *section = new QWidget;
        auto *entries = new QVBoxLayout(section);
        entries->setContentsMargins(0, 0, 0, 0);
        entries->setSpacing(8);
        entries->addWidget(DesktopPieces::caption(AwayBuckets::title(bucket).toUpper()));
        for (const Row *row : in) {
            auto *entry = new QWidget;
            entry->setObjectName(QStringLiteral("session:") +
                                 QString::fromStdString(row->session.key.pickerKey()));
            auto *lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 4, 0, 4);
            lines->setSpacing(4);
            lines->addWidget(DesktopPieces::line(QString::fromStdString(row->session.title()), 13,
                                                 QFont::DemiBold, Look::textPrimary()));
            lines->addWidget(DesktopPieces::line(AwayDigest::subtitle(row->session.state, bucket),
                                                 12, QFont::Normal, Look::textSecondary()));
            entries->addWidget(entry);
        }
        column->addWidget(section);
    }
    return box;
}

QWidget *AwayDigestPage::content() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (didLoad_ && rows_.empty()) {
        column->addWidget(new LookEmptyState(
            QStringLiteral("sunrise"), Look::textTertiary(), QStringLiteral("Nothing recorded yet"),
            DesktopWords::reword(u"The last 7 days of local history on this Mac are empty.")));
        return box;
    }
    if (QWidget *sections = bucketSections(rows_))
        column->addWidget(sections);
    return box;
}

} // namespace overbrow
