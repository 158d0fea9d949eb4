/*
 * Builds the page's headings once and afterwards swaps only what changes under them. The
 * constructor lays out a column with two replaceable slots and a sink label. Each show event runs
 * reload(), which reads the provider statuses and policy lines into members, and keys() and
 * policy() then build fresh widgets from those members for the slots. The sink label takes a
 * shorter path: showSink() asks the hook feed directly, both on reload and on the feed's own
 * signal, so it changes while the page stays open.
 */
#include "Overbrow/Desktop/ConnectionsStatusPage.h"

#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantServices.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/TeamPolicyLabel.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/LocalPolicyStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// A section label with 8 points of room above it.
LookLabel *sectionLabel(const QString &text, int above) {
    LookLabel *label = DesktopPieces::caption(text);
    label->setContentsMargins(0, above, 0, 0);
    return label;
}

} // namespace

// Only the listening state uses the path and only the failed state uses state.text. With the path
// "~/a.sock", listening gives "listening on ~/a.sock".
QString ConnectionsStatusPage::sinkLine(const HookSinkState &state,
                                        const QString &shortSocketPath) {
    switch (state.kind) {
    case HookSinkState::Kind::listening:
        return QStringLiteral("listening on ") + shortSocketPath;
    case HookSinkState::Kind::failed:
        return QStringLiteral("FAILED: ") + QString::fromStdString(state.text);
    case HookSinkState::Kind::idle:
        return QStringLiteral("off");
    case HookSinkState::Kind::stopped:
        return QStringLiteral("stopped");
    }
    // Reached only when kind matches none of the four cases; the sink line is then empty.
    return {};
}

ConnectionsStatusPage::ConnectionsStatusPage(const DesktopStores &stores, QWidget *parent)
    : QWidget(parent), stores_(stores) {
    setAccessibleName(QStringLiteral("Connections"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 16);
    column->addWidget(DesktopPieces::wrapped(AppCopy::Destinations::connections().headline, 15,
                                             QFont::Medium, Look::textSecondary()));
    column->addWidget(DesktopPieces::wrapped(
        DesktopWords::reword(
            u"What the shell can reach, and what it is allowed to do. Keys stay on "
            "this Mac."),
        13, QFont::Normal, Look::textTertiary()));
    column->addWidget(sectionLabel(QStringLiteral("PROVIDER KEYS"), 0));
    // The parent is whatever widget holds the column, which need not be the page itself.
    keys_ = new LedgerContentSlot(column->parentWidget(), column);
    column->addWidget(sectionLabel(QStringLiteral("HOOK SINK"), 8));
    sink_ = DesktopPieces::selectable({}, 12, QFont::Normal, Look::textSecondary());
    column->addWidget(sink_);
    column->addWidget(sectionLabel(QStringLiteral("POLICY"), 8));
    policy_ = new LedgerContentSlot(column->parentWidget(), column);
    column->addWidget(sectionLabel(QStringLiteral("PACKS"), 8));
    column->addWidget(new LookEmptyState(
        QStringLiteral("key"), Look::textTertiary(), QStringLiteral("No packs"),
        DesktopWords::reword(
            u"The shell has no pack store — packs are absent, not hidden. Provider "
            u"keys live in the Keychain under app.vantrel.assistant; nothing here "
            u"displays a key value.")));
    column->addStretch(1);
    // Both member lists are still empty here, so this first draw gives the "No providers
    // registered" line and an empty policy box; the first show event fills them.
    keys_->replace(keys());
    policy_->replace(policy());
    showSink();
    HookFeed &feed = stores_.store.hookFeed();
    // The signal only says that something changed; showSink() reads the current state itself. With
    // this page as the receiver, Qt drops the connection when the page is destroyed.
    connect(&feed, &HookFeed::listeningStateChanged, this, &ConnectionsStatusPage::showSink);
}

void ConnectionsStatusPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reload();
}

void ConnectionsStatusPage::reload() {
    const AssistantServices services = stores_.assistant();
    statuses_ = ProviderStatusModel::statuses(AssistantProviderCatalog::all(), services.configStore,
                                              *services.keyStore);
    policyLines_ = TeamPolicyLabel::lines(stores_.policy.load());
    // Replace the slots only after both members are assigned: keys() and policy() take no
    // arguments, so an earlier call would draw the previous data.
    keys_->replace(keys());
    policy_->replace(policy());
    showSink();
}

void ConnectionsStatusPage::showSink() {
    const HookFeed &feed = stores_.store.hookFeed();
    const QString line =
        sinkLine(feed.listeningState(), QString::fromStdString(feed.shortSocketPath()));
    sink_->setText(line);
    // An accessible name set by hand does not follow the label's text, so it has to be renewed
    // with it.
    sink_->setAccessibleName(line);
}

// The returned box has no parent; the slot that receives it must take it over. The rows copy what
// they show from statuses_, so a later reload needs a new box.
QWidget *ConnectionsStatusPage::keys() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const ProviderStatusModel::Status &status : statuses_) {
        auto *row = new QWidget;
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(4);
        lines->addWidget(
            DesktopPieces::line(status.displayName, 13, QFont::DemiBold, Look::textPrimary()));
        lines->addWidget(DesktopPieces::line(ProviderStatusModel::keyLine(status), 12,
                                             QFont::Normal, Look::textSecondary()));
        column->addWidget(row);
    }
    // Tests the list and not the keys: a registered provider without a key still gets its own row.
    if (statuses_.empty())
        column->addWidget(
            DesktopPieces::line(QStringLiteral(u"No providers registered — no keys are stored."),
                                12, QFont::Normal, Look::textTertiary()));
    return box;
}

// Makes one wrapped label per policy line; with no lines the box is empty.
QWidget *ConnectionsStatusPage::policy() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const QString &line : policyLines_)
        column->addWidget(DesktopPieces::wrapped(line, 12, QFont::Normal, Look::textSecondary()));
    return box;
}

} // namespace overbrow
