#pragma once

#include <QWidget>

namespace overbrow {

// The capsule that marks model output as unverified: "UNVERIFIED — model output is not a
// fact" in semibold 9-point wait colour on the wait fill at 16 %.
class AssistantUnverifiedChip : public QWidget {
    Q_OBJECT
public:
    explicit AssistantUnverifiedChip(QWidget *parent = nullptr);

    static QString text();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace overbrow
