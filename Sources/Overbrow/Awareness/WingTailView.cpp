#include "Overbrow/Awareness/WingTailView.h"

#include "Overbrow/Awareness/BridgeStatusChip.h"
#include "Overbrow/Awareness/ClosedWings.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/NotchGeometry.h"

#include <QPainter>

#include <cmath>

namespace overbrow {

WingTailView::WingTailView(WingSurfaceView view, std::optional<BridgeStatusReading> bridgeReading,
                           QWidget *parent)
    : QWidget(parent), view_(std::move(view)), reading_(std::move(bridgeReading)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    apply();
}

bool WingTailView::showsChip() const {
    return view_.kind == WingSurfaceKind::bridge && reading_.has_value();
}

void WingTailView::set(const WingSurfaceView &view,
                       const std::optional<BridgeStatusReading> &reading) {
    if (view == view_ && reading == reading_)
        return;
    view_ = view;
    reading_ = reading;
    apply();
    updateGeometry();
    update();
}

void WingTailView::apply() {
    if (showsChip()) {
        if (chip_ == nullptr)
            chip_ = new BridgeStatusChip(*reading_, this);
        else
            chip_->setReading(*reading_);
        chip_->show();
        // The chip is the element; the column around it is not read.
        AccessibleElement::unmark(this);
        setAccessibleName(QString());
        placeChip();
        return;
    }
    if (chip_ != nullptr)
        chip_->hide();
    setAccessibleName(view_.accessibilityLabel);
    AccessibleElement::mark(this, QAccessible::StaticText);
}

void WingTailView::placeChip() {
    if (chip_ == nullptr)
        return;
    const QSize hint = chip_->sizeHint();
    chip_->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(),
                       hint.height());
}

QSize WingTailView::sizeHint() const {
    const int width = int(NotchDimensions::recovered().closedWing);
    // The chip is wider than the column: it overflows it on both sides, centred.
    if (showsChip())
        return {std::max(width, chip_->sizeHint().width()), chip_->sizeHint().height()};
    return {width, int(std::ceil(wingStackSize(view_.caption).height()))};
}

void WingTailView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeChip();
}

void WingTailView::paintEvent(QPaintEvent *) {
    if (showsChip())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintWingStack(painter, QRectF(rect()), view_.symbol, view_.caption);
}

} // namespace overbrow
