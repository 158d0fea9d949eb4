/*
 * Builds a fixed column in the constructor: a caption, a line with the ask bar and two pill
 * buttons, and a note. No signal is connected here, and the tool tips send the user to LIVE for
 * the working controls.
 */
#include "Overbrow/Tabs/Agents/DemoAskBarSection.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookAskBar.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace overbrow {

DemoAskBarSection::DemoAskBarSection(QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionCaption(QStringLiteral("QUEUE A FOLLOW-UP (DEMO)"),
                                     QStringLiteral(u"Your text — it would send on the agent's "
                                                    u"next Stop hook (§5.5); demo rows never "
                                                    u"queue")));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    askBar_ = new LookAskBar(QString(), AppCopy::Notch::askPlaceholder());
    askBar_->field()->setAccessibleName(AppCopy::Notch::askPlaceholder());
    plainField(askBar_->field(), Look::textPrimary());
    askBar_->setEnabled(false);
    steer_ = new PillButton(QStringLiteral("Steer"), PillButton::onWell());
    // Qt shows tool tips on disabled widgets too, so the reason can still be read by hovering.
    steer_->setToolTip(
        QStringLiteral("Demo rows never send anything; switch to LIVE to steer for real"));
    steer_->setEnabled(false);
    queue_ = new PillButton(QStringLiteral("Queue"), PillButton::onWell());
    queue_->setEnabled(false);
    // The stretch of 1 gives the spare width to the bar; the buttons get none of it.
    row->addWidget(askBar_, 1);
    row->addWidget(steer_);
    row->addWidget(queue_);
    // The bar and buttons were made without a parent; nesting their line in the column that is
    // already installed makes this section their parent.
    column->addLayout(row);
    auto *note = new LookLabel(QStringLiteral(u"DEMO — queueing is (unwired)"),
                               Look::sans(9, QFont::DemiBold), Look::textTertiary());
    note->setToolTip(
        QStringLiteral("Demo rows never send anything; switch to LIVE to queue for real"));
    column->addWidget(note);
}

} // namespace overbrow
