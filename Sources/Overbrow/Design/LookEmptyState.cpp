/*
 * Stacks a tinted tile, a title and a wrapping description in one padded column, all set up in the
 * constructor; the child widgets do their own painting.
 */
#include "Overbrow/Design/LookEmptyState.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookIconTile.h"
#include "Overbrow/Design/LookLabel.h"

#include <QVBoxLayout>

namespace overbrow {

LookEmptyState::LookEmptyState(QString icon, QColor tint, QString title, QString description,
                               QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);

    tile_ = new LookIconTile(std::move(icon), std::move(tint), 44, 12, 20, this);
    // The tile is decoration: the title says what the state is.
    AccessibleElement::markHidden(tile_);
    title_ =
        new LookLabel(std::move(title), Look::sans(20, QFont::Bold), Look::textPrimary(), this);
    description_ = new LookLabel(std::move(description), Look::sans(13, QFont::Normal),
                                 Look::textSecondary(), this);
    description_->setMaximumLines(0);
    description_->setAlignment(Qt::AlignHCenter);
    QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    // This replaces the label's whole policy, including the height-for-width flag that
    // setMaximumLines(0) has just set, so the new policy has to carry that flag itself.
    description_->setSizePolicy(wraps);

    column->addWidget(tile_, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    // Added without an alignment so that it fills the column; an aligned label would be held to
    // its size hint, at most 320 wide.
    column->addWidget(description_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace overbrow
