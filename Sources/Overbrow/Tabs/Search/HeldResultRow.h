#pragma once

// One result of the search as a card that is a plain button: the kind's symbol on a tile, the
// title (cut in the middle to 64 characters) over the subtitle, and how long ago the item was
// held. A caught file reveals itself in the file manager; any other item has no action and is
// drawn dimmed, with a help that says so. Every row takes the focus and reads as
// "clip: <title>, held 5m ago".

#include "Overbrow/Design/HeldItem.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QDateTime>

namespace overbrow {

class HeldResultRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int titleLimit = 64;

    HeldResultRow(HeldItem item, QDateTime now, QWidget *parent = nullptr);

    const HeldItem &item() const { return item_; }
    const QDateTime &now() const { return now_; }
    // Shows another item (the list reuses its rows).
    void setItem(const HeldItem &item, const QDateTime &now);
    // Only a caught file has an action.
    bool isRevealable() const { return item_.revealPath.has_value(); }

    QString shownTitle() const;
    // The shown title cut further in the middle until it fits the width.
    QString fittedTitle(qreal width) const;
    QString timeText() const;
    QString timestampHelp() const;
    QString rowHelp() const;
    QString accessibilityLabel() const;
    // The date (abbreviated) and the time of day, in the local time zone and locale.
    static QString dateTimeText(const QDateTime &time);
    // Selects the file in the file manager, or the folder it was in once it is gone.
    static void revealInFinder(const QString &path);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    struct Geometry;
    Geometry geometry() const;
    void apply();

    HeldItem item_;
    QDateTime now_;
    WorkFocusMark focus_;
};

} // namespace overbrow
