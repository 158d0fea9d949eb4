#pragma once

// The part of a ledger page that the page builds again whenever what it shows changes. The
// old content goes and the new one is shown at once. The focused control would go with it:
// each control that can be built again carries an object name that says what it is for
// ("toggle:decision:d1"), and the focus goes back to the new control of that name (or to the
// one the fallback names), the way the focus came to the old one, so that a control that was
// clicked shows no keyboard ring.

#include <QObject>
#include <QString>

#include <functional>

class QBoxLayout;
class QVBoxLayout;
class QWidget;

namespace overbrow {

class LedgerContentSlot : public QObject {
    Q_OBJECT
public:
    // The slot goes at the end of `into`; the focus is followed under `scope`.
    LedgerContentSlot(QWidget *scope, QBoxLayout *into);

    QWidget *content() const { return content_; }
    // Puts `next` in place of the content shown.
    void replace(QWidget *next);
    // Where the focus goes when the control it was on is gone: the name of another control,
    // given the old one's.
    void setFallback(std::function<QString(const QString &name)> fallback) {
        fallback_ = std::move(fallback);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *scope_;
    QVBoxLayout *slot_;
    QWidget *content_ = nullptr;
    std::function<QString(const QString &)> fallback_;
    Qt::FocusReason lastReason_ = Qt::OtherFocusReason;
};

} // namespace overbrow
