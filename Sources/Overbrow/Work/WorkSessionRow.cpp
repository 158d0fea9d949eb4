/*
 * Shows one agent session as a pressable card. The constructor builds empty labels and leaves the
 * filling to setSession, which can be called again with newer data. The id is kept so that the
 * owner can ask which session the row stands for.
 */
#include "Overbrow/Work/WorkSessionRow.h"

#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>

namespace overbrow {

WorkSessionRow::WorkSessionRow(const TarnwickAgentSession &session, QWidget *parent)
    : WorkFrame(WorkColor::card, WorkColor::line, 9, parent),
      title_((new WorkLabel(QString(), 12, QFont::DemiBold, WorkColor::ink))->elided()),
      status_(new WorkLabel(QString(), 11, QFont::Normal, WorkColor::muted)) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(title_, 1);
    layout->addSpacing(8);
    layout->addWidget(status_);
    layout->addWidget(workSymbol(QStringLiteral("chevron.right"), 10, WorkColor::faint));
    setCursor(Qt::PointingHandCursor);
    setSession(session);
}

void WorkSessionRow::setSession(const TarnwickAgentSession &session) {
    id_ = session.id;
    title_->setFullText(session.listTitle());
    // One reading of the clock serves both the state and the age, so the two describe the same
    // moment. The text then stands until the next setSession call.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString status = session.displayedState(now);
    // Without an elapsed time the row shows the state alone.
    if (const auto seconds = TarnwickAgentSession::elapsed(session.startedAt, now))
        status += QStringLiteral(" · started ") + TarnwickAgentSession::ageLabel(*seconds) +
                  QStringLiteral(" ago");
    status_->setFullText(status);
    setIdentity(session.id);
}

} // namespace overbrow
