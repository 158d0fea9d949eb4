#include "Overbrow/Work/WorkSymbol.h"

#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Design/TarnwickMark.h"

#include <QPainter>
#include <QWidget>
#include <QtMath>

namespace overbrow {

QWidget *workSymbol(const QString &name, int pixelSize, WorkDynamicColor color) {
    auto *view = new SymbolView(name, pixelSize, color.current());
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

QString workPlainToolTip(const QString &text) {
    // Qt reads a tooltip as rich text when it looks like markup; escaping keeps it literal.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void workSetPlainToolTip(QWidget *widget, const QString &text) {
    widget->setToolTip(workPlainToolTip(text));
}

} // namespace overbrow

namespace overbrow {

QWidget *workBrandMarkImage(int size) {
    auto *mark = new TarnwickMark(size);
    mark->setFixedSize(size, size);
    return mark;
}

} // namespace overbrow

namespace overbrow {

WorkSymbolButton::WorkSymbolButton(QString symbol, int pixelSize, WorkDynamicColor color,
                                   QWidget *parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(pixelSize), color_(color) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkSymbolButton::sizeHint() const {
    const int side = qCeil(Symbol::side(size_));
    return QSize(side, side);
}

void WorkSymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.6);
    Symbol::paint(painter, QRectF(rect()), symbol_, color_.current(), size_);
}

} // namespace overbrow
