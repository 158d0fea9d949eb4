/*
 * Keeps a label's text and colour in step with the time left until a fixed expiry. Showing the
 * view starts a one-second timer, and each tick reads the replaceable clock once, so text and
 * colour are worked out from the same moment.
 */
#include "Overbrow/Design/ApprovalCountdownView.h"

#include "Overbrow/Design/Look.h"

#include <cmath>

namespace overbrow {

namespace {

// Keeps the fraction of a second, which the rounding up needs; negative once the expiry has
// passed.
double secondsLeft(const QDateTime &expiresAt, const QDateTime &now) {
    return double(now.msecsTo(expiresAt)) / 1000.0;
}

QFont countdownFont() {
    return Look::mono(10, QFont::DemiBold);
}

} // namespace

ApprovalCountdownView::ApprovalCountdownView(QDateTime expiresAt, QWidget *parent)
    : LookLabel(QString(), countdownFont(), Look::glacier(), parent),
      expiresAt_(std::move(expiresAt)), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    setToolTip(QStringLiteral("No decision by then closes the connection with no reply — the "
                              "agent reads \"no decision\""));
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &ApprovalCountdownView::refresh);
    refresh();
}

QString ApprovalCountdownView::formatCountdown(const QDateTime &expiresAt, const QDateTime &now) {
    // With 89.2 seconds left this gives 90, shown as 1:30; 0.4 seconds still shows 0:01.
    long long s = (long long)std::ceil(secondsLeft(expiresAt, now));
    if (s < 1)
        s = 0;
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

QColor ApprovalCountdownView::countdownColor(const QDateTime &expiresAt, const QDateTime &now) {
    // Compares the unrounded time, so at 29.5 seconds the text reads 0:30 but is already amber.
    return secondsLeft(expiresAt, now) < 30 ? Look::waitFill() : Look::glacier();
}

void ApprovalCountdownView::setClock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    refresh();
}

void ApprovalCountdownView::refresh() {
    const QDateTime now = clock_();
    setColor(countdownColor(expiresAt_, now));
    setText(QStringLiteral("expires in ") + formatCountdown(expiresAt_, now));
}

void ApprovalCountdownView::showEvent(QShowEvent *event) {
    // The text may be stale after a hidden spell, and the first tick is a second away.
    refresh();
    ticker_.start();
    LookLabel::showEvent(event);
}

void ApprovalCountdownView::hideEvent(QHideEvent *event) {
    ticker_.stop();
    LookLabel::hideEvent(event);
}

} // namespace overbrow
