/*
 * Builds the fixed card of one demonstration event and, separately, flattens a live feed entry
 * into a plain comparable value. The card is assembled once in the constructor, a header line
 * above a payload block, and nothing here changes it afterwards. The mapping shares no state with
 * the card: it reads the entry and the given time and returns a fresh snapshot.
 */
#include "Overbrow/Tabs/Agents/HookEventRow.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/EventNameBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

// The id drops fractions of a second, so an entry at 12.9 s gets 12, and two entries within the
// same second share an id. The decision is left at its default of none.
HookEventRowSnapshot hookEventRowSnapshot(const HookFeedEntry &entry, IntakeTime now) {
    HookEventRowSnapshot snapshot;
    snapshot.id =
        qint64(std::chrono::duration_cast<std::chrono::seconds>(entry.timestamp.time_since_epoch())
                   .count());
    snapshot.stamp = AgentsPageModel::relativeDuration(entry.timestamp, now);
    // The name is a view with no promise of a terminating zero, so its size is passed along.
    const std::string_view name = tarnwick::tarnwickName(entry.kind);
    snapshot.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (entry.toolName)
        snapshot.tool = QString::fromStdString(*entry.toolName);
    snapshot.summary = QString::fromStdString(entry.summary);
    return snapshot;
}

QColor HookEventRow::decisionTint(DecisionState decision) {
    // As the event's badge, but a row without a decision stays quiet.
    return decision == DecisionState::none ? Look::textTertiary()
                                           : EventNameBadge::decisionColor(decision);
}

// The event is moved into event_ before the body runs, so the body must read event_ and not the
// emptied parameter.
HookEventRow::HookEventRow(DemoHookEvent event, QWidget *parent)
    : PageCard(nullptr, 12, parent), event_(std::move(event)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(
        new LookLabel(event_.stamp, DataText::dataFont(10, QFont::Medium), Look::textTertiary()));
    header->addWidget(new EventNameBadge(event_));
    if (event_.tool)
        header->addWidget(
            new LookLabel(*event_.tool, Look::sans(12, QFont::Medium), Look::textSecondary()));
    // The stretch takes the spare width and keeps the decision chip at the trailing edge.
    header->addStretch(1);
    auto *decision = new StateChip(label(event_.decision), decisionTint(event_.decision));
    // The dash of no decision says nothing read aloud.
    if (event_.decision == DecisionState::none)
        decision->setAccessibleName(QStringLiteral("No decision"));
    header->addWidget(decision);
    column->addLayout(header);

    payload_ = new CappedDataText(event_.summary, Look::textSecondary(), 2);
    payload_->setTextFont(DataText::dataFont(11));
    column->addWidget(new DataBlock(
        QStringLiteral(u"PAYLOAD — DATA (rendered verbatim, never acted on)"), payload_));
}

} // namespace overbrow
