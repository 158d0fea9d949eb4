#pragma once

// A small coloured capsule label for a state word (a verdict, a mode, a status): the text in
// sans 9 semibold in its colour, padded 8 by 2, on a rounded rectangle of radius 8 filled with
// the same colour at opacity 0.16. Read by assistive technology as its text.

#include <QColor>
#include <QString>
#include <QWidget>

namespace overbrow {

class StateChip : public QWidget {
    Q_OBJECT
public:
    StateChip(QString text, QColor color, QWidget *parent = nullptr);

    QString text() const { return text_; }
    QColor color() const { return color_; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    // Both at once, with one repaint.
    void setState(const QString &text, const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal paddingH = 8;
    static constexpr qreal paddingV = 2;
    static constexpr qreal cornerRadius = 8;
    static constexpr double fillOpacity = 0.16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor color_;
};

} // namespace overbrow
