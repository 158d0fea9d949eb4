/*
 * Builds the widgets for the closed, peek and open stages of the notch and feeds them from one
 * awareness host. The closed and peek wrappers listen to the controller's modelChanged and pass
 * the new count or content to an inner widget, which ignores values it already has. Heights travel
 * the other way: the peek stack and the open page measure their content and store the result in
 * the model. Both reports wait for a later turn of the event loop when content has just changed,
 * and skip a height the model already holds.
 */
#include "Overbrow/Shell/NotchAwarenessViews.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessApprovalCard.h"
#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessViewState.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Branding.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Design/TarnwickGlyph.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

namespace {

double wing() {
    return NotchDimensions::awareness().closedWing;
}

QFont countFont() {
    return Look::sans(12, QFont::DemiBold);
}

} // namespace

AwarenessNotchClosedStrip::AwarenessNotchClosedStrip(OverbrowModel &model, int badgeCount,
                                                     std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent), model_(model), strip_{badgeCount}, onOpen_(std::move(onOpen)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    AccessibleElement::mark(this, QAccessible::Button);
    AccessibleElement::setHint(this, QStringLiteral("Open the notch"));
    AccessibleElement::addAction(this, QStringLiteral("Open notch"), "open");
    apply();
    // The size hint and the painting both depend on the notch's measurements, so a new layout
    // needs a new geometry pass and a repaint.
    connect(&model_, &OverbrowModel::layoutChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void AwarenessNotchClosedStrip::setBadgeCount(int count) {
    // The controller's signal also comes for changes that leave the count alone; those stop here
    // without a repaint.
    if (count == strip_.badgeCount)
        return;
    strip_.badgeCount = count;
    apply();
    update();
}

void AwarenessNotchClosedStrip::apply() {
    setAccessibleName(strip_.accessibilityLabel());
}

void AwarenessNotchClosedStrip::open() {
    // The callback may be empty, and then opening does nothing.
    if (onOpen_)
        onOpen_();
}

QSizeF AwarenessNotchClosedStrip::gapSize() const {
    const ScreenRect &notch = model_.layout().notchRect;
    return {notch.width, NotchAwarenessGeometry::notchBand(notch.height)};
}

QSize AwarenessNotchClosedStrip::sizeHint() const {
    const QSizeF gap = gapSize();
    // Rounded up so that no fraction of a wing is cut off: wings of 40 and a notch of 200.5 need
    // 280.5, which gives 281.
    return {int(std::ceil(2 * wing() + gap.width())), int(std::ceil(gap.height()))};
}

void AwarenessNotchClosedStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF gap = gapSize();
    // Centres the two wings and the gap when the widget is wider than its hint, so the gap stays
    // in the middle.
    const qreal left = (width() - (2 * wing() + gap.width())) / 2;
    const qreal mid = height() / 2.0;
    // The glyph, 15 points, in the middle of the left wing.
    const qreal glyph = 15;
    TarnwickGlyph::drawMenuBarGlyph(
        painter, QRectF(left + (wing() - glyph) / 2, mid - glyph / 2, glyph, glyph), glyph,
        TarnwickGlyph::accent());
    // Without a count the right wing stays empty, but its width is still reserved, so the glyph
    // does not move when a count appears.
    if (const std::optional<QString> count = strip_.countText()) {
        painter.setFont(countFont());
        painter.setPen(Look::textPrimary());
        painter.drawText(QRectF(left + wing() + gap.width(), 0, wing(), height()), Qt::AlignCenter,
                         *count);
    }
}

AwarenessNotchPeekStack::AwarenessNotchPeekStack(
    OverbrowModel &model, NotchAwarenessPeekContent content, bool hideDetails,
    std::function<void(const QString &, bool)> onDecide,
    std::function<void(const MainRoute &)> onRoute, QWidget *parent)
    : QWidget(parent), model_(model), content_(std::move(content)), hideDetails_(hideDetails),
      onDecide_(std::move(onDecide)), onRoute_(std::move(onRoute)), band_(new QWidget(this)) {
    AccessibleElement::markHidden(band_);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The band goes in first and the stretch after it, because rebuild() inserts the body at index
    // 1, between them. The band is empty and keeps the body below the notch.
    column_->addWidget(band_);
    column_->addStretch(1);
    updateBand();
    rebuild();
    connect(&model_, &OverbrowModel::layoutChanged, this, &AwarenessNotchPeekStack::updateBand);
}

double AwarenessNotchPeekStack::bandHeight() const {
    return NotchAwarenessGeometry::notchBand(model_.layout().notchRect.height);
}

void AwarenessNotchPeekStack::updateBand() {
    band_->setFixedHeight(qRound(bandHeight()));
}

void AwarenessNotchPeekStack::setContent(const NotchAwarenessPeekContent &content,
                                         bool hideDetails) {
    // Equal content keeps the present widgets, so a model change that does not concern the peek
    // does not replace a card in use.
    if (content == content_ && hideDetails == hideDetails_)
        return;
    content_ = content;
    hideDetails_ = hideDetails;
    rebuild();
}

void AwarenessNotchPeekStack::rebuild() {
    // The old body may be handling the press that led here, so it is hidden now and deleted later.
    // Being hidden, it takes no room in the column while it waits behind the new one.
    if (body_ != nullptr) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto *stack = new QVBoxLayout(body_);
    stack->setContentsMargins(12, 0, 12, 0);
    stack->setSpacing(8);
    if (const auto *approval = std::get_if<NotchAwarenessPeekContent::Approval>(&content_.value)) {
        // The card gets copies of the stored callbacks, so each rebuilt card can still decide and
        // route.
        stack->addWidget(
            new AwarenessApprovalCard(approval->held, hideDetails_, onDecide_, onRoute_, body_));
        if (approval->moreWaiting >= 1) {
            auto *more = new LookLabel(AwarenessCopy::moreWaiting(approval->moreWaiting),
                                       Look::sans(11.5), Look::textSecondary(), body_);
            auto *holder = new QWidget(body_);
            auto *h = new QHBoxLayout(holder);
            h->setContentsMargins(4, 0, 4, 0);
            h->addWidget(more);
            stack->addWidget(holder);
        }
    } else {
        const QString &status = std::get<QString>(content_.value);
        auto *row = new QWidget(body_);
        row->setFixedHeight(24);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 0, 8, 0);
        h->setSpacing(8);
        auto *glyph = new TarnwickGlyph(14, TarnwickGlyph::accent(), row);
        AccessibleElement::markHidden(glyph);
        h->addWidget(glyph);
        h->addWidget(new LookLabel(Branding::headerTitle(), Look::sans(13, QFont::DemiBold),
                                   Look::textPrimary(), row));
        h->addStretch(1);
        h->addSpacing(8);
        h->addWidget(
            new LookLabel(status, Look::sans(12, QFont::Medium), Look::textSecondary(), row));
        stack->addWidget(row);
    }
    // A fixed vertical policy leaves spare height to the stretch below, so the body keeps the
    // height it reports.
    body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column_->insertWidget(1, body_);
    // Waits a turn so that the new body has been laid out. With this as the context, the call is
    // dropped if the stack is destroyed first.
    QTimer::singleShot(0, this, &AwarenessNotchPeekStack::reportHeight);
}

void AwarenessNotchPeekStack::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    reportHeight();
}

void AwarenessNotchPeekStack::reportHeight() {
    if (body_ == nullptr)
        return;
    // Before the first layout the width can be 0, so the body's own hint stands in for it.
    const int w = width() > 0 ? width() : body_->sizeHint().width();
    // Wrapped text makes the height depend on the width, so that is asked first. A result of -1,
    // Qt's answer for no height, is raised to 0 by reduce() and then not reported.
    const double h = NotchPeekHeightKey::reduce(
        NotchPeekHeightKey::defaultValue,
        body_->hasHeightForWidth() ? body_->heightForWidth(w) : body_->sizeHint().height());
    // Only a changed height is stored, so a resize that leaves the body's height alone does not
    // set off another report.
    if (h > 0 && model_.peekMeasure() != h)
        model_.setPeekMeasure(h);
}

AwarenessNotchClosedLive::AwarenessNotchClosedLive(OverbrowModel &model,
                                                   AwarenessController &controller, QWidget *parent)
    : QWidget(parent), controller_(&controller) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Opening is requested through the shared store's open entry; this widget does not change the
    // model's size itself.
    strip_ = new AwarenessNotchClosedStrip(model, int(controller.badgeCount()),
                                           [] { AppStore::shared().openEntry().requestOpen(); });
    layout->addWidget(strip_, 0, Qt::AlignHCenter);
    connect(&controller, &AwarenessController::modelChanged, this, [this] {
        if (controller_)
            strip_->setBadgeCount(int(controller_->badgeCount()));
    });
}

QString AwarenessNotchPeekLive::statusLabel(const AwarenessController &controller) {
    return AwarenessViewState::statusLabelFor(
        controller.model().headline(QDateTime::currentDateTimeUtc()));
}

AwarenessNotchPeekLive::AwarenessNotchPeekLive(OverbrowModel &model,
                                               std::shared_ptr<AwarenessHost> host,
                                               AwarenessController &controller, QWidget *parent)
    : QWidget(parent), model_(model), host_(host), controller_(&controller) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&controller, &AwarenessController::modelChanged, this, &AwarenessNotchPeekLive::render);
    render();
}

void AwarenessNotchPeekLive::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The headline is asked for with the current time, so a peek shown again works out its status
    // anew even if no modelChanged came while it was hidden.
    render();
}

void AwarenessNotchPeekLive::render() {
    if (!controller_)
        return;
    const QList<AwarenessHeldRequest> &held = controller_->model().held();
    const NotchAwarenessPeekContent content = NotchAwarenessPeekContent::choose(
        std::vector<AwarenessHeldRequest>(held.begin(), held.end()), statusLabel(*controller_));
    const std::shared_ptr<AwarenessHost> host = host_.lock();
    const bool hideDetails = host && host->settings().hideDetails();
    // The stack is built once and afterwards only updated. setContent() takes no callbacks, so
    // those fetched at the first render serve for the stack's whole life.
    if (stack_ != nullptr) {
        stack_->setContent(content, hideDetails);
        return;
    }
    QPointer<QObject> self(this);
    AwarenessHost::Callbacks callbacks;
    if (host)
        callbacks = host->callbacks([this, self] {
            // The host may call this after the view is gone. self is tested first because model_
            // is a member of the view.
            if (self && model_.onEscape)
                model_.onEscape();
        });
    auto onDecide = callbacks.onDecide;
    auto onRoute = callbacks.onRoute;
    stack_ = new AwarenessNotchPeekStack(model_, content, hideDetails, onDecide, onRoute, this);
    layout()->addWidget(stack_);
}

// The host must not be null, since it is used below to make the page. Only a weak reference is
// stored, so this widget does not itself keep the host alive.
AwarenessNotchOpenLive::AwarenessNotchOpenLive(OverbrowModel &model,
                                               std::shared_ptr<AwarenessHost> host, QWidget *parent)
    : QWidget(parent), model_(model), host_(host), lastSize_(int(model.size())) {
    QPointer<QObject> self(this);
    auto dismiss = [this, self] {
        if (self && model_.onEscape)
            model_.onEscape();
    };
    auto onHeight = [this, self](double h) {
        // Applied on a later turn, after the layout that measured it has settled.
        QTimer::singleShot(0, this, [this, h] {
            if (h <= 0)
                return;
            // The measure is read on this turn, not when the height was reported, so changes made
            // to its other fields in between are kept.
            OpenContentMeasure measure = model_.openMeasure();
            if (measure.pageIdealHeight == h)
                return;
            measure.pageIdealHeight = h;
            model_.setOpenMeasure(measure);
        });
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new AwarenessNotchOpenStack(model_, host->makeActivityView(dismiss, onHeight), this);
    layout->addWidget(stack_);
    connect(&model_, &OverbrowModel::sizeChanged, this, [this] {
        const NotchSize now = model_.size();
        const NotchSize before = NotchSize(lastSize_);
        // Stored before the test, with the old value already saved. Going from closed or peek to
        // open refreshes the controller, while open to open does not. A view built while the notch
        // is open starts with that size and does not refresh for it.
        lastSize_ = int(now);
        if (now == NotchSize::open && before != NotchSize::open)
            if (auto h = host_.lock())
                h->controller().refresh();
    });
}

namespace AwarenessNotchLive {

AwarenessNotchStages stages(OverbrowModel &model, std::shared_ptr<AwarenessHost> host) {
    AwarenessController &controller = host->controller();
    // The three widgets have no parent yet, so the caller has to place or own them. They share the
    // host's one controller, so the closed count and the peek follow the same model.
    return {new AwarenessNotchClosedLive(model, controller),
            new AwarenessNotchPeekLive(model, host, controller),
            new AwarenessNotchOpenLive(model, host)};
}

} // namespace AwarenessNotchLive

} // namespace overbrow
