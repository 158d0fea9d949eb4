#pragma once

// The segments of the notch shell's segmented pickers: one button per choice on a filled
// track, the chosen one on the selected fill. The picker, not the press, checks a segment.

#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QRectF>

class QPainter;

namespace overbrow {

class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal radius = 7;
    static constexpr int inset = 2;

    explicit SegmentButton(const QString &title, QWidget *parent = nullptr);

    // The picker's track behind its segments.
    static void paintTrack(QPainter &painter, const QRectF &rect);

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    WorkFocusMark focus_;
};

} // namespace overbrow
