/*
 * Draws the notch's shell and moves it between stages, while three stacked layers holding the
 * stages' content fade in and out inside it. A size or layout change in the model leads to
 * moveTo(), which animates one progress value from the shell on screen to the new target; each
 * tick places the layers again, repaints and announces the outline. Each layer runs its own
 * presence animation beside that, so the view counts as animating until the shell and the layers
 * have all come to rest. Shadows are blurred in software and cached per outline.
 */
#include "Overbrow/Shell/NotchRootView.h"

#include "Overbrow/Shell/OverbrowModel.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

// The least height of the closed stage, used when the notch itself is lower.
constexpr double kLeastBand = 32;

// Linear from a at 0 to b at 1, and not clamped: a factor beyond 1 carries on past b. An opacity
// going from 0.2 to 0.6 is 0.3 at a factor of 0.25.
NotchChrome::Shadow mix(const NotchChrome::Shadow &a, const NotchChrome::Shadow &b, double f) {
    return {a.opacity + (b.opacity - a.opacity) * f, a.radius + (b.radius - a.radius) * f,
            a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

QRectF mix(const QRectF &a, const QRectF &b, double f) {
    return {a.x() + (b.x() - a.x()) * f, a.y() + (b.y() - a.y()) * f,
            a.width() + (b.width() - a.width()) * f, a.height() + (b.height() - a.height()) * f};
}

// One pass of a running box blur over a row or column of alpha bytes.
void boxPass(uchar *data, int count, int stride, int radius, std::vector<int> &scratch) {
    // The values are copied first because the pass writes in place, and the running sum must still
    // read unblurred neighbours.
    scratch.assign(count, 0);
    for (int i = 0; i < count; ++i)
        scratch[i] = data[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? scratch[i] : 0;
    // The sum slides by one entry a step, so the cost does not depend on the radius. Entries past
    // either end count as 0. With radius 1 the window is 3, and 0 0 90 0 0 becomes 0 30 30 30 0.
    for (int i = 0; i < count; ++i) {
        data[i * stride] = uchar(sum / window);
        const int out = i - radius;
        const int in = i + radius + 1;
        sum += (in < count ? scratch[in] : 0) - (out >= 0 ? scratch[out] : 0);
    }
}

// The outline as a soft black shadow: three box passes each way approximate a Gaussian of
// half the radius.
QImage shadowImage(const QPainterPath &outline, double radius, QPointF &origin) {
    // Room for the blur to spread, since three passes reach three box radii. A radius of 10 gives
    // a box radius of 5 and a reach of 15, within a pad of 17.
    const double pad = std::ceil(radius * 1.5) + 2;
    const QRectF bounds = outline.boundingRect().adjusted(-pad, -pad, pad, pad);
    QImage mask(bounds.size().toSize() + QSize(1, 1), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-bounds.topLeft());
        p.fillPath(outline, Qt::black);
    }
    const int box = std::max(1, int(std::lround(radius / 2)));
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < mask.height(); ++y)
            boxPass(mask.scanLine(y), mask.width(), 1, box, scratch);
        // Columns step by bytesPerLine() rather than the width, because image rows may be padded.
        for (int x = 0; x < mask.width(); ++x)
            boxPass(mask.bits() + x, mask.height(), int(mask.bytesPerLine()), box, scratch);
    }
    // Hands back where the image's top left lies in the outline's coordinates, which the caller
    // needs to draw it in place.
    origin = bounds.topLeft();
    return mask;
}

} // namespace

// ---- StageLayerEffect

// Draws a layer at its presence: faded, shrunk about its centre and blurred (the blur is a
// smooth scale down and up again, which is cheap and soft enough for a 0.15 s exit).
class StageLayerEffect : public QGraphicsEffect {
public:
    void set(double opacity, double scale, double blur) {
        opacity_ = opacity;
        scale_ = scale;
        blur_ = blur;
        update();
    }

protected:
    void draw(QPainter *painter) override {
        if (opacity_ <= 0)
            return;
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset);
        if (source.isNull())
            return;
        QPixmap shown = source;
        if (blur_ > 0.5) {
            // A blur of 4 gives a factor of 3, so a 120 by 30 pixmap passes through 40 by 10. The
            // floor of one pixel keeps a tiny layer from shrinking to an empty pixmap.
            const double factor = 1 + blur_ / 2;
            const QSize small = (QSizeF(source.size()) / factor).toSize().expandedTo(QSize(1, 1));
            shown = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            shown.setDevicePixelRatio(source.devicePixelRatio());
        }
        painter->save();
        painter->setOpacity(opacity_);
        // The pixmap's size is in device pixels and the painter works in logical ones, so it is
        // divided by the ratio: 200 pixels at a ratio of 2 span 100. Moving to the centre and back
        // around the scale keeps the centre fixed.
        const QPointF centre =
            QRectF(offset, QSizeF(source.size()) / source.devicePixelRatio()).center();
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, shown);
        painter->restore();
    }

private:
    double opacity_ = 1;
    double scale_ = 1;
    double blur_ = 0;
};

// ---- StageLayer

StageLayer::StageLayer(QWidget *content, QWidget *parent)
    : QWidget(parent), content_(content), animation_(new QVariantAnimation(this)),
      effect_(new StageLayerEffect) {
    // The layer becomes the content's parent and so deletes it in the end; the effect likewise
    // passes to the layer through setGraphicsEffect().
    content_->setParent(this);
    setGraphicsEffect(effect_);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        presence_ = v.toDouble();
        apply();
    });
    // The last tick arrives while the animation still counts as running, so apply() cannot hide a
    // departed layer then; this second call, made once it has stopped, can.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        apply();
        emit animatingChanged();
    });
    apply();
}

// Runs from exitScale at presence 0 to full size at 1. Under reduced motion the scale stays at 1
// and the blur at 0, leaving a plain fade.
double StageLayer::scale() const {
    if (reduceMotion_)
        return 1;
    return NotchRootView::exitScale + (1 - NotchRootView::exitScale) * presence_;
}

double StageLayer::blur() const {
    if (reduceMotion_)
        return 0;
    return NotchRootView::exitBlur * (1 - presence_);
}

bool StageLayer::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void StageLayer::setActive(bool active, bool reduceMotion, NotchSize size) {
    reduceMotion_ = reduceMotion;
    // No new animation is needed, but the motion setting may have changed, and with it the scale
    // and blur at the present presence.
    if (active == active_) {
        apply();
        return;
    }
    active_ = active;
    const Look::Animation &curve = reduceMotion ? Look::Motion::reduced()
                                   : active     ? Look::Motion::spring(size)
                                                : Look::Motion::contentOut();
    animation_->stop();
    // Starting from the present presence lets a layer reversed halfway turn back from where it is
    // instead of jumping.
    animation_->setStartValue(presence_);
    animation_->setEndValue(active ? 1.0 : 0.0);
    curve.apply(*animation_);
    animation_->start();
    emit animatingChanged();
}

void StageLayer::apply() {
    const bool settled = !isAnimating();
    // Only the active layer takes the pointer and is seen by assistive technology.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active_);
    // A layer on its way out stays visible until its animation ends, and is hidden only then.
    if (settled && presence_ <= 0 && !active_) {
        hide();
        return;
    }
    show();
    const bool plain = presence_ >= 1;
    // At full presence the effect is switched off, so the content paints directly rather than
    // through a pixmap.
    effect_->setEnabled(!plain);
    effect_->set(presence_, scale(), blur());
}

// ---- NotchRootView

NotchRootView::Shell NotchRootView::Shell::interpolated(const Shell &to, double f) const {
    Shell s;
    s.rect = mix(rect, to.rect, f);
    s.shape = shape.interpolated(to.shape, f);
    s.contact = mix(contact, to.contact, f);
    s.drop = mix(drop, to.drop, f);
    s.borderAlpha = borderAlpha + (to.borderAlpha - borderAlpha) * f;
    return s;
}

NotchRootView::NotchRootView(OverbrowModel &model, std::optional<AwarenessNotchStages> stages,
                             QWidget *parent)
    : NotchRootView(model, std::move(stages), LegacyNotchViews{}, parent) {}

NotchRootView::NotchRootView(OverbrowModel &model, std::optional<AwarenessNotchStages> stages,
                             LegacyNotchViews legacy, QWidget *parent)
    : QWidget(parent), model_(model), clip_(new QWidget(this)),
      animation_(new QVariantAnimation(this)),
      legacy_(model.contentMode == NotchContentMode::legacy) {
    setAttribute(Qt::WA_TranslucentBackground);
    clip_->setAttribute(Qt::WA_TranslucentBackground);
    const AwarenessNotchStages set = stages.value_or(AwarenessNotchStages::empty());
    // The mode is read once, at construction, so a later change in the model does not swap the
    // content.
    QWidget *const contents[] = {legacy_ ? legacy.closed : set.closed,
                                 legacy_ ? legacy.peek : set.peek,
                                 legacy_ ? legacy.open : set.open};
    // Both branches stack the layers from the top inside the current frame, clipped to the
    // outline; they differ only in what the layers hold.
    for (QWidget *unused : {legacy_ ? set.closed : legacy.closed, legacy_ ? set.peek : legacy.peek,
                            legacy_ ? set.open : legacy.open})
        delete unused;
    // A missing stage gets an empty widget, so each layer has content and the later loops need no
    // null checks.
    for (NotchSize size : allNotchSizes) {
        QWidget *content = contents[notchSizeIndex(size)];
        auto *layer = new StageLayer(content ? content : new QWidget, clip_);
        layers_[notchSizeIndex(size)] = layer;
        connect(layer, &StageLayer::animatingChanged, this,
                [this] { emit animatingChanged(isAnimating()); });
    }
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        progress_ = v.toDouble();
        placeLayers();
        update();
        emit outlineChanged();
    });
    connect(animation_, &QVariantAnimation::finished, this,
            [this] { emit animatingChanged(isAnimating()); });
    connect(&model_, &OverbrowModel::sizeChanged, this, &NotchRootView::sizeChanged);
    connect(&model_, &OverbrowModel::layoutChanged, this, &NotchRootView::layoutChanged);
    // Both ends are set to the model's present stage before the layers are placed, since
    // placeLayers() reads the shell interpolated between them.
    from_ = to_ = target();
    for (NotchSize size : allNotchSizes)
        layers_[notchSizeIndex(size)]->setActive(size == model_.size(), true, size);
    placeLayers();
}

NotchRootView::~NotchRootView() = default;

StageLayer *NotchRootView::layer(NotchSize size) const {
    return layers_[notchSizeIndex(size)];
}

QRectF NotchRootView::stageRect(NotchSize size) const {
    const NotchLayout &layout = model_.layout();
    const ScreenRect &frame = layout.frame(size);
    // A notch 24 high gives a closed stage of 32, and one 38 high keeps its 38.
    const double height =
        size == NotchSize::closed ? std::max(layout.notchRect.height, kLeastBand) : frame.height;
    return {(width() - frame.width) / 2, 0, frame.width, height};
}

NotchRootView::Shell NotchRootView::target() const {
    const NotchSize size = model_.size();
    return {stageRect(size), NotchShape::forSize(size), NotchChrome::contactShadow(size),
            NotchChrome::dropShadow(size), NotchChrome::borderBottomAlpha(size)};
}

NotchRootView::Shell NotchRootView::current() const {
    return from_.interpolated(to_, progress_);
}

QPainterPath NotchRootView::currentOutline() const {
    const Shell s = current();
    return s.shape.path(s.rect);
}

bool NotchRootView::isAnimating() const {
    if (animation_->state() == QAbstractAnimation::Running)
        return true;
    return std::any_of(layers_.begin(), layers_.end(),
                       [](const StageLayer *l) { return l->isAnimating(); });
}

void NotchRootView::setReduceMotion(bool on) {
    reduceMotion_ = on;
    for (NotchSize size : allNotchSizes)
        layer(size)->setActive(size == model_.size(), on, model_.size());
}

void NotchRootView::sizeChanged() {
    const NotchSize size = model_.size();
    moveTo(target(), reduceMotion_ ? Look::Motion::reduced() : Look::Motion::spring(size));
    for (NotchSize s : allNotchSizes)
        layer(s)->setActive(s == size, reduceMotion_, size);
}

// A layout change that carries no animation stays immediate even under reduced motion; only an
// animated one has its curve replaced.
void NotchRootView::layoutChanged() {
    std::optional<Look::Animation> animation = model_.layoutAnimation();
    if (animation && reduceMotion_)
        animation = Look::Motion::reduced();
    moveTo(target(), animation);
}

void NotchRootView::moveTo(const Shell &shell, std::optional<Look::Animation> animation) {
    // Taken before from_, to_ or progress_ change, because current() is computed from all three.
    // An interrupted move thus continues from the shape on screen.
    const Shell now = current();
    animation_->stop();
    from_ = now;
    to_ = shell;
    if (!animation || from_ == to_) {
        progress_ = 1;
        placeLayers();
        update();
        emit outlineChanged();
        emit animatingChanged(isAnimating());
        return;
    }
    progress_ = 0;
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation->apply(*animation_);
    animation_->start();
    emit animatingChanged(true);
}

void NotchRootView::placeLayers() {
    const Shell s = current();
    // The clip widget needs whole pixels, so the rectangle is rounded outwards and the outline is
    // then shifted into the clip's own coordinates, keeping its fractional offset.
    const QRect clipRect = s.rect.toAlignedRect();
    clip_->setGeometry(clipRect);
    const QPainterPath outline = s.shape.path(s.rect.translated(-clipRect.topLeft()));
    clip_->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    // Each layer keeps its own stage's size, centred on the shell and hanging from its top, so
    // that a stage not shown is already sized for its next appearance.
    for (NotchSize size : allNotchSizes) {
        const QRectF stage = stageRect(size);
        // In a clip 300 wide, a stage 200 wide starts at 50 and one 500 wide at -100, cut equally
        // on both sides.
        const QRect at(qRound(clipRect.width() / 2.0 - stage.width() / 2), 0, qRound(stage.width()),
                       qRound(stage.height()));
        StageLayer *l = layer(size);
        l->setGeometry(at);
        l->content()->setGeometry(0, 0, at.width(), at.height());
    }
}

void NotchRootView::resizeEvent(QResizeEvent *) {
    // A new panel size moves the shell's centre at once.
    from_ = to_ = target();
    progress_ = 1;
    animation_->stop();
    placeLayers();
    emit outlineChanged();
}

void NotchRootView::paintShadow(QPainter &painter, const Shell &shell,
                                const NotchChrome::Shadow &shadow, ShadowImage &cache) const {
    if (shadow.opacity <= 0)
        return;
    // Opacity and offset are left out of the key because they are applied when drawing. A move
    // that changes the rectangle rebuilds the image at each step; repaints at rest reuse it.
    if (cache.rect != shell.rect || cache.shape != shell.shape || cache.radius != shadow.radius) {
        cache.rect = shell.rect;
        cache.shape = shell.shape;
        cache.radius = shadow.radius;
        cache.image = shadowImage(shell.shape.path(shell.rect), shadow.radius, cache.origin);
    }
    painter.save();
    painter.setOpacity(shadow.opacity);
    // An alpha image draws as black at its alpha.
    painter.drawImage(cache.origin + QPointF(shadow.x, shadow.y), cache.image);
    painter.restore();
}

void NotchRootView::paintEvent(QPaintEvent *) {
    const Shell s = current();
    if (s.rect.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = s.shape.path(s.rect);
    // The order matters: both shadows go down first, so the fill covers the part of them that lies
    // under the shell.
    paintShadow(p, s, s.drop, dropShadow_);
    paintShadow(p, s, s.contact, contactShadow_);
    p.fillPath(outline, NotchChrome::fill());
    if (s.borderAlpha > 0) {
        // Drawn inside the outline: the path is inset by half the line width.
        const QPainterPath border = s.shape.inset(NotchChrome::borderLineWidth / 2).path(s.rect);
        // The line fades from clear at the top edge to its full alpha at the bottom.
        QLinearGradient gradient(s.rect.topLeft(), s.rect.bottomLeft());
        gradient.setColorAt(0, QColor(255, 255, 255, 0));
        gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, float(s.borderAlpha)));
        QPen pen(QBrush(gradient), NotchChrome::borderLineWidth, Qt::SolidLine, Qt::FlatCap,
                 Qt::MiterJoin);
        pen.setMiterLimit(NotchChrome::borderMiterLimit);
        p.strokePath(border, pen);
    }
}

} // namespace overbrow
