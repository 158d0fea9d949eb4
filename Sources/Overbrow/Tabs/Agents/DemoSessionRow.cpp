/*
 * Lays out one demonstration session from a copy of its fixture: the mark on the left, the title
 * line above the activity line in the middle, the chevron on the right. The constructor reads the
 * fixture once and connects nothing, so the row does not follow later changes.
 */
#include "Overbrow/Tabs/Agents/DemoSessionRow.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

// The parameter is moved into session_, so the body must read the member and not the emptied
// argument.
DemoSessionRow::DemoSessionRow(DemoAgentSession session, QWidget *parent)
    : QWidget(parent), session_(std::move(session)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new ProviderMark(session_.agent), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *title = new LookLabel(session_.agent + QStringLiteral(": ") + session_.label,
                                Look::sans(14.5, QFont::Medium), Look::textPrimary());
    auto *dash =
        new LookLabel(QStringLiteral(u"—"), Look::sans(12, QFont::Medium), Look::textTertiary());
    // A screen reader gets this name in place of a bare dash.
    dash->setAccessibleName(QStringLiteral("No live clock"));
    dash->setToolTip(
        QStringLiteral(u"Demo rows carry no live clock — the duration slot is a quiet dash"));
    // The title's stretch pushes the dash to the right edge; bottom alignment brings the 14.5 and
    // 12 point texts down to a common lower edge.
    titleLine->addWidget(title, 1, Qt::AlignBottom);
    titleLine->addSpacing(8);
    titleLine->addWidget(dash, 0, Qt::AlignBottom);
    texts->addLayout(titleLine);
    // The text and the state are picked together: a running fixture reads "RUNNING · " plus the
    // upper-cased working detail, with the working state, and any other reads "DONE · IDLE" as
    // finished.
    activity_ = session_.isRunning
                    ? new AgentActivityLine(QStringLiteral(u"RUNNING · ") +
                                                AppCopy::Agents::workingDetail().toUpper(),
                                            RegistrySession::State::working)
                    : new AgentActivityLine(QStringLiteral(u"DONE · IDLE"),
                                            RegistrySession::State::finished);
    texts->addWidget(activity_);
    row->addLayout(texts, 1);

    chevron_ = new SymbolButton(QStringLiteral("chevron.right"), 11, Look::textTertiary(), 24,
                                QStringLiteral("Open focused view"));
    chevron_->setEnabled(false);
    chevron_->setToolTip(QStringLiteral(u"Focused views open for live sessions — history records "
                                        u"live sessions only; demo rows are not persisted"));
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
}

} // namespace overbrow
