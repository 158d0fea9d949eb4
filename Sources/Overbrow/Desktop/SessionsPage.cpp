/*
 * Shows recent agent sessions as a stack of rows built afresh on each reload. A show event runs
 * reload(), which loads the history, asks it for sessions judged against the hook feed's current
 * events, turns them into rows and has render() put a newly built widget into the content slot.
 * The page does not watch the stores for new sessions, so between two reloads the rows keep the
 * state they were built with. Activating a row goes through open() to the shared store, which
 * takes the session to the notch.
 */
#include "Overbrow/Desktop/SessionsPage.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopHistory.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/History/HistoryIntegrityNotice.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

SessionsPage::SessionsPage(const DesktopStores &stores, QWidget *parent)
    : QWidget(parent), stores_(stores) {
    setAccessibleName(QStringLiteral("Sessions"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 16);
    column->addWidget(DesktopPieces::wrapped(AppCopy::Destinations::sessions().headline, 15,
                                             QFont::Medium, Look::textSecondary()));
    column->addWidget(DesktopPieces::wrapped(AppCopy::MainWindow::sessionsCaption(), 13,
                                             QFont::Normal, Look::textTertiary()));
    content_ = new LedgerContentSlot(column->parentWidget(), column);
    auto *pillRow = new QHBoxLayout;
    pillRow->setSpacing(8);
    replay_ = NotchHandOver::pill(stores_.store, QStringLiteral("Open the notch's Replay tab"),
                                  QStringLiteral("Replay steps through the redacted history "
                                                 "event by event"),
                                  NotchTab::replay);
    pillRow->addWidget(replay_);
    pillRow->addStretch(1);
    column->addLayout(pillRow);
    column->addStretch(1);
    // This first render runs with didLoad_ still false, so it shows just the SESSIONS header:
    // neither the integrity notice nor the empty state can appear before the history has been
    // read.
    render();
}

SessionsPage::~SessionsPage() = default;

// Qt also sends a show event when a minimised window comes back, so the rows are rebuilt then too.
void SessionsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reload();
}

void SessionsPage::reload() {
    // One clock reading serves both the load and the status words, so ages are measured from the
    // moment the history was loaded for.
    const IntakeTime now = std::chrono::system_clock::now();
    DesktopHistory::ensureLoaded(stores_.history, now);
    rows_ = SessionsPageModel::rows(
        stores_.history.sessionsWithLiveness({}, stores_.store.hookFeed().events()), now);
    // Set before render(), because content() uses it to tell "not read yet" from "read, and
    // nothing found".
    didLoad_ = true;
    render();
}

void SessionsPage::render() {
    content_->replace(content());
}

void SessionsPage::open(const RegistrySession &session) {
    AppStore &store = stores_.store;
    store.requestOpenNotch();
    store.requestNotchTab(NotchTab::agents);
    store.openSessionDetail(session.key);
}

QWidget *SessionsPage::content() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (didLoad_)
        // Made inside its column, so that it never shows as a window of its own.
        column->addWidget(new HistoryIntegrityNotice(stores_.history, box));
    // The early return leaves out the SESSIONS header, while the notice added above stays over the
    // empty state.
    if (didLoad_ && rows_.empty()) {
        column->addWidget(new LookEmptyState(QStringLiteral("clock.arrow.circlepath"),
                                             Look::textTertiary(), SessionsPageModel::emptyTitle(),
                                             SessionsPageModel::emptyDescription()));
        return box;
    }
    LookLabel *header =
        DesktopPieces::line(QStringLiteral("SESSIONS"), 9, QFont::DemiBold, Look::textTertiary());
    header->setToolTip(QStringLiteral(u"From the durable history; liveness is feed-ring presence "
                                      u"— a row with no current ring presence is past-tense "
                                      u"even if its last event was seconds ago"));
    column->addWidget(header);
    // Guarded because back() on an empty vector is undefined. With rows A, B and C, the comparison
    // below gives FlatAgentsRow true, true and false.
    const QString last = rows_.empty() ? QString() : rows_.back().id();
    for (const SessionsPageModel::Row &row : rows_) {
        auto *sessionRow =
            new AgentSessionRow(row.session, std::nullopt, stores_.center, row.statusLine, {});
        // A copy for the closure: `row` refers into rows_, which the next reload() replaces.
        const RegistrySession session = row.session;
        const auto open = [this, session] { this->open(session); };
        sessionRow->setOnOpenHistory(open);
        auto *flat = new FlatAgentsRow(sessionRow, row.id() != last, false);
        flat->setTapAction(open, QString::fromStdString(session.title()));
        flat->setProperty(ApprovalKeys::takesReturnProperty, true);
        flat->setObjectName(QStringLiteral("session:") + row.id());
        column->addWidget(flat);
    }
    return box;
}

// The pointers belong to the current content, so fetch them again after a reload. The list is
// empty when the slot holds nothing or no rows were built.
QList<FlatAgentsRow *> SessionsPage::rowViews() const {
    QList<FlatAgentsRow *> views;
    if (QWidget *content = content_->content())
        for (FlatAgentsRow *row : content->findChildren<FlatAgentsRow *>())
            views << row;
    return views;
}

} // namespace overbrow
