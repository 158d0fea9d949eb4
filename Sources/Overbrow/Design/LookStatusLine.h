#pragma once

#include <QWidget>

namespace overbrow {

// One status line: a 7-point dot and the text in upper case (sans 12 semibold, tracking 1),
// green when active, greys otherwise. It is one element for assistive technologies.
class LookStatusLine : public QWidget {
    Q_OBJECT
public:
    LookStatusLine(QString text, bool active, QWidget *parent = nullptr);

    QString text() const { return text_; }
    bool isActive() const { return active_; }
    QString shownText() const { return text_.toUpper(); }
    QColor dotColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString text_;
    bool active_;
};

} // namespace overbrow
