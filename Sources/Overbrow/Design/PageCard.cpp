/*
 * Paints a rounded surface with a hairline and lets a content widget fill it; the card paints only
 * its own background, and Qt draws the content as a child on top.
 */
#include "Overbrow/Design/PageCard.h"

#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

const QColor &PageRestyle::cardFill() {
    static const QColor fill = TarnwickSurfaces::card();
    return fill;
}

PageCard::PageCard(QWidget *content, qreal cornerRadius, QWidget *parent)
    : QWidget(parent), content_(content), radius_(cornerRadius) {
    // Adding the content to the layout makes the card its parent and so its owner. Without content
    // no layout is set, since a widget can hold only one.
    if (content_) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content_);
    }
}

void PageCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    LookShapes::fillWithHairline(painter, card, radius_, PageRestyle::cardFill(),
                                 TarnwickSurfaces::cardHairline());
}

PageCard *pageCard(QWidget *content, qreal cornerRadius) {
    return new PageCard(content, cornerRadius);
}

} // namespace overbrow
