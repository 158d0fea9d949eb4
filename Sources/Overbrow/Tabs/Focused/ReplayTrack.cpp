/*
 * Turns clicks, arrow keys and assistive actions into seek requests, and paints the playhead where
 * the owner last put it. Input handlers end in seek(), which calls the owner's callback and
 * changes nothing here; the playhead moves once the owner answers with setState(). That call notes
 * where the bar is drawn now, then either jumps or runs one animation that updates the progress,
 * opacity and scale read by drawnPlayheadX() and paintEvent(). Marker places and hit tests both
 * come from ReplayTrackModel, so a click lands on what is drawn.
 */
#include "Overbrow/Tabs/Focused/ReplayTrack.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Tabs/Focused/ReplayTrackModel.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <mutex>

namespace overbrow {

namespace {

constexpr int kEaseMs = 200;

// Presents the track to assistive technology as a slider without children. The value text is asked
// of the track on each request, so there is no copy to keep in step.
class TrackInterface : public QAccessibleWidget {
public:
    explicit TrackInterface(ReplayTrack *track) : QAccessibleWidget(track, QAccessible::Slider) {}
    ReplayTrack *track() const { return static_cast<ReplayTrack *>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("Replay timeline");
        case QAccessible::Value:
            return track()->valueText();
        case QAccessible::Description:
        case QAccessible::Help:
            return QStringLiteral("Swipe up or down to step the playhead; the highlighted row "
                                  "follows");
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    // Increase and decrease take the same route as the arrow keys; other actions, such as setting
    // focus, go to the base class.
    void doAction(const QString &action) override {
        if (action == increaseAction())
            track()->increment();
        else if (action == decreaseAction())
            track()->decrement();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt offers an object's class names to the installed factories, so null for a foreign class leaves
// the choice to others.
QAccessibleInterface *trackFactory(const QString &className, QObject *object) {
    if (className == QLatin1String(ReplayTrack::staticMetaObject.className()))
        if (auto *track = qobject_cast<ReplayTrack *>(object))
            return new TrackInterface(track);
    return nullptr;
}

} // namespace

ReplayTrack::ReplayTrack(int count, std::optional<int> playheadIndex,
                         std::function<void(int)> onSeek, QWidget *parent)
    : QWidget(parent), count_(count), playhead_(playheadIndex), onSeek_(std::move(onSeek)) {
    // Factories are registered for the whole process, so the first track built does it for later
    // ones.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(trackFactory); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Replay timeline"));
    // The first playhead appears at full strength, without a fade; fromX_ is empty, so it is drawn
    // straight at its place.
    playheadOpacity_ = playhead_ ? 1 : 0;
}

QSize ReplayTrack::sizeHint() const {
    return {200, int(ReplayTrackModel::height)};
}

QSize ReplayTrack::minimumSizeHint() const {
    return {0, int(ReplayTrackModel::height)};
}

// Rows are stored from 0 and read out from 1: index 2 of 12 rows gives "3 of 12".
QString ReplayTrack::valueText() const {
    if (count_ < 1)
        return QStringLiteral("no events");
    return QString::number(playhead_ ? *playhead_ + 1 : 0) + QStringLiteral(" of ") +
           QString::number(count_);
}

// Without a playhead this asks for row 0. On the last of 12 rows, index 11, it asks for 12 and
// leaves the bounding to the owner.
void ReplayTrack::increment() {
    seek(playhead_.value_or(-1) + 1);
}

void ReplayTrack::decrement() {
    seek(playhead_.value_or(-1) - 1);
}

void ReplayTrack::seek(int index) {
    if (onSeek_) {
        // The local copy keeps the callback and its captures alive while it runs, even if the call
        // destroys this track. No member may be touched after it.
        const auto action = onSeek_;
        action(index);
    }
}

bool ReplayTrack::isAnimating() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

// With both ends known the bar lies between them: from 8 to 108 at progress 0.25 it is drawn at
// 33. The target is worked out from the present width on each call, so it follows a resize.
std::optional<double> ReplayTrack::drawnPlayheadX() const {
    const std::optional<double> to =
        playhead_ ? ReplayTrackModel::playheadX(*playhead_, count_, width()) : std::nullopt;
    // The playhead is gone but may still be fading, so it stays at its old place until the
    // finished handler clears fromX_.
    if (!to)
        return fromX_;
    if (!fromX_)
        return to;
    return *fromX_ + (*to - *fromX_) * progress_;
}

void ReplayTrack::setState(int count, std::optional<int> playheadIndex, bool animated) {
    // An unchanged state leaves a running animation alone, so repeated calls neither restart nor
    // cut it short.
    if (count == count_ && playheadIndex == playhead_)
        return;
    // Must be read before count_ and playhead_ change, since it is derived from both. In mid-ease
    // it gives the place between, so the next move starts there without a jump.
    const std::optional<double> before = drawnPlayheadX();
    const bool wasShown = playhead_.has_value();
    count_ = count;
    playhead_ = playheadIndex;
    // Stopping early does not emit finished, so the old handler cannot overwrite the state set
    // below.
    if (animation_)
        animation_->stop();
    const bool shown = playhead_.has_value();
    if (!animated) {
        fromX_.reset();
        progress_ = 1;
        playheadOpacity_ = shown ? 1 : 0;
        playheadScale_ = 1;
        update();
        QAccessibleValueChangeEvent event(this, valueText());
        QAccessible::updateAccessibility(&event);
        return;
    }
    // A playhead that comes in has no old place, so it fades in at its target instead of sliding
    // there.
    fromX_ = wasShown ? before : std::nullopt;
    progress_ = 0;
    // An interrupted fade leaves a value such as 0.4, and the new one continues from it.
    const double startOpacity = playheadOpacity_;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kEaseMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, startOpacity, wasShown, shown](const QVariant &value) {
                const double t = value.toDouble();
                progress_ = t;
                const double target = shown ? 1 : 0;
                // Going out from full strength, t = 0.25 gives opacity 0.75 and scale 0.875.
                playheadOpacity_ = startOpacity + (target - startOpacity) * t;
                // Coming in or going out, the bar also grows or shrinks unless motion is reduced.
                playheadScale_ =
                    reduceMotion_ || wasShown == shown ? 1 : 0.5 + 0.5 * playheadOpacity_;
                update();
            });
    connect(animation, &QVariantAnimation::finished, this, [this, shown] {
        fromX_.reset();
        progress_ = 1;
        playheadOpacity_ = shown ? 1 : 0;
        playheadScale_ = 1;
        update();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Sent as the move begins: the value text already names the new row while the bar is still on
    // its way.
    QAccessibleValueChangeEvent event(this, valueText());
    QAccessible::updateAccessibility(&event);
}

void ReplayTrack::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    LookShapes::fillCapsule(painter, QRectF(0, h / 2 - 1, w, 2), TarnwickSurfaces::well());

    const std::vector<double> centers = ReplayTrackModel::markerCenters(count_, w);
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < centers.size(); ++i) {
        const bool lit = playhead_ && int(i) <= *playhead_;
        painter.setBrush(lit ? TarnwickSurfaces::statusGreen() : Look::textTertiary());
        painter.drawEllipse(QPointF(centers[i], h / 2), 2.5, 2.5);
    }

    // Drawn after the markers so that the bar covers the one it stands on.
    if (const std::optional<double> x = drawnPlayheadX(); x && playheadOpacity_ > 0) {
        painter.setOpacity(playheadOpacity_);
        const double barH = 14 * playheadScale_;
        const double barW = 2 * playheadScale_;
        LookShapes::fill(painter, QRectF(*x - barW / 2, h / 2 - barH / 2, barW, barH), 1,
                         TarnwickSurfaces::statusGreen());
        // Restored so that the focus ring is not faded along with the bar.
        painter.setOpacity(1);
    }
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeInside(painter, rect(), 6, palette().color(QPalette::Highlight), 1);
}

void ReplayTrack::mousePressEvent(QMouseEvent *event) {
    // Only the release seeks: nothing moves while the pointer is down.
    event->accept();
}

void ReplayTrack::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    // A release farther than the hit radius from the markers, measured along x alone, seeks
    // nothing.
    if (const std::optional<int> hit =
            ReplayTrackModel::index(event->position().x(), count_, width()))
        seek(*hit);
}

void ReplayTrack::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        increment();
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        decrement();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReplayTrack::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
    QWidget::focusInEvent(event);
    update();
}

} // namespace overbrow
