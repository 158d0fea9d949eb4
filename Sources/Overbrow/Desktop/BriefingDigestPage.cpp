/*
 * Builds the digest page from two kinds of data with different lifetimes. Sessions and their
 * outcome codes are a snapshot, taken from the history whenever the page is shown, while held
 * approvals and queued follow-ups are asked for anew at every render. A change in the approval
 * center or the prompt queue therefore redraws the page over the old snapshot without reading the
 * history again. Every render builds a whole new widget tree, from summary lines through bucket
 * sections to held approvals, and hands it to the content slot.
 */
#include "Overbrow/Desktop/BriefingDigestPage.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/AwayDigest.h"
#include "Overbrow/Desktop/AwayDigestPage.h"
#include "Overbrow/Desktop/BriefingDigestModel.h"
#include "Overbrow/Desktop/DesktopHistory.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/HistoryStore.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The one form of key used both to store a session's codes and to look them up; the two uses must
// agree, or buckets() would find no codes.
QString pickerKey(const RegistrySession &session) {
    return QString::fromStdString(session.key.pickerKey());
}

// The arrival time as a short time of day in the user's locale.
QString shortTime(IntakeTime time) {
    // Floored to microseconds, the unit passed to fromTimestamp. The result is turned into local
    // time before the time of day is taken, since the hour depends on the zone.
    const QDateTime at =
        iso8601::fromTimestamp(std::chrono::floor<std::chrono::microseconds>(time));
    return QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat);
}

QVBoxLayout *stack(QWidget *owner, int spacing, int paddingV = 0) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, paddingV, 0, paddingV);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

BriefingDigestPage::BriefingDigestPage(const DesktopStores &stores, QWidget *parent)
    : QWidget(parent), stores_(stores) {
    setAccessibleName(QStringLiteral("While I was gone"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 16);
    column->addWidget(DesktopPieces::wrapped(AppCopy::Destinations::whileIWasGone().headline, 15,
                                             QFont::Medium, Look::textSecondary()));
    column->addWidget(DesktopPieces::wrapped(AppCopy::MainWindow::briefingCaption(), 13,
                                             QFont::Normal, Look::textTertiary()));
    content_ = new LedgerContentSlot(column->parentWidget(), column);
    column->addStretch(1);
    // Both signals lead to render(), not reload(), so a new approval costs no history read. With
    // the page as receiver, Qt drops the connections when it is destroyed.
    connect(&stores_.center, &ApprovalCenter::recordsChanged, this, &BriefingDigestPage::render);
    connect(&stores_.queue, &PromptQueue::entriesChanged, this, &BriefingDigestPage::render);
    // Fills the slot before the first show event. Approvals and follow-ups can already appear
    // here, but not the empty state, which waits for didLoad_.
    render();
}

BriefingDigestPage::~BriefingDigestPage() = default;

void BriefingDigestPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reload();
}

void BriefingDigestPage::reload() {
    HistoryStore &history = stores_.history;
    // Must come before sessions() and codes(), which read from this same store.
    DesktopHistory::ensureLoaded(history, std::chrono::system_clock::now());
    std::vector<RegistrySession> sessions = history.sessions({});
    QHash<QString, std::vector<std::string>> outcomes;
    // Sessions with the same picker key share one entry, and the last one read sets it.
    for (const RegistrySession &session : sessions)
        outcomes.insert(pickerKey(session),
                        AwayHistoryCodes::codes(session.key, history, stores_.receipts));
    // Sessions and codes are replaced together, before render(), so that the buckets are never
    // worked out from the codes of an earlier read.
    sessions_ = std::move(sessions);
    outcomesBySession_ = std::move(outcomes);
    didLoad_ = true;
    render();
}

void BriefingDigestPage::render() {
    content_->replace(content());
}

QWidget *BriefingDigestPage::content() {
    std::vector<std::string> outcomes;
    // The hash gives the sessions in no fixed order. That does no harm, as summarize() only counts
    // codes.
    for (const auto &codes : outcomesBySession_)
        outcomes.insert(outcomes.end(), codes.begin(), codes.end());
    const std::int64_t pending = std::int64_t(stores_.center.pendingRecords().size());
    const std::int64_t queued = std::int64_t(stores_.queue.pendingCount());
    const std::vector<BriefingDigestModel::Line> lines =
        BriefingDigestModel::summarize(sessions_, outcomes, pending, queued);

    auto *box = new QWidget;
    QVBoxLayout *column = stack(box, 16);
    // The empty state needs a finished read as well as no lines, so a page that has not yet loaded
    // stays blank instead of claiming that nothing was recorded.
    if (didLoad_ && lines.empty() && pending == 0 && queued == 0) {
        column->addWidget(new LookEmptyState(QStringLiteral("sunrise"), Look::textTertiary(),
                                             BriefingDigestModel::emptyTitle(),
                                             BriefingDigestModel::emptyDescription()));
        return box;
    }
    if (!lines.empty()) {
        auto *linesBox = new QWidget;
        QVBoxLayout *rows = stack(linesBox, 4);
        for (const BriefingDigestModel::Line &line : lines) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            LookLabel *headline =
                DesktopPieces::line(line.headline, 14, QFont::DemiBold, Look::textPrimary());
            // The name carries the line's id, for example "line:ran", so a headline can be found
            // without relying on its wording.
            headline->setObjectName(QStringLiteral("line:") + line.id);
            row->addWidget(headline, 0, Qt::AlignBaseline);
            if (!line.detail.isEmpty())
                row->addWidget(
                    DesktopPieces::line(line.detail, 12, QFont::Normal, Look::textTertiary()), 0,
                    Qt::AlignBaseline);
            row->addStretch(1);
            rows->addLayout(row);
        }
        column->addWidget(linesBox);
    }
    if (QWidget *sections = buckets())
        column->addWidget(sections);
    if (pending >= 1)
        column->addWidget(pendingApprovalsSection());
    return box;
}

// Sorts the snapshot into buckets at each render. A key missing from the hash gives an empty code
// list, which puts the session in finished unless it waits for approval. Without sessions the
// result is null and content() adds nothing.
QWidget *BriefingDigestPage::buckets() {
    std::vector<AwayDigestPage::Row> rows;
    for (const RegistrySession &session : sessions_)
        rows.push_back({session, AwayDigest::bucket(session.state,
                                                    outcomesBySession_.value(pickerKey(session)))});
    return AwayDigestPage::bucketSections(rows);
}

// Called only when at least one approval is pending, so the caption never stands alone. The rows
// are text without controls; the single pill below them leads to the place where decisions are
// made.
QWidget *BriefingDigestPage::pendingApprovalsSection() {
    auto *box = new QWidget;
    QVBoxLayout *column = stack(box, 8);
    column->addWidget(DesktopPieces::caption(QStringLiteral("HELD APPROVALS")));
    for (const ApprovalRecord &record : stores_.center.pendingRecords()) {
        const HookPendingRequest &request = record.request;
        auto *entry = new QWidget;
        QVBoxLayout *lines = stack(entry, 4);
        lines->addWidget(DesktopPieces::line(QString::fromStdString(request.agent) +
                                                 QStringLiteral(": ") +
                                                 QString::fromStdString(request.summary),
                                             13, QFont::DemiBold, Look::textPrimary()));
        // The tool name is optional; a dash stands in for it so that the line keeps its shape.
        const QString tool =
            request.toolName ? QString::fromStdString(*request.toolName) : QStringLiteral(u"—");
        lines->addWidget(DesktopPieces::line(QStringLiteral("Tool ") + tool +
                                                 QStringLiteral(u" · waiting since ") +
                                                 shortTime(request.receivedAt),
                                             11, QFont::Normal, Look::textTertiary()));
        column->addWidget(entry);
    }
    auto *pillRow = new QHBoxLayout;
    LookGhostPill *pill = NotchHandOver::pill(
        stores_.store, QStringLiteral("Decide in the notch's Agents tab"),
        QStringLiteral("Approvals stay on top of the Agents tab and in the agents list; the "
                       "decision controls live there"),
        NotchTab::agents);
    pill->setObjectName(QStringLiteral("decide-in-notch"));
    pillRow->addWidget(pill);
    // The stretch takes the spare width, which keeps the pill at the leading edge instead of
    // spreading it over the row.
    pillRow->addStretch(1);
    column->addLayout(pillRow);
    return box;
}

} // namespace overbrow
