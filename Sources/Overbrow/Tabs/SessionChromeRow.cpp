/*
 * Lays out one row of a session list and keeps it in step with its inputs. The session, subtitle
 * and clock are stored, and each setter then updates the parts that depend on what it changed:
 * refreshSecondLine picks between the two widgets that share the second line, and tick rewrites
 * the elapsed time from the session's first activity. The timer runs only between showEvent and
 * hideEvent, so a hidden row causes no wake-ups.
 */
#include "Overbrow/Tabs/SessionChromeRow.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

SessionChromeRow::SessionChromeRow(RegistrySession session, std::optional<QString> subtitle,
                                   QWidget *parent)
    : QWidget(parent), session_(std::move(session)), subtitle_(std::move(subtitle)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    mark_ = new ProviderMark(QString::fromStdString(session_.key.agent));
    row->addWidget(mark_, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    title_ = new LookLabel(QString::fromStdString(session_.title()),
                           Look::sans(14.5, QFont::Medium), Look::textPrimary());
    // With its width hint ignored, a long title cannot widen the row; it gets what the fixed
    // elapsed label leaves over.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    elapsed_ = new LookLabel(QString(), Look::sans(12, QFont::Medium), Look::textSecondary());
    elapsed_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addWidget(title_, 1, Qt::AlignBottom);
    top->addSpacing(8);
    top->addWidget(elapsed_, 0, Qt::AlignBottom);
    column->addLayout(top);

    subtitleLine_ = new LookLabel(QString(), Look::mono(11), Look::textTertiary());
    subtitleLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status_ = new AgentActivityLine(QString(), session_.state);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(subtitleLine_);
    column->addWidget(status_);
    row->addLayout(column, 1);

    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &SessionChromeRow::tick);
    // Has to follow addLayout, which gives the labels their parent: setVisible(true) on a widget
    // without one would open it as a window.
    refreshSecondLine();
    tick();
}

LookLabel *SessionChromeRow::subtitleLabel() const {
    // The label lives on while hidden; null tells the caller that the status line has its place.
    return subtitle_ ? subtitleLine_ : nullptr;
}

AgentActivityLine *SessionChromeRow::statusLine() const {
    return subtitle_ ? nullptr : status_;
}

void SessionChromeRow::setSession(const RegistrySession &session) {
    if (session == session_)
        return;
    // Compared before session_ is overwritten, since the old agent is needed to tell whether the
    // mark must be rebuilt.
    if (session.key.agent != session_.key.agent) {
        auto *mark = new ProviderMark(QString::fromStdString(session.key.agent));
        layout()->replaceWidget(mark_, mark);
        delete mark_;
        mark_ = mark;
    }
    session_ = session;
    title_->setText(QString::fromStdString(session_.title()));
    refreshSecondLine();
    tick();
}

void SessionChromeRow::setSubtitle(const std::optional<QString> &subtitle) {
    // An empty string is still a subtitle and differs from none: it keeps the status line hidden.
    if (subtitle == subtitle_)
        return;
    subtitle_ = subtitle;
    refreshSecondLine();
}

void SessionChromeRow::setClock(IntakeClock clock) {
    clock_ = std::move(clock);
    tick();
}

void SessionChromeRow::refreshSecondLine() {
    subtitleLine_->setVisible(subtitle_.has_value());
    status_->setVisible(!subtitle_);
    if (subtitle_)
        subtitleLine_->setText(*subtitle_);
    else
        status_->setLine(AgentsPageModel::statusText(session_.state), session_.state);
}

void SessionChromeRow::tick() {
    elapsed_->setText(AgentsPageModel::relativeDuration(session_.firstActivity, intakeNow(clock_)));
}

void SessionChromeRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Half a point high, flush with the bottom: a row of 300 by 40 gets a line from x 42 to 300 at
    // y 39.5.
    painter.fillRect(QRectF(hairlineInset, height() - 0.5, width() - hairlineInset, 0.5),
                     TarnwickSurfaces::cardHairline());
}

void SessionChromeRow::showEvent(QShowEvent *event) {
    // The first timeout comes a full second after start, so without this call the row would appear
    // with the time it had when last updated.
    tick();
    ticker_.start();
    QWidget::showEvent(event);
}

void SessionChromeRow::hideEvent(QHideEvent *event) {
    ticker_.stop();
    QWidget::hideEvent(event);
}

} // namespace overbrow
