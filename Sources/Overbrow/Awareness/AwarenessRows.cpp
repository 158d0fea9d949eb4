/*
 * Lays out and paints the awareness rows and colours the pill buttons. A row's route is worked out
 * once, in the constructor, and decides whether the row can be pressed and focused; its kind
 * decides the icon, the colour and the trailing hint. Title and context are child labels placed by
 * `layoutTexts`, while the icon and the trailing items are painted directly. `trailingWidth` must
 * therefore reserve the room that `paintEvent` uses, and `heightForWidth` must wrap the title at
 * the same width as `layoutTexts`.
 */
#include "Overbrow/Awareness/AwarenessRows.h"

#include "Overbrow/Awareness/AwarenessText.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/Symbol.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace AwarenessPalette {

namespace {
// `opacity` runs from 0 to 1; a low value such as 0.05 gives a faint veil through which the ground
// still shows.
QColor white(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}
} // namespace

const QColor &panel() {
    return Look::ground();
}
const QColor &card() {
    static const QColor c = white(0.05);
    return c;
}
const QColor &hairline() {
    static const QColor c = white(0.07);
    return c;
}
const QColor &amber() {
    return Look::waitFill();
}
const QColor &green() {
    return Look::doneFill();
}
const QColor &red() {
    return Look::stopFill();
}

} // namespace AwarenessPalette

namespace AwarenessRowActions {

std::optional<MainRoute> route(const AwarenessRow &row) {
    if (!row.destination)
        return std::nullopt;
    const std::string id = row.destination->id.toStdString();
    switch (row.destination->kind) {
    case AwarenessDestination::Kind::decision:
        return MainRoute::decision(id);
    case AwarenessDestination::Kind::lesson:
        return MainRoute::lesson(id);
    case AwarenessDestination::Kind::investigation:
        return MainRoute::investigation(id);
    }
    // Unlike `AwarenessDestination::route`, which falls back to the inbox, a kind outside the
    // enumeration gives no route here and so a row that cannot be pressed.
    return std::nullopt;
}

// Depends on the kind alone and does not look at the destination.
AwarenessRowAffordance affordance(const AwarenessRow &row) {
    switch (row.kind) {
    case AwarenessRow::Kind::decision:
    case AwarenessRow::Kind::lesson:
        return AwarenessRowAffordance::reviewPill;
    case AwarenessRow::Kind::blocked:
    case AwarenessRow::Kind::active:
    case AwarenessRow::Kind::outcome:
        return AwarenessRowAffordance::chevron;
    case AwarenessRow::Kind::pendingRequest:
    case AwarenessRow::Kind::cleanScans:
        break;
    }
    return AwarenessRowAffordance::none;
}

} // namespace AwarenessRowActions

namespace {

constexpr qreal kIconFrame = 26;
constexpr qreal kIconSize = 16;
constexpr qreal kSpacing = 12;
constexpr qreal kMinSpacer = 8;
constexpr qreal kPadV = 8;
constexpr qreal kColumnSpacing = 2;
const QString kReview = QStringLiteral("Review ↗");

QFont pillFont() {
    return Look::sans(12, QFont::DemiBold);
}
QFont ageFont() {
    return Look::sans(12);
}
// Leaves 10 to the left and right of the text and 5 above and below it.
QSizeF pillSize() {
    const QFontMetricsF m(pillFont());
    return {m.horizontalAdvance(kReview) + 20, m.height() + 10};
}

} // namespace

// `route_` is computed from the member `row_`, because the parameter has been moved from by then.
// This relies on `row_` being declared before `route_` in the class.
AwarenessRowView::AwarenessRowView(AwarenessRow row, std::function<void(const MainRoute &)> onRoute,
                                   QWidget *parent)
    : QAbstractButton(parent), row_(std::move(row)), route_(AwarenessRowActions::route(row_)) {
    const bool clean = row_.kind == AwarenessRow::Kind::cleanScans;
    title_ =
        AwarenessText::make(row_.title, clean ? Look::sans(12) : Look::sans(13.5, QFont::DemiBold),
                            clean ? Look::textSecondary() : Look::textPrimary(), this, 2);
    if (!row_.context.isEmpty())
        context_ = new LookLabel(row_.context, Look::sans(12), Look::textSecondary(), this);
    // The height is fixed to what `heightForWidth` returns; the flag makes a layout ask for it, so
    // that a narrow row grows when its title wraps.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The age is painted and has no label of its own, so a screen reader learns it only from this
    // name, for example "Title, context, 5m".
    QString name = row_.title;
    if (!row_.context.isEmpty())
        name += QStringLiteral(", ") + row_.context;
    if (row_.age)
        name += QStringLiteral(", ") + *row_.age;
    setAccessibleName(name);
    if (route_) {
        // Tab focus only: a click triggers the row without moving the keyboard focus to it.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        AccessibleElement::mark(this, QAccessible::Button);
        connect(this, &QAbstractButton::clicked, this, [this, onRoute = std::move(onRoute)] {
            if (onRoute && route_)
                onRoute(*route_);
        });
    } else {
        setFocusPolicy(Qt::NoFocus);
        AccessibleElement::mark(this, QAccessible::StaticText);
    }
}

AwarenessRowAffordance AwarenessRowView::affordance() const {
    return AwarenessRowActions::affordance(row_);
}

QString AwarenessRowView::symbol(AwarenessRow::Kind kind) {
    switch (kind) {
    case AwarenessRow::Kind::pendingRequest:
        return QStringLiteral("terminal");
    case AwarenessRow::Kind::decision:
        return QStringLiteral("exclamationmark.triangle");
    case AwarenessRow::Kind::lesson:
        return QStringLiteral("lightbulb");
    case AwarenessRow::Kind::blocked:
        return QStringLiteral("exclamationmark.octagon");
    case AwarenessRow::Kind::active:
        return QStringLiteral("circle.dotted");
    case AwarenessRow::Kind::outcome:
        return QStringLiteral("checkmark.circle.fill");
    case AwarenessRow::Kind::cleanScans:
        return QStringLiteral("checkmark.shield");
    }
    return {};
}

// Amber goes to the same two kinds that carry the review pill.
QColor AwarenessRowView::symbolColor(AwarenessRow::Kind kind) {
    switch (kind) {
    case AwarenessRow::Kind::pendingRequest:
        return Look::textPrimary();
    case AwarenessRow::Kind::decision:
    case AwarenessRow::Kind::lesson:
        return AwarenessPalette::amber();
    case AwarenessRow::Kind::blocked:
        return AwarenessPalette::red();
    case AwarenessRow::Kind::active:
        return Look::textSecondary();
    case AwarenessRow::Kind::outcome:
        return AwarenessPalette::green();
    case AwarenessRow::Kind::cleanScans:
        return Look::textTertiary();
    }
    return Look::textPrimary();
}

// The width kept free to the right of the texts: the minimum gap, then each trailing item present
// with one spacing. A row with nothing but an age 30 wide keeps 8 + 30 + 12 = 50. An item added to
// `paintEvent` has to be counted here too.
qreal AwarenessRowView::trailingWidth() const {
    qreal width = kMinSpacer;
    if (affordance() == AwarenessRowAffordance::reviewPill)
        width += pillSize().width() + kSpacing;
    if (row_.age)
        width += QFontMetricsF(ageFont()).horizontalAdvance(*row_.age) + kSpacing;
    if (affordance() == AwarenessRowAffordance::chevron)
        width += Symbol::side(10) + kSpacing;
    return width;
}

int AwarenessRowView::heightForWidth(int width) const {
    // At width 340 with 50 kept for the trailing items, the column is 340 - 26 - 12 - 50 = 252.
    // The floor of 40 keeps the width positive in a very narrow row.
    const int column = std::max(40, int(width - kIconFrame - kSpacing - trailingWidth()));
    qreal h = title_->heightForWidth(column);
    if (context_)
        h += kColumnSpacing + context_->sizeHint().height();
    // The pill's height counts even in a row without a pill, so rows with short texts come out
    // equally high. With a text of 20 and a pill of 26 the row is 26 + 2 * 8 = 42.
    h = std::max({h, Symbol::side(kIconSize), pillSize().height()});
    return int(std::ceil(h + 2 * kPadV));
}

QSize AwarenessRowView::sizeHint() const {
    // The height belongs to the nominal width of 340; for another width the layout asks
    // `heightForWidth`.
    return {340, heightForWidth(340)};
}

QSize AwarenessRowView::minimumSizeHint() const {
    return {120, heightForWidth(120)};
}

void AwarenessRowView::layoutTexts(int width) {
    // Must stay the same formula as in `heightForWidth`, or the title could wrap into more lines
    // than the row has height for.
    const int column = std::max(40, int(width - kIconFrame - kSpacing - trailingWidth()));
    const int titleHeight = title_->heightForWidth(column);
    const int contextHeight = context_ ? context_->sizeHint().height() : 0;
    const qreal textHeight = titleHeight + (context_ ? kColumnSpacing + contextHeight : 0);
    // Centres title and context as one block: in a row 60 high, a block of 36 starts at 12.
    const int top = int(std::round((height() - textHeight) / 2));
    const int x = int(kIconFrame + kSpacing);
    title_->setGeometry(x, top, column, titleHeight);
    if (context_)
        context_->setGeometry(x, top + titleHeight + int(kColumnSpacing), column, contextHeight);
}

void AwarenessRowView::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    layoutTexts(width());
}

// QAbstractButton asks this before it accepts a mouse press; with false the press is ignored and
// passes on to the parent.
bool AwarenessRowView::hitButton(const QPoint &pos) const {
    return route_ && rect().contains(pos);
}

void AwarenessRowView::focusInEvent(QFocusEvent *event) {
    // Remembered for the focus ring in `paintEvent`. Tab turns the ring on, and so does focus set
    // by code with another reason; focus regained by activating the window turns it off.
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason &&
                     event->reason() != Qt::ActiveWindowFocusReason &&
                     event->reason() != Qt::PopupFocusReason;
    QAbstractButton::focusInEvent(event);
}

void AwarenessRowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the middle of the one-pixel line inside the widget, so that
        // its outer half is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const qreal mid = height() / 2.0;
    const qreal side = Symbol::side(kIconSize);
    Symbol::paint(painter, QRectF((kIconFrame - side) / 2, mid - side / 2, side, side),
                  symbol(row_.kind), symbolColor(row_.kind), kIconSize);

    // `x` moves left from the right edge; each item takes off its width before it is drawn and the
    // spacing afterwards. In a row 340 wide without a chevron, an age 30 wide starts at 310 and a
    // pill would end at 298.
    qreal x = width();
    if (affordance() == AwarenessRowAffordance::chevron) {
        const qreal c = Symbol::side(10);
        x -= c;
        Symbol::paint(painter, QRectF(x, mid - c / 2, c, c), QStringLiteral("chevron.right"),
                      Look::textTertiary(), 10);
        x -= kSpacing;
    }
    if (row_.age) {
        const qreal w = QFontMetricsF(ageFont()).horizontalAdvance(*row_.age);
        x -= w;
        painter.setFont(ageFont());
        painter.setPen(Look::textTertiary());
        // The extra pixel gives a fractional text width some slack, so that the last glyph is not
        // clipped.
        painter.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         *row_.age);
        x -= kSpacing;
    }
    if (affordance() == AwarenessRowAffordance::reviewPill) {
        const QSizeF size = pillSize();
        x -= size.width();
        const QRectF pill(x, mid - size.height() / 2, size.width(), size.height());
        LookShapes::fillCapsule(painter, pill, Look::textPrimary());
        painter.setFont(pillFont());
        painter.setPen(Look::ground());
        painter.drawText(pill, Qt::AlignCenter, kReview);
    }
}

namespace {
LookCapsuleButton::Style capsuleStyle(AwarenessPillButton::Style style, bool trailing) {
    LookCapsuleButton::Style s;
    s.titleFont = Look::sans(12, QFont::DemiBold);
    s.symbolSize = 9;
    s.content = AwarenessPillButton::contentColor(style);
    s.fill = AwarenessPillButton::fillColor(style);
    s.paddingH = 12;
    s.paddingV = 6;
    s.spacing = 4;
    s.iconTrailing = trailing;
    return s;
}
} // namespace

// The base class is constructed before `style_` is set, so its look is derived from the parameter
// through a free function and static colour methods that need no finished object.
AwarenessPillButton::AwarenessPillButton(QString title, Style style,
                                         std::optional<QString> trailingSymbol,
                                         std::function<void()> action, QWidget *parent)
    : LookCapsuleButton(std::move(title), trailingSymbol, std::move(action),
                        capsuleStyle(style, true), parent),
      style_(style) {}

QColor AwarenessPillButton::contentColor(Style style) {
    switch (style) {
    case Style::primary:
        return Look::ground();
    case Style::secondary:
        return Look::textPrimary();
    case Style::destructive:
        return AwarenessPalette::red();
    }
    return Look::textPrimary();
}

// The primary pill reverses the usual scheme: it is filled with the text colour, and its title
// takes the ground colour from `contentColor`.
QColor AwarenessPillButton::fillColor(Style style) {
    switch (style) {
    case Style::primary:
        return Look::textPrimary();
    case Style::secondary: {
        QColor c(Qt::white);
        c.setAlphaF(0.09f);
        return c;
    }
    case Style::destructive: {
        // A copy, so that lowering the alpha leaves the shared palette red, also used for the
        // title, opaque.
        QColor c = AwarenessPalette::red();
        c.setAlphaF(0.14f);
        return c;
    }
    }
    return Look::textPrimary();
}

} // namespace overbrow
