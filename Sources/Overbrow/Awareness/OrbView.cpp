/*
 * Shows one orb as a widget whose timer does no more than ask for repaints. Each paint works out
 * its frame from the current time and the model's mood, so a late or dropped tick does not shift
 * the breathing. The timer should run just while the widget is visible and motion is allowed;
 * showing, hiding, the model's flag and the paint itself all bring it back to that state.
 */
#include "Overbrow/Awareness/OrbView.h"

#include "Overbrow/Awareness/OrbRenderer.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Platform/ReduceMotion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace overbrow {

OrbView::OrbView(qreal size, OrbPalette palette, OrbMood mood, std::optional<double> level,
                 std::optional<CreaturePose> pose, QWidget *parent)
    : QWidget(parent), size_(size), palette_(std::move(palette)), level_(level), pose_(pose),
      model_(new OrbModel(mood, false, this)), haloRoom_(OrbRenderer::marginFraction) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ticker_.setTimerType(Qt::PreciseTimer);
    // Rounded up to 34 ms, about 29.4 frames a second; 33 ms would exceed the limit of 30.
    ticker_.setInterval(int(std::ceil(1000.0 / OrbAnimation::timelineFPS)));
    connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(model_, &OrbModel::moodChanged, this, qOverload<>(&QWidget::update));
    connect(model_, &OrbModel::reduceMotionChanged, this, [this] {
        updateTicker();
        update();
    });
    applyPose();
}

// Defined here because the header only forward-declares OrbRenderer, and unique_ptr needs the full
// type to delete it.
OrbView::~OrbView() = default;

void OrbView::setMood(OrbMood mood, std::optional<CreaturePose> pose) {
    model_->setMood(mood);
    if (pose != pose_) {
        pose_ = pose;
        applyPose();
    }
}

void OrbView::applyPose() {
    if (pose_) {
        AccessibleElement::mark(this, QAccessible::Graphic);
        AccessibleElement::setValue(this, CreaturePoses::rawValue(*pose_));
        // Read by what it stands for; its value says how the agents are.
        setAccessibleName(QStringLiteral("Agent activity"));
    } else {
        AccessibleElement::markHidden(this);
        AccessibleElement::setValue(this, QString());
    }
}

bool OrbView::rendersStatically() const {
    return model_->rendersStatically(ReduceMotion::enabled());
}

OrbFrame OrbView::frameAt(const QDateTime &date) const {
    return rendersStatically() ? OrbPose::staticFrame(model_->mood())
                               : OrbPose::frame(date, model_->mood());
}

void OrbView::setHaloRoom(qreal fraction) {
    // The renderer still draws its full margin, so a smaller room crops the halo at the widget's
    // edge. A size of 20 with room 0.1 gives a side of 24 instead of 40.
    haloRoom_ = std::clamp(fraction, 0.0, OrbRenderer::marginFraction);
    updateGeometry();
    update();
}

QSize OrbView::sizeHint() const {
    const int side = int(std::ceil(size_ * (1 + 2 * haloRoom_)));
    return {side, side};
}

const OrbRenderer &OrbView::renderer() {
    const qreal ratio = devicePixelRatioF();
    // Size and palette are fixed at construction, so only a new pixel ratio, as on moving to
    // another screen, makes the layers stale.
    if (!renderer_ || rendererRatio_ != ratio) {
        renderer_ = std::make_unique<OrbRenderer>(size_, palette_, ratio);
        rendererRatio_ = ratio;
    }
    return *renderer_;
}

void OrbView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer().paint(painter, QRectF(rect()).center(), frameAt(QDateTime::currentDateTimeUtc()),
                     level_);
    // The desktop's setting may have changed since the last frame.
    if (isVisible() && rendersStatically() == ticker_.isActive())
        QMetaObject::invokeMethod(this, &OrbView::updateTicker, Qt::QueuedConnection);
}

void OrbView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateTicker();
}

void OrbView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    ticker_.stop();
}

void OrbView::updateTicker() {
    // Visibility is checked again because a queued call can arrive after the widget was hidden.
    if (isVisible() && !rendersStatically())
        ticker_.start();
    else
        ticker_.stop();
}

} // namespace overbrow
