/*
 * Stacks a label over a content widget and paints the rounded well behind both. The content may be
 * null, in which case the block shows its label alone.
 */
#include "Overbrow/Design/DataBlock.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

DataBlock::DataBlock(QString label, QWidget *data, QWidget *parent) : QWidget(parent), data_(data) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(4);
    label_ = new LookLabel(label, Look::sans(9, QFont::DemiBold), Look::textTertiary(), this);
    stack->addWidget(label_);
    if (data_) {
        // Only an unnamed content takes the label as its name; one that arrives with its own name
        // keeps it.
        if (data_->accessibleName().isEmpty())
            data_->setAccessibleName(label);
        stack->addWidget(data_);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString DataBlock::label() const {
    return label_->text();
}

void DataBlock::setLabel(const QString &label) {
    // This must run before the label changes: a name equal to the old label text is taken to
    // follow the label, and any other name stays.
    if (data_ && data_->accessibleName() == label_->text())
        data_->setAccessibleName(label);
    label_->setText(label);
}

void DataBlock::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF block = rect();
    LookShapes::fillWithHairline(painter, block, 12, TarnwickSurfaces::well(),
                                 TarnwickSurfaces::cardHairline());
}

} // namespace overbrow
