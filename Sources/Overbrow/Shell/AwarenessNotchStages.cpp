/*
 * Stacks an open stage's content below a band whose height follows the model's notch. The
 * constructor builds the column and sizes the band once; after that each layoutChanged signal
 * sizes it again.
 */
#include "Overbrow/Shell/AwarenessNotchStages.h"

#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Shell/OverbrowModel.h"

#include <QVBoxLayout>

namespace overbrow {

AwarenessNotchStages AwarenessNotchStages::empty() {
    // The three widgets have no parent, so whoever takes the struct must adopt or delete them.
    return {new QWidget, new QWidget, new QWidget};
}

AwarenessNotchOpenStack::AwarenessNotchOpenStack(OverbrowModel &model, QWidget *content,
                                                 QWidget *parent)
    : QWidget(parent), model_(model), content_(content), band_(new QWidget) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(band_);
    auto *inset = new QVBoxLayout;
    const int side = int(NotchAwarenessGeometry::sideInset);
    inset->setContentsMargins(side, 0, side, 0);
    inset->addWidget(content_);
    column->addLayout(inset);
    // The stretch takes the height left over, which keeps the content up against the band.
    column->addStretch(1);
    updateBand();
    connect(&model_, &OverbrowModel::layoutChanged, this, &AwarenessNotchOpenStack::updateBand);
}

double AwarenessNotchOpenStack::bandHeight() const {
    return NotchAwarenessGeometry::notchBand(model_.layout().notchRect.height);
}

void AwarenessNotchOpenStack::updateBand() {
    band_->setFixedHeight(qRound(bandHeight()));
}

} // namespace overbrow
