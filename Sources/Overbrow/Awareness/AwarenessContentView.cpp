/*
 * Draws the awareness panel from its inputs and hands user actions back through callbacks. The
 * constructor builds the fixed header and an empty body, then render() turns the inputs into a
 * view state, updates the header and rebuilds the body only if what it shows differs. A rebuild
 * throws the old body widgets away, so the scroll offset and a key for the focused control are
 * taken first and applied to the new ones. The height is reported on a later turn and on resizing,
 * and only when it differs from the last report.
 */
#include "Overbrow/Awareness/AwarenessContentView.h"

#include "Overbrow/Awareness/AwarenessApprovalCard.h"
#include "Overbrow/Awareness/AwarenessRows.h"
#include "Overbrow/Awareness/AwarenessText.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Branding.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Design/TarnwickGlyph.h"
#include "Overbrow/Platform/ReduceMotion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

using Kind = AwarenessHeadline::Kind;

LookLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
                 int lines = 1) {
    return AwarenessText::make(text, font, color, parent, lines);
}

// A plain button drawn by its subclass, with a keyboard focus ring and no bezel.
class PlainButton : public QAbstractButton {
public:
    // Tab reaches the button, but a click does not move the focus to it.
    explicit PlainButton(QWidget *parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void focusInEvent(QFocusEvent *event) override {
        // The ring is meant for keyboard use: focus gained by a click, by window activation or by
        // a closing popup clears the flag. Tab sets it, and so does the OtherFocusReason that
        // keepFocus() passes, so the ring shows again on a rebuilt control.
        keyboard_ = event->reason() != Qt::MouseFocusReason &&
                    event->reason() != Qt::ActiveWindowFocusReason &&
                    event->reason() != Qt::PopupFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    // For subclasses to call from their paintEvent, since this class paints nothing itself.
    void paintFocus(QPainter &p, qreal radius) {
        if (!hasFocus() || !keyboard_)
            return;
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        // The half-point inset keeps the one-point pen inside the widget: on a 24-point button the
        // path runs from 0.5 to 23.5 and the stroke covers 0 to 24.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    bool keyboard_ = false;
};

// A symbol in a 24 × 24 frame.
class SymbolButton : public PlainButton {
public:
    SymbolButton(QString symbol, qreal size, QColor color, QWidget *parent)
        : PlainButton(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {
        setFixedSize(24, 24);
    }
    void setSymbol(const QString &symbol) {
        symbol_ = symbol;
        update();
    }
    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring is painted before the opacity is lowered, so pressing the button dims the
        // symbol and not the ring.
        paintFocus(p, 6);
        const qreal side = Symbol::side(size_);
        p.setOpacity(isDown() ? 0.7 : 1);
        // Centres the symbol in the frame: a side of 14 leaves (24 - 14) / 2 = 5 points around it.
        Symbol::paint(p, QRectF((24 - side) / 2, (24 - side) / 2, side, side), symbol_, color_,
                      size_);
    }

private:
    QString symbol_;
    qreal size_;
    QColor color_;
};

// A compact line: an icon, a title over a subtitle, and a trailing time; read as one text.
class CompactLine : public QWidget {
public:
    // Builds the whole line once and has no setters; new text means a new CompactLine. alignTop
    // moves the icon and the trailing text to the top, beside the first line of the title, instead
    // of the middle of the row.
    CompactLine(const QString &symbol, qreal symbolSize, const QColor &symbolColor,
                const QString &title, const QString &subtitle,
                const std::optional<QString> &trailing, bool alignTop, QWidget *parent)
        : QWidget(parent) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(12);
        auto *icon = new SymbolView(symbol, symbolSize, symbolColor, this);
        icon->setFixedWidth(26);
        const Qt::Alignment align = alignTop ? Qt::AlignTop : Qt::AlignVCenter;
        row->addWidget(icon, 0, align);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(
            label(title, Look::sans(14, QFont::DemiBold), Look::textPrimary(), this, 2));
        // An empty subtitle gets no label, so the title is not pushed off centre by a blank line
        // and the column's spacing.
        if (!subtitle.isEmpty())
            column->addWidget(label(subtitle, Look::sans(12), Look::textSecondary(), this));
        row->addLayout(column, 1);
        row->addSpacing(8);
        if (trailing)
            row->addWidget(label(*trailing, Look::sans(12), Look::textTertiary(), this), 0, align);
        // The accessible name joins just the parts that are shown: title "Build", no subtitle and
        // trailing "3m" give "Build, 3m".
        QString name = title;
        if (!subtitle.isEmpty())
            name += QStringLiteral(", ") + subtitle;
        if (trailing)
            name += QStringLiteral(", ") + *trailing;
        setAccessibleName(name);
        AccessibleElement::mark(this, QAccessible::StaticText);
    }
};

// The refusal notice: its title and reason on a red-tinted card, read as one text.
class NoticeCard : public QWidget {
public:
    NoticeCard(const AwarenessBlockedNotice &notice, QWidget *parent) : QWidget(parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(2);
        column->addWidget(
            label(notice.title, Look::sans(13, QFont::DemiBold), AwarenessPalette::red(), this));
        column->addWidget(label(notice.reason, Look::sans(12), AwarenessPalette::red(), this, 2));
        setAccessibleName(notice.title + QStringLiteral(", ") + notice.reason);
        AccessibleElement::mark(this, QAccessible::StaticText);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        QColor fill = AwarenessPalette::red();
        // The same red as the text, at 14 % opacity, so the panel shows through the tint.
        fill.setAlphaF(0.14f);
        p.fillPath(path, fill);
    }
};

// A thin line, indented from the leading edge.
class Hairline : public QWidget {
public:
    Hairline(qreal indent, QWidget *parent) : QWidget(parent), indent_(indent) {
        setFixedHeight(1);
        AccessibleElement::markHidden(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // The widget is one point high, but only its upper half point is filled, from the indent
        // to the trailing edge.
        p.fillRect(QRectF(indent_, 0, width() - indent_, 0.5), AwarenessPalette::hairline());
    }

private:
    qreal indent_;
};

// The open footer's button: an icon, "Open in Tarnwick ↗" and the shortcut's keycaps.
class FooterButton : public PlainButton {
public:
    static inline const QString title = QStringLiteral("Open in Tarnwick ↗");

    explicit FooterButton(QWidget *parent) : PlainButton(parent) {
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // 22 points for the keycaps plus 8 of space above them, which paintEvent() leaves out when it
    // centres its content. The width is just a hint, as the size policy lets the button grow.
    QSize sizeHint() const override { return {300, 8 + 22}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintFocus(p, 6);
        const qreal top = 8;
        // The middle of the part below the top gap: at height 30 this is 8 + 22 / 2 = 19, so the
        // keycaps span 8 to 30.
        const qreal mid = top + (height() - top) / 2;
        const qreal side = Symbol::side(14);
        Symbol::paint(p, QRectF(4 + (26 - side) / 2, mid - side / 2, side, side),
                      QStringLiteral("arrow.up.right.square"), Look::textSecondary(), 14);
        p.setFont(Look::sans(13.5));
        p.setPen(Look::textPrimary());
        p.drawText(QRectF(4 + 26 + 12, top, width(), height() - top),
                   Qt::AlignLeft | Qt::AlignVCenter, title);
        // The keycaps, right to left.
        qreal x = width() - 4;
        // The loop moves x leftwards, so the last key of the shortcut comes first. In a 356-point
        // footer x starts at 352; a 22-point "T" fills 330 to 352, and after the gap of 8 the
        // "Ctrl" cap ends at 322.
        for (const QString &cap : {QStringLiteral("T"), QStringLiteral("Ctrl")}) {
            const QFont font = Look::sans(11, QFont::Medium);
            // Each cap is as wide as its text plus 10 points, but at least 22, so a single letter
            // gets a square cap.
            const qreal w = std::max(22.0, QFontMetricsF(font).horizontalAdvance(cap) + 10);
            x -= w;
            const QRectF box(x, mid - 11, w, 22);
            QPainterPath path;
            path.addRoundedRect(box, 6, 6);
            QColor fill(Qt::white);
            fill.setAlphaF(0.08f);
            p.fillPath(path, fill);
            p.setFont(font);
            p.setPen(Look::textSecondary());
            p.drawText(box, Qt::AlignCenter, cap);
            x -= 8;
        }
    }
};

// The dot and the label have separate colours because the neutral kinds draw the dot fainter than
// the text.
struct KindColours {
    QColor dot;
    QColor label;
};

// The switch names each kind and has no default, so a compiler can warn when a kind is added
// without a colour. Kinds that break out of it get the neutral greys below.
KindColours coloursFor(Kind kind) {
    switch (kind) {
    case Kind::needsYou:
        return {AwarenessPalette::amber(), AwarenessPalette::amber()};
    case Kind::blocked:
        return {AwarenessPalette::red(), AwarenessPalette::red()};
    case Kind::resolved:
    case Kind::running:
    case Kind::monitoring:
        return {AwarenessPalette::green(), AwarenessPalette::green()};
    case Kind::checking:
    case Kind::offline:
    case Kind::unreadable:
        break;
    }
    return {Look::textTertiary(), Look::textSecondary()};
}

} // namespace

// The status dot and label, read as one text.
class AwarenessContentView::StatusGroup : public QWidget {
public:
    explicit StatusGroup(QWidget *parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        AccessibleElement::mark(this, QAccessible::StaticText);
    }
    void set(const QString &text, KindColours colours) {
        text_ = text;
        colours_ = colours;
        setAccessibleName(text);
        // The size policy is fixed and the width comes from the text, so the header layout must be
        // told to ask for the size hint again; otherwise a longer label would be cut off.
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    QColor dotColor() const { return colours_.dot; }
    QColor labelColor() const { return colours_.label; }
    QSize sizeHint() const override {
        const QFontMetricsF m(Look::sans(13, QFont::Medium));
        // The 7-point dot and a 6-point gap come before the text, which is the 13 that
        // paintEvent() starts the text at. Rounding up keeps a fractional text width from being
        // clipped: 13 + 60.2 gives 74.
        return {int(std::ceil(7 + 6 + m.horizontalAdvance(text_))), int(std::ceil(m.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colours_.dot);
        // Centres the 7-point dot: at height 16 its top is at 8 - 3.5 = 4.5.
        p.drawEllipse(QRectF(0, height() / 2.0 - 3.5, 7, 7));
        p.setFont(Look::sans(13, QFont::Medium));
        p.setPen(colours_.label);
        p.drawText(QRectF(13, 0, width() - 13, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    KindColours colours_;
};

// A symbol button whose tooltip and accessible name tell what the next click asks for, not the
// present state: an expanded panel shows the upward chevron and "Collapse". It does not flip
// itself on a click; render() sets it from the view state.
class AwarenessContentView::ExpandButton : public SymbolButton {
public:
    explicit ExpandButton(QWidget *parent)
        : SymbolButton(QStringLiteral("chevron.down"), 11, Look::textSecondary(), parent) {}
    void setExpanded(bool expanded) {
        setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        const QString help = expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand");
        setToolTip(help);
        setAccessibleName(help);
    }
};

// The order matters: render() writes to the status, the expand button and the privacy action and
// fills the body layout, so the header and the body must exist before it runs.
AwarenessContentView::AwarenessContentView(Inputs inputs, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), callbacks_(std::move(callbacks)) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    setAccessibleName(QStringLiteral("Awareness"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Its height follows its width (wrapped texts), so the layout must not pin a minimum
    // height worked out at some other width.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    buildHeader();
    stack->addWidget(header_);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setSpacing(12);
    stack->addWidget(body_);
    // Height beyond what the content needs goes below the body instead of stretching the header or
    // the rows.
    stack->addStretch(1);
    render();
}

// Creates the parts that last as long as the view. The handlers look at callbacks_ when they run
// and skip an empty one, so an owner may leave out those it does not need.
void AwarenessContentView::buildHeader() {
    header_ = new QWidget(this);
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto *glyph = new TarnwickGlyph(18, TarnwickGlyph::accent(), header_);
    // The title beside it already gives the name, so assistive tools skip the glyph.
    AccessibleElement::markHidden(glyph);
    row->addWidget(glyph);
    row->addWidget(label(Branding::headerTitle(), Look::sans(16, QFont::DemiBold),
                         Look::textPrimary(), header_));
    row->addStretch(1);
    row->addSpacing(8);
    status_ = new StatusGroup(header_);
    row->addWidget(status_);
    expand_ = new ExpandButton(header_);
    connect(expand_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onToggleExpanded)
            callbacks_.onToggleExpanded();
    });
    row->addWidget(expand_);

    auto *more = new SymbolButton(QStringLiteral("ellipsis"), 13, Look::textPrimary(), header_);
    more->setAccessibleName(QStringLiteral("Menu"));
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Refresh"), this, [this] {
        if (callbacks_.onRefresh)
            callbacks_.onRefresh();
    });
    privacyAction_ = menu_->addAction(QStringLiteral("Privacy mode"));
    privacyAction_->setCheckable(true);
    connect(privacyAction_, &QAction::triggered, this, [this](bool on) {
        // The view changes only when its owner passes the new switch.
        privacyAction_->setChecked(inputs_.hideDetails);
        if (callbacks_.onSetHideDetails)
            callbacks_.onSetHideDetails(on);
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Open Tarnwick"), this, [this] {
        if (callbacks_.onOpenTarnwick)
            callbacks_.onOpenTarnwick();
    });
    // Opens the menu with its top left corner at the button's bottom left, in screen coordinates.
    connect(more, &QAbstractButton::clicked, this,
            [this, more] { menu_->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more);
}

// Replaces all inputs at once; a caller that wants to change one field has to pass the others
// again.
void AwarenessContentView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    render();
}

int AwarenessContentView::bodyTopPadding() const {
    // The condition is (has sections || expanded), as || binds tighter than the conditional
    // operator. It reads state_, so the new state must be stored before the body is laid out. A
    // collapsed view with just a caption gets 0.
    return !state_.sections.isEmpty() || state_.isExpanded ? 4 : 0;
}

bool AwarenessContentView::rowsScroll() const {
    // Set by rowList() and cleared at the start of each rebuild, so it describes the body now
    // shown.
    return rowsScroll_;
}

// Brings the whole view in line with inputs_. The header parts are cheap and are set each time,
// while the body is replaced only on a difference, which spares widgets, focus and scroll place
// when nothing visible changed.
void AwarenessContentView::render() {
    AwarenessViewState next = AwarenessViewState::make(
        inputs_.model, inputs_.hideDetails, inputs_.now, inputs_.isFresh, inputs_.isExpanded,
        QTimeZone::systemTimeZone(), inputs_.leadDecisionId);
    status_->set(next.statusLabel, coloursFor(next.headline.kind));
    expand_->setExpanded(next.isExpanded);
    privacyAction_->setChecked(inputs_.hideDetails);
    // hideDetails is compared beside the view state because the approval cards receive it
    // directly. built_ forces the first build, when state_ is still the default value, and keeps
    // that first showing from fading in.
    const bool same = built_ && next == state_ && builtHideDetails_ == inputs_.hideDetails;
    const bool kindChanged = built_ && next.headline.kind != state_.headline.kind;
    // Both comparisons need the old state, so it is overwritten only after them; rebuildBody()
    // then reads the new one.
    state_ = std::move(next);
    if (!same) {
        rebuildBody();
        built_ = true;
        builtHideDetails_ = inputs_.hideDetails;
    }
    if (kindChanged)
        fadeIn();
    // Waits for the next turn of the event loop, so that the owner's height callback is not called
    // from inside the constructor or setInputs().
    QTimer::singleShot(0, this, &AwarenessContentView::reportHeight);
}

// Runs after the body has been rebuilt, so it is the new content that eases in. The header is not
// part of the effect.
void AwarenessContentView::fadeIn() {
    // A change of state eases in over 0.15 s; with reduced motion it simply shows.
    if (ReduceMotion::enabled())
        return;
    auto *effect = new QGraphicsOpacityEffect(body_);
    effect->setOpacity(0);
    // The body owns the effect and the effect owns the animation. Setting a new effect deletes the
    // one before it, so a second change within the 150 ms drops the running fade and starts again
    // from 0.
    body_->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(150);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, body_,
            [this] { body_->setGraphicsEffect(nullptr); });
    fade->start();
}

namespace {

// What a control of the body stands for, so that the body built again can find its
// counterpart: a row by its id, a card's pill by the request and its title, the footer.
QString focusKeyOf(const QWidget *w) {
    if (const auto *row = qobject_cast<const AwarenessRowView *>(w))
        return QStringLiteral("row:") + row->row().id;
    // A pill knows only its title, and two cards may have pills with the same one, so the card
    // above it supplies the request id: "card:r1/Allow" differs from "card:r2/Allow". A pill
    // outside a card falls through to the empty key.
    if (const auto *pill = qobject_cast<const AwarenessPillButton *>(w))
        for (const QWidget *up = pill->parentWidget(); up; up = up->parentWidget())
            if (const auto *card = qobject_cast<const AwarenessApprovalCard *>(up))
                return QStringLiteral("card:") + card->model().requestId + QLatin1Char('/') +
                       pill->title();
    // FooterButton does not declare Q_OBJECT, which qobject_cast needs, so this one is a
    // dynamic_cast.
    if (dynamic_cast<const FooterButton *>(w))
        return QStringLiteral("footer");
    return {};
}

} // namespace

bool AwarenessContentView::isFading() const {
    return body_->graphicsEffect() != nullptr;
}

// Replaces all the widgets of the body with those state_ asks for, in a fixed order: caption,
// sections, footnotes, footer. The focus key and the scroll offset must be read before the old
// widgets are hidden, as hiding a focused widget moves the focus away.
void AwarenessContentView::rebuildBody() {
    // Where the user had scrolled the row list, and which control had the keyboard focus, for
    // the body that replaces this one.
    int rowsOffset = 0;
    QString focusKey;
    // Climbs from the focused widget until one has a key, because the focus may sit on a child of
    // a row or pill. It stops at the body itself, and a focus outside the body gives no key.
    for (QWidget *w = QApplication::focusWidget(); w && focusKey.isEmpty(); w = w->parentWidget())
        if (w == body_)
            break;
        else if (body_->isAncestorOf(w))
            focusKey = focusKeyOf(w);
    // takeAt() hands the layout item to the caller, so the item is deleted here; that does not
    // delete the widget it held.
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w))
                rowsOffset = scroll->verticalScrollBar()->value();
            w->hide();
            // The rebuild may have been set off by a click on one of these very widgets, through a
            // callback and setInputs(), so deletion waits for the event loop. Until then hiding
            // keeps the old widget off the screen and the old footer's shortcut from firing.
            w->deleteLater();
        }
        delete item;
    }
    // Cleared here because rowList() only ever sets it, and the new body may have no list.
    rowsScroll_ = false;
    bodyLayout_->setContentsMargins(12, bodyTopPadding(), 12, 12);
    if (state_.caption)
        bodyLayout_->addWidget(
            label(*state_.caption, Look::sans(12), Look::textSecondary(), body_, 0));
    for (const AwarenessViewState::Section &section : state_.sections)
        bodyLayout_->addWidget(sectionView(section, rowsOffset));
    if (state_.isExpanded)
        bodyLayout_->addWidget(footnotes());
    if (state_.showsOpenFooter)
        bodyLayout_->addWidget(openFooter());
    // With nothing to show the body is hidden, so its 12-point bottom margin does not add empty
    // space under the header.
    body_->setVisible(bodyLayout_->count() > 0 || bodyTopPadding() > 0);
    updateGeometry();
    if (!focusKey.isEmpty())
        keepFocus(focusKey);
}

// Goes through the new body in layout order and focuses the first control with the same key. If
// its row or card is gone, nothing is focused here.
void AwarenessContentView::keepFocus(const QString &key) {
    for (int i = 0; i < bodyLayout_->count(); ++i) {
        QWidget *section = bodyLayout_->itemAt(i)->widget();
        if (!section)
            continue;
        QList<QWidget *> candidates = section->findChildren<QWidget *>();
        // findChildren() returns descendants only, at any depth, so rows inside the scroll view
        // are found but the section itself has to be added.
        candidates.prepend(section);
        for (QWidget *w : std::as_const(candidates))
            if (focusKeyOf(w) == key) {
                // The new body shows on the next turn; focus now, not after a blank moment.
                section->show();
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
}

// Makes the widget for one section by the type the variant holds; the last branch takes the row
// list, the only one to use the offset. The branches make different classes, so the lambda names
// QWidget * as its return type.
QWidget *AwarenessContentView::sectionView(const AwarenessViewState::Section &section,
                                           int rowsOffset) {
    return std::visit(
        [this, rowsOffset](const auto &value) -> QWidget * {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AwarenessHeldRequest>)
                return new AwarenessApprovalCard(value, inputs_.hideDetails, callbacks_.onDecide,
                                                 callbacks_.onRoute, body_);
            else if constexpr (std::is_same_v<T, AwarenessBlockedNotice>)
                return new NoticeCard(value, body_);
            else if constexpr (std::is_same_v<T, AwarenessViewState::Compact>)
                return compactView(value);
            else
                return rowList(value.rows, rowsOffset);
        },
        section.value);
}

// The three text forms are plain display. The last form wraps a real row view, so it can route
// like a row of the list and keeps the focus under the same "row:" key when the body changes
// between list and compact line.
QWidget *AwarenessContentView::compactView(const AwarenessViewState::Compact &line) {
    using Compact = AwarenessViewState::Compact;
    return std::visit(
        [this](const auto &value) -> QWidget * {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Compact::Running>) {
                return new CompactLine(QStringLiteral("circle.dotted"), 16, Look::textSecondary(),
                                       value.title, value.subtitle, value.elapsed, true, body_);
            } else if constexpr (std::is_same_v<T, Compact::Resolved>) {
                return new CompactLine(QStringLiteral("checkmark.circle.fill"), 22,
                                       AwarenessPalette::green(), value.title, value.subtitle,
                                       value.age, false, body_);
            } else if constexpr (std::is_same_v<T, Compact::Message>) {
                auto *holder = new QWidget(body_);
                auto *l = new QVBoxLayout(holder);
                l->setContentsMargins(4, 0, 4, 0);
                l->addWidget(label(value.text, Look::sans(12), Look::textSecondary(), holder, 0));
                return holder;
            } else {
                auto *holder = new QWidget(body_);
                auto *l = new QVBoxLayout(holder);
                l->setContentsMargins(4, 0, 4, 0);
                l->addWidget(new AwarenessRowView(value.row, callbacks_.onRoute, holder));
                return holder;
            }
        },
        line.value);
}

// Builds the rows first and measures them, then decides whether they stand directly in the body or
// inside a scroll view. Content starts without a parent and gets one on either path: the body, or
// the scroll area through setWidget(), which takes ownership.
QWidget *AwarenessContentView::rowList(const QList<AwarenessRow> &rows, int keptOffset) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(0);
    bool firstRow = true;
    for (const AwarenessRow &row : rows) {
        // The line goes before each row but the first, so three rows get two lines and none at the
        // ends.
        if (!firstRow)
            column->addWidget(new Hairline(38, content));
        firstRow = false;
        column->addWidget(new AwarenessRowView(row, callbacks_.onRoute, content));
    }
    // The body layout has 12 points of margin on each side, so the rows get 380 - 24 = 356.
    const int innerWidth = width - 24;
    const int natural = column->totalHeightForWidth(innerWidth);
    // A list of exactly 420 points still stands without scrolling.
    if (natural <= maxRowsHeight) {
        content->setParent(body_);
        return content;
    }
    rowsScroll_ = true;
    auto *scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidgetResizable(true);
    // The viewport stays at the maximum height however long the list is, so the panel stops
    // growing with it.
    scroll->setFixedHeight(maxRowsHeight);
    scroll->setAccessibleName(QStringLiteral("Awareness rows"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The new list opens where the old one was; the range settles with the layout and keeps
    // the place unless the list got shorter.
    QScrollBar *bar = scroll->verticalScrollBar();
    // setValue() clamps to the current range, which may not cover the list before the layout has
    // run. For 600 points of rows the range is widened to at least 600 - 420 = 180, so a kept
    // offset of 150 survives.
    bar->setRange(0, std::max(bar->maximum(), natural - maxRowsHeight));
    bar->setValue(keptOffset);
    return scroll;
}

// Called only for an expanded view. Either line may be absent, and then it gets no label.
QWidget *AwarenessContentView::footnotes() {
    auto *holder = new QWidget(body_);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(3);
    if (state_.honestyLine)
        column->addWidget(
            label(*state_.honestyLine, Look::sans(11.5), Look::textSecondary(), holder, 0));
    if (state_.asOfText)
        column->addWidget(
            label(*state_.asOfText, Look::sans(11.5), Look::textTertiary(), holder, 0));
    return holder;
}

QWidget *AwarenessContentView::openFooter() {
    auto *holder = new QWidget(body_);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Hairline(0, holder));
    auto *button = new FooterButton(holder);
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onOpenTarnwick)
            callbacks_.onOpenTarnwick();
    });
    // Lives with the footer: the shortcut works only while the footer is shown.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), button);
    shortcut->setContext(Qt::WindowShortcut);
    // Goes through the button's click, so mouse, keyboard and shortcut all end in the one handler
    // above.
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    column->addWidget(button);
    return holder;
}

QSize AwarenessContentView::sizeHint() const {
    return {width, layout()->totalHeightForWidth(width)};
}

// Called from the turn that render() queues and from each resize. An unchanged height ends it,
// which also ends the loop in which the owner resizes the view in answer to a report and so causes
// another call.
void AwarenessContentView::reportHeight() {
    // A body without wrapping text has no height for a width: its size hint is its height.
    const double h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                   : layout()->totalSizeHint().height();
    const double combined = AwarenessHeightKey::reduce(AwarenessHeightKey::defaultValue, h);
    if (combined == measured_)
        return;
    // Stored before the callback, so that a resize made inside it finds the height already noted.
    measured_ = combined;
    if (callbacks_.onMeasuredHeight)
        callbacks_.onMeasuredHeight(combined);
}

void AwarenessContentView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    reportHeight();
}

void AwarenessContentView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box = QRectF(rect());
    path.addRoundedRect(box, 18, 18);
    p.fillPath(path, AwarenessPalette::panel());
    QPainterPath inner;
    // Half the pen's width: the 0.5-point outline then runs from 0 to 0.5 at the edge and is not
    // cut by the widget's bounds.
    inner.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 18, 18);
    p.setPen(QPen(AwarenessPalette::hairline(), 0.5));
    p.drawPath(inner);
}

} // namespace overbrow
