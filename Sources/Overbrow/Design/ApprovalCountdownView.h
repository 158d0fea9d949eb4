#pragma once

// The live "expires in m:ss" text of a held request: it counts down to the expiry once a
// second while it is on screen, amber in its last 30 seconds (and after), glacier before.

#include "Overbrow/Design/LookLabel.h"

#include <QDateTime>
#include <QTimer>

#include <functional>

namespace overbrow {

class ApprovalCountdownView : public LookLabel {
    Q_OBJECT
public:
    explicit ApprovalCountdownView(QDateTime expiresAt, QWidget *parent = nullptr);

    // Whole minutes (not capped) and seconds of the time left, rounded up to the next second;
    // 0:00 once the expiry has passed.
    static QString formatCountdown(const QDateTime &expiresAt, const QDateTime &now);
    // Amber below 30 seconds left (expired included), glacier from 30 seconds on.
    static QColor countdownColor(const QDateTime &expiresAt, const QDateTime &now);

    QDateTime expiresAt() const { return expiresAt_; }
    // Replaces the clock (tests); the view reads it at every tick.
    void setClock(std::function<QDateTime()> clock);
    // Shows the text and colour for the clock's current time.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QDateTime expiresAt_;
    std::function<QDateTime()> clock_;
    QTimer ticker_;
};

} // namespace overbrow
