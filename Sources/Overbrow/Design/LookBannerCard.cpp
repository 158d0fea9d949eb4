#include "Overbrow/Design/LookBannerCard.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookIconTile.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

LookBannerCard::LookBannerCard(QString icon, QColor tint, QString title, QString subtitle,
                               QWidget *button, QWidget *parent)
    : QWidget(parent), button_(button) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    tile_ = new LookIconTile(std::move(icon), std::move(tint), 36, 10, 16, this);
    // The tile is decoration: the title says what the banner is about.
    AccessibleElement::markHidden(tile_);
    title_ =
        new LookLabel(std::move(title), Look::sans(17, QFont::DemiBold), Look::textPrimary(), this);
    subtitle_ = new LookLabel(std::move(subtitle), Look::sans(11, QFont::Normal),
                              Look::textSecondary(), this);
    subtitle_->setMaximumLines(2);
    QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    subtitle_->setSizePolicy(wraps);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);

    row->addWidget(tile_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    if (button_) {
        // At least 8 points of flexible space before the button, with the row's spacing on
        // both sides; the layout puts its spacing only once between the texts and the button,
        // never beside a spacer, so the spacer itself is 8 + 12.
        row->addSpacing(20);
        button_->setParent(this);
        row->addWidget(button_, 0, Qt::AlignVCenter);
    }
}

void LookBannerCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    LookShapes::fill(painter, card, 14, TarnwickSurfaces::banner());
    LookShapes::strokeInside(painter, card, 14, TarnwickSurfaces::cardHairline());
}

} // namespace overbrow
