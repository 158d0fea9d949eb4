/*
 * Plays a one-time entrance on a row through a graphics effect. The constructor puts the effect on
 * the row and watches its events; the first show, or a row already visible, starts a delayed
 * animation. Its values flow through setProgress into the effect, which is taken off once progress
 * reaches 1. A flag set at the first appearance keeps later shows from starting it again.
 */
#include "Overbrow/Tabs/Agents/InitialStagger.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Platform/ReduceMotion.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace overbrow {

namespace {
constexpr qreal kRise = 10;
constexpr int kStepMs = 70;
constexpr int kDurationMs = 320;
} // namespace

// Draws the row at the entrance's opacity, lowered by what is left of the rise.
class StaggerEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setProgress(double progress) {
        progress_ = progress;
        update();
    }

protected:
    // At progress 0.25 the row is painted at a quarter of its opacity and 10 × 0.75 = 7.5 lower
    // than its place.
    void draw(QPainter *painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(progress_);
        painter->drawPixmap(offset + QPointF(0, kRise * (1 - progress_)), pixmap);
        painter->restore();
    }

private:
    double progress_ = 0;
};

InitialStagger *InitialStagger::apply(QWidget *row, int index, bool animate) {
    return new InitialStagger(row, index, animate);
}

// A negative index counts as 0. The effect goes on before the visibility check, so a row that is
// already visible has it in place when appear runs.
InitialStagger::InitialStagger(QWidget *row, int index, bool animate)
    : QObject(row), row_(row), index_(std::max(0, index)), animate_(animate) {
    if (animate_ && !ReduceMotion::enabled()) {
        effect_ = new StaggerEffect(row_);
        row_->setGraphicsEffect(effect_);
    }
    row_->installEventFilter(this);
    if (row_->isVisible())
        appear();
}

// The row at index 3 waits 210 ms.
int InitialStagger::delayMs() const {
    return index_ * kStepMs;
}

bool InitialStagger::isRunning() const {
    return run_ && run_->state() == QAbstractAnimation::Running;
}

// Returning false lets the row handle the event as usual.
bool InitialStagger::eventFilter(QObject *object, QEvent *event) {
    if (object == row_ && event->type() == QEvent::Show && !shown_)
        appear();
    return false;
}

void InitialStagger::appear() {
    if (shown_)
        return;
    shown_ = true;
    if (!effect_)
        return;
    // The setting is asked again because it may have been turned on between construction and the
    // first show; the row then goes straight to its place.
    if (ReduceMotion::enabled()) {
        setProgress(1);
        return;
    }
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // The ease-out curve of the motion tokens, for the entrance's own duration and delay.
    Look::Animation entrance = Look::Motion::hover();
    entrance.duration = kDurationMs / 1000.0;
    entrance.delay = delayMs() / 1000.0;
    entrance.apply(*animation_);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toDouble()); });
    run_ = entrance.withDelay(animation_, this);
    run_->start();
}

void InitialStagger::setProgress(double progress) {
    if (!effect_)
        return;
    if (progress >= 1) {
        // In place: the row draws itself again, without the effect in between.
        row_->setGraphicsEffect(nullptr);
        // Taking the effect off the widget deletes it, so the pointer is cleared and later calls
        // return early.
        effect_ = nullptr;
        return;
    }
    effect_->setProgress(progress);
}

} // namespace overbrow
