#pragma once

// An inset well around a field or an editor: a rounded rectangle filled with the well colour
// and framed inside its edge by a hairline, with the field inset in it.

#include <QMargins>
#include <QWidget>

namespace overbrow {

class WellFrame : public QWidget {
    Q_OBJECT
public:
    // The frame takes over `field`. Without `hairline` the well has no border.
    WellFrame(QWidget *field, QMargins insets, qreal cornerRadius = 8, bool hairline = true,
              QWidget *parent = nullptr);

    QWidget *field() const { return field_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *field_;
    qreal radius_;
    bool hairline_;
};

} // namespace overbrow
