/*
 * Shows two pages behind one source picker: a demonstration chain built once, and a live page with
 * the receipts and the imported ledger. Live data takes one path: reload() reads both ledgers on a
 * worker thread, take() accepts the result on the widget's thread, and showLive() builds the page
 * anew from the stored snapshots. A generation number ties each result to the reload that asked
 * for it, so only the latest one is shown. The read starts when the tab is shown or refreshed, not
 * at construction.
 */
#include "Overbrow/Tabs/Ledger/LedgerView.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Ledger/LedgerRow.h"
#include "Overbrow/Tabs/Ledger/ReceiptRow.h"
#include "Overbrow/Tabs/Ledger/TarnwickLedgerRow.h"
#include "Overbrow/Tabs/TabPageHeader.h"
#include "Overbrow/Tabs/TabSourcePicker.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace overbrow {

// Both results of one pass travel together, so the page does not pair the receipts of one reload
// with the import of another.
struct LedgerView::Read {
    ReceiptsSnapshot receipts;
    TarnwickLedgerImport imported;
};

namespace {

// U+FE0E asks for the plain text form of the warning sign instead of the emoji, so that it takes
// the label's colour.
const QString warningSign = QStringLiteral(u"\u26A0\uFE0E ");

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

QVBoxLayout *column(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A section's title with a chip at its trailing end.
QWidget *titleRow(const QString &title, StateChip *chip) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *label = new LookLabel(title, Look::sans(17, QFont::Bold), Look::textPrimary());
    WorkAccessibility::markHeading(label);
    // The title's stretch pushes the chip to the trailing end.
    line->addWidget(label, 1, Qt::AlignVCenter);
    line->addWidget(chip, 0, Qt::AlignVCenter);
    return row;
}

// A file or folder path: monospaced 9, tertiary, one line cut in the middle, selectable.
SelectableLabel *pathLine(const QString &path) {
    auto *label = new SelectableLabel(path, DataText::dataFont(9), Look::textTertiary());
    label->setElideMode(Qt::ElideMiddle);
    return label;
}

LookLabel *countText(const QString &text) {
    auto *label = new LookLabel(text, Look::sans(9, QFont::DemiBold), Look::textTertiary());
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

StateChip *chainChip(bool verified) {
    return verified ? new StateChip(QStringLiteral("CHAIN VERIFIED"), Look::doneFill())
                    : new StateChip(QStringLiteral("CHAIN BROKEN"), Look::stopFill());
}

} // namespace

LedgerView::LedgerView(QWidget *parent)
    : LedgerView(ReceiptsStore::defaultStore(), LocalPaths::tarnwickLedgerDirectory(),
                 AppStore::shared(), parent) {}

LedgerView::LedgerView(ReceiptsStore receipts, std::filesystem::path importedFolder, AppStore &app,
                       QWidget *parent)
    : QWidget(parent), receiptsStore_(std::move(receipts)),
      importedFolder_(std::move(importedFolder)), app_(app) {
    // The stack is the layout of this widget, so the header and both pages added to it become its
    // children and are deleted with it.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 12, 16, 12);
    stack->setSpacing(12);

    const TabPageHeader header = TabPageHeader::make(
        NotchTab::ledger, app_,
        {QStringLiteral("Ledger"), QStringLiteral("Ledger source"),
         AppCopy::ImportedLedger::demoHelp(),
         QStringLiteral(u"Re-read both ledgers from disk (also happens on tab open \u2014 no "
                        u"background polling)")},
        [this] { reload(); });
    // The pointers are kept because source() and setSource() go through the picker, which alone
    // holds the chosen mode.
    picker_ = header.picker;
    refresh_ = header.refresh;
    stack->addWidget(header.header);

    // Made once and not touched by reload(), since its entries do not come from disk.
    demo_ = buildDemo();
    // The live page starts as an empty holder; showLive() puts its body into liveColumn_ when the
    // first read is back.
    live_ = new QWidget;
    liveColumn_ = column(live_, 12);
    stack->addWidget(demo_);
    stack->addWidget(live_);
    stack->addStretch(1);
    // Comes last because the picker needs both pages to exist before it can switch between them.
    picker_->showPages(demo_, live_);
}

LedgerView::~LedgerView() = default;

TabMode LedgerView::source() const {
    return picker_->mode();
}

void LedgerView::setSource(TabMode source) {
    picker_->setMode(source);
}

void LedgerView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored. It
    // does not count as opening the tab, so the ledgers are not read again.
    if (event->spontaneous())
        return;
    // The badge first: both ledgers are read also when the tab opens in DEMO.
    picker_->publishDemoState();
    reload();
}

// Starts a new read without waiting for or cancelling one already under way, so two can overlap.
// With reads 1 and 2 running, generation_ is 2; should read 1 finish last, take() sees 1 against 2
// and drops it.
void LedgerView::reload() {
    const quint64 generation = ++generation_;
    loading_ = true;
    // The watcher lives with the tab: a read that comes back after the tab is gone is dropped.
    auto *watcher = new QFutureWatcher<Read>(this);
    // Connected before the future is set, so a read that finishes at once still reports. The
    // lambda keeps its own copy of the generation, since the member may have moved on by then.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        take(watcher->result(), generation);
        // Deleted later and not here, because the watcher is still in the middle of emitting this
        // signal.
        watcher->deleteLater();
    });
    // The store and the folder are copied into the task. The worker thread then uses nothing of
    // the widget and can run on to its end after the tab has been destroyed.
    watcher->setFuture(QtConcurrent::run([store = receiptsStore_, folder = importedFolder_] {
        return Read{store.read(), TarnwickLedgerImporter{}.scan(folder)};
    }));
}

void LedgerView::take(const Read &read, quint64 generation) {
    // A stale result leaves loading_ true, which is right: the newer read that made it stale is
    // still to come, or has already cleared the flag itself.
    if (generation != generation_)
        return;
    receipts_ = read.receipts;
    imported_ = read.imported;
    loading_ = false;
    ++completedReads_;
    // The page is rebuilt before the signal goes out, so a listener finds the new rows and the
    // raised count in place.
    showLive();
    emit reloaded();
}

// ----- What the tab shows

QWidget *LedgerView::buildDemo() {
    auto *demo = new QWidget;
    QVBoxLayout *stack = column(demo, 8);
    const QList<DemoLedgerEntry> &entries = DemoData::ledger();
    // The chip is worked out from the same entries that are listed below it, not fixed in advance.
    stack->addWidget(titleRow(QStringLiteral("Hash-chained event ledger"),
                              chainChip(DemoData::verifyChain(entries))));
    for (const DemoLedgerEntry &entry : entries)
        stack->addWidget(new LedgerRow(entry));
    auto *note = new LookLabel(QStringLiteral(u"DEMO \u2014 sample ledger"),
                               Look::sans(9, QFont::DemiBold), Look::textTertiary());
    note->setContentsMargins(0, 8, 0, 0);
    note->setToolTip(AppCopy::ImportedLedger::demoBadgeHelp());
    stack->addWidget(note);
    return demo;
}

void LedgerView::showLive() {
    // The snapshots are replaced whole, and so is what shows them. Until the first read is
    // back nothing is shown: an empty snapshot would say that nothing was decided.
    if (liveBody_) {
        // Taken out of the layout at once, because deleteLater() leaves the old body alive until
        // control returns to the event loop and it would otherwise hold its place beside the new
        // one.
        liveColumn_->removeWidget(liveBody_);
        liveBody_->deleteLater();
    }
    liveBody_ = new QWidget;
    QVBoxLayout *sections = column(liveBody_, 12);
    sections->addWidget(buildOurDecisions());
    sections->addWidget(buildImported());
    liveColumn_->addWidget(liveBody_);
    // Shown explicitly because the holder may already be on screen. With DEMO chosen this brings
    // nothing up, as a child is visible only together with its parent.
    liveBody_->show();
}

QWidget *LedgerView::buildOurDecisions() {
    auto *section = new QWidget;
    QVBoxLayout *stack = column(section, 8);
    stack->addWidget(titleRow(QStringLiteral("Our decisions (receipts ledger)"),
                              new StateChip(QStringLiteral("LIVE"), Look::doneFill())));
    const QString path = QString::fromStdString(receiptsStore_.url.string());
    stack->addWidget(pathLine(path));

    // Both tests are needed. A ledger whose lines are all malformed has no rows either, but it
    // must go on to the warning below instead of claiming that nothing was decided.
    if (receipts_.rows.empty() && receipts_.malformedLines == 0) {
        stack->addWidget(new LookEmptyState(
            QStringLiteral("tray"), Look::glacier(), QStringLiteral("No approvals decided yet"),
            QStringLiteral("Approvals you decide from the notch appear here, one row per "
                           "request. Receipts ledger: ") +
                path));
        return section;
    }

    auto *summary = new QWidget;
    auto *line = new QHBoxLayout(summary);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The keys come from the same snapshot's counts, so at() finds each of them.
    for (const ReceiptCountKey &key : sortedCountKeys(receipts_)) {
        const QString text = countChipText(key, receipts_.counts.at(key));
        line->addWidget(new StateChip(text, ReceiptRow::decisionColor(q(key.decision))), 0,
                        Qt::AlignVCenter);
    }
    // The stretch separates the chips on the left from the total on the right.
    line->addStretch(1);
    line->addWidget(
        countText(QString::number(receipts_.rows.size()) + QStringLiteral(" decisions")), 0,
        Qt::AlignVCenter);
    stack->addWidget(summary);

    // Rows keep the order of the snapshot; only the count chips above are sorted.
    for (const ApprovalReceiptRow &row : receipts_.rows)
        stack->addWidget(new ReceiptRow(row));
    if (const std::optional<QString> warning = skippedLinesWarning(receipts_))
        stack->addWidget(new SelectableLabel(*warning, Look::sans(9), Look::waitFill()));
    return section;
}

QWidget *LedgerView::buildImported() {
    auto *section = new QWidget;
    QVBoxLayout *stack = column(section, 8);
    stack->addWidget(titleRow(AppCopy::ImportedLedger::sectionTitle(),
                              new StateChip(QStringLiteral("LIVE"), Look::doneFill())));
    const QString path = QString::fromStdString(importedFolder_.string());
    stack->addWidget(pathLine(path));

    // Three cases follow in turn: no folder, a folder that yields no entries, and a list. The
    // first two each explain themselves and return early.
    if (!imported_.directoryFound) {
        stack->addWidget(new LookEmptyState(QStringLiteral("tray"), Look::textTertiary(),
                                            AppCopy::ImportedLedger::notFoundTitle(),
                                            AppCopy::ImportedLedger::notFoundBody(path)));
        return section;
    }
    // Held once, so the emptiness test, the total and the rows all speak of the same list.
    const std::vector<tarnwick::LedgerEntry> entries = imported_.entries();
    if (entries.empty()) {
        stack->addWidget(new LookEmptyState(QStringLiteral("tray"), Look::textTertiary(),
                                            AppCopy::ImportedLedger::emptyTitle(),
                                            emptyImportDescription(imported_)));
        return section;
    }

    auto *summary = new QWidget;
    auto *line = new QHBoxLayout(summary);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Only the verified status earns the green chip; any other status reads as broken.
    line->addWidget(chainChip(imported_.chainStatus() == tarnwick::ChainStatus::verified), 0,
                    Qt::AlignVCenter);
    if (const std::optional<QString> range = dateRangeText(imported_)) {
        auto *label = new SelectableLabel(*range, DataText::dataFont(9), Look::textTertiary());
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(label, 0, Qt::AlignVCenter);
    }
    // The warning sits in the summary line and appears from the first failed line on. When no
    // entry could be read at all, the empty state above gives the number instead.
    if (const std::int64_t failed = imported_.failedLines(); failed >= 1) {
        auto *label = new LookLabel(warningSign + QString::number(failed) +
                                        QStringLiteral(" line(s) skipped (unparseable)"),
                                    Look::sans(9), Look::waitFill());
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(label, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    line->addWidget(countText(QString::number(entries.size()) + QStringLiteral(" entries")), 0,
                    Qt::AlignVCenter);
    stack->addWidget(summary);
    for (const tarnwick::LedgerEntry &entry : entries)
        stack->addWidget(new TarnwickLedgerRow(entry));
    return section;
}

// ----- Texts

std::vector<ReceiptCountKey> LedgerView::sortedCountKeys(const ReceiptsSnapshot &snapshot) {
    // Collected into a vector so that the chips come out in an order fixed by the keys themselves,
    // whatever order the counts are stored in.
    std::vector<ReceiptCountKey> keys;
    keys.reserve(snapshot.counts.size());
    for (const auto &[key, count] : snapshot.counts)
        keys.push_back(key);
    // UTF-8 byte order is code point order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ReceiptCountKey &a, const ReceiptCountKey &b) {
                         // Decision first, then expiry state. The pairs (b, x), (a, y), (a, x)
                         // come out as (a, x), (a, y), (b, x).
                         if (a.decision != b.decision)
                             return a.decision < b.decision;
                         return a.expiryState < b.expiryState;
                     });
    return keys;
}

// A decision "allow" with the state "live" and a count of 3 reads "allow · live ×3". Both words
// are shown just as the key holds them.
QString LedgerView::countChipText(const ReceiptCountKey &key, std::int64_t count) {
    return q(key.decision) + QStringLiteral(u" \u00B7 ") + q(key.expiryState) +
           QStringLiteral(u" \u00D7") + QString::number(count);
}

std::optional<QString> LedgerView::skippedLinesWarning(const ReceiptsSnapshot &snapshot) {
    // No malformed line means no warning at all, so the caller adds no label. With 2 malformed
    // lines out of 10 the text begins "2 of 10" after the sign.
    if (snapshot.malformedLines < 1)
        return std::nullopt;
    return warningSign + QString::number(snapshot.malformedLines) + QStringLiteral(" of ") +
           QString::number(snapshot.totalLines) +
           QStringLiteral(u" lines skipped (unparseable rows \u2014 never silently dropped)");
}

// Tells an empty folder from an unreadable one: no files give "0 line(s) across 0 file(s), 0
// unparseable", while one file of three bad lines gives 3, 1 and 3.
QString LedgerView::emptyImportDescription(const TarnwickLedgerImport &imported) {
    return QString::number(imported.totalLines()) + QStringLiteral(" line(s) across ") +
           QString::number(imported.files.size()) + QStringLiteral(" file(s), ") +
           QString::number(imported.failedLines()) + QStringLiteral(" unparseable");
}

std::optional<QString> LedgerView::dateRangeText(const TarnwickLedgerImport &imported) {
    const std::optional<LedgerDateRange> range = imported.dateRange();
    if (!range)
        return std::nullopt;
    // The two ends are joined as the strings the import gives; nothing here parses or reformats
    // them.
    return q(range->earliest) + QStringLiteral(u" \u2026 ") + q(range->latest);
}

} // namespace overbrow
