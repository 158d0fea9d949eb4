#pragma once

// A page that builds its content again loses the focused control with it. Each control that
// can be built again carries an object name that says what it is for ("review:decision:d1");
// the keeper notes the focused one before a rebuild and gives the focus back to the new
// control of that name afterwards, the way the focus came to the old one (so a control that
// was clicked shows no keyboard ring).

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace overbrow {

class LedgerFocusKeeper : public QObject {
    Q_OBJECT
public:
    // `root` holds the rebuilt content.
    explicit LedgerFocusKeeper(QWidget *root);

    // Before the old content goes: which control under the root had the focus.
    void note();
    // Once the new content is in place: follows its controls and gives the focus back.
    void restore();
    // Where the focus goes when the control it was on is gone: the name of another control,
    // given the old one's.
    void setFallback(std::function<QString(const QString &name)> fallback) {
        fallback_ = std::move(fallback);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *root_;
    std::function<QString(const QString &)> fallback_;
    QString name_;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
    Qt::FocusReason lastReason_ = Qt::OtherFocusReason;
};

} // namespace overbrow
