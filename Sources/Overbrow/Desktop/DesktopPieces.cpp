/*
 * Makes the small widgets the desktop pages share: labels, dividers, a text field, a pill that
 * opens the notch, and two rows that paint themselves. In both rows the size hints and the
 * painting measure the same fonts and gaps separately, so a change to one needs the same change in
 * the other. DesktopRowButton seats its symbol, dot and trailing text first and elides the title
 * in what is left; DesktopStatusRow draws its title whole and wraps the value beside it. The
 * factories pass no parent, so the caller must place or own what they return.
 */
#include "Overbrow/Desktop/DesktopPieces.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Stores/AppStore.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace overbrow {

namespace {

// Shared by measuring and painting: a symbol takes 18 + 8 = 26 points from the title's room, a dot
// 8 + 7 = 15.
constexpr qreal symbolFrame = 18;
constexpr qreal rowGap = 8;
constexpr qreal dotSide = 7;

// The text broken to `width`, at most `limit` lines, the last one cut at its end.
QStringList wrapLines(const QString &text, const QFont &font, qreal width, int limit) {
    QStringList lines;
    // No text or no room gives an empty list, so callers must not count on a first line.
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when it has to, so a long value without spaces, such as a path, still
    // stays within the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last permitted line everything from its start onwards goes to elidedText, which
        // leaves it unchanged if it fits. With a limit of 2, the first line is kept as laid out
        // and the second takes all the rest; passing just that line's own text would hide that
        // more follows.
        if (lines.size() == limit - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The trim drops the space left at the break, which would otherwise push right-aligned
        // lines out of line.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QFont statusTitleFont() {
    return Look::sans(13, QFont::DemiBold);
}

QFont statusValueFont() {
    return Look::mono(11);
}

} // namespace

LookLabel *DesktopPieces::line(const QString &text, qreal size, QFont::Weight weight,
                               const QColor &color) {
    return new LookLabel(text, Look::sans(size, weight), color);
}

LookLabel *DesktopPieces::wrapped(const QString &text, qreal size, QFont::Weight weight,
                                  const QColor &color) {
    auto *label = new LookLabel(text, Look::sans(size, weight), color);
    label->setMaximumLines(0);
    return label;
}

QLabel *DesktopPieces::selectable(const QString &text, qreal size, QFont::Weight weight,
                                  const QColor &color) {
    return LedgerPieces::text(text, size, weight, color, LedgerPieces::Select::yes);
}

LookLabel *DesktopPieces::caption(const QString &text) {
    QFont font = Look::sans(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return new LookLabel(text, font, Look::textTertiary());
}

QWidget *DesktopPieces::divider() {
    return LedgerPieces::divider();
}

QWidget *DesktopPieces::verticalDivider() {
    // A one-point column in the hairline colour, passed over by assistive technologies.
    class Hairline : public QWidget {
    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter(this).fillRect(rect(), TarnwickSurfaces::cardHairline());
        }
    };
    auto *line = new Hairline;
    line->setFixedWidth(1);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The hairline is decoration only and has nothing for a screen reader to announce.
    AccessibleElement::markHidden(line);
    return line;
}

QLineEdit *DesktopPieces::field(const QString &placeholder) {
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    // A placeholder vanishes once something is typed, so the same words are also set as the
    // field's lasting name.
    field->setAccessibleName(placeholder);
    field->setFont(Look::sans(13));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Look::textPrimary());
    palette.setColor(QPalette::PlaceholderText, Look::textTertiary());
    field->setPalette(palette);
    // The resting border is transparent instead of absent, so the focus colour appears without
    // shifting the text. HexArgb keeps each colour's alpha, which the default form of name() would
    // drop.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid "
                                        "transparent; border-radius: 8px; padding: 7px; }"
                                        "QLineEdit:focus { border-color: %2; }")
                             .arg(TarnwickSurfaces::well().name(QColor::HexArgb),
                                  Look::textTertiary().name(QColor::HexArgb)));
    return field;
}

// Opening the notch depends on a handler being set in the store's open entry; without one, pill()
// hides its button.
bool NotchHandOver::available(const AppStore &store) {
    return static_cast<bool>(store.openEntry().handler);
}

void NotchHandOver::open(AppStore &store, NotchTab tab) {
    store.requestOpenNotch();
    store.requestNotchTab(tab);
}

LookGhostPill *NotchHandOver::pill(AppStore &store, const QString &title, const QString &help,
                                   NotchTab tab) {
    // The callback holds the store by reference, so the store must outlive the pill. Availability
    // is read once, when the pill is made.
    auto *pill = new LookGhostPill(title, QStringLiteral("arrow.turn.down.right"),
                                   [&store, tab] { open(store, tab); });
    pill->setToolTip(help);
    // Hidden before it has a parent, so that it never shows as a window of its own.
    if (!available(store))
        pill->hide();
    return pill;
}

// ----- DesktopRowButton

DesktopRowButton::DesktopRowButton(QString title, Style style, QWidget *parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(title);
    setAccessibleName(title);
    // Tab reaches the row, but a click does not take the focus away from where it was, such as a
    // text field.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DesktopRowButton::setStyle(const Style &style) {
    style_ = style;
    // Fonts, padding and the optional parts all enter the size hint, so a new style needs a new
    // layout as well as a repaint.
    updateGeometry();
    update();
}

// Adds up the width at which nothing is elided, with a gap for each part that is present, and
// takes the tallest of title, symbol and trailing text as the height. The sums are rounded up,
// since cutting off a fraction could elide the title at its own preferred size.
QSize DesktopRowButton::sizeHint() const {
    const QFontMetricsF title(style_.titleFont);
    qreal width = 2 * style_.paddingH + title.horizontalAdvance(text());
    qreal height = title.height();
    if (style_.symbol) {
        width += symbolFrame + rowGap;
        height = std::max(height, Symbol::side(style_.symbolSize));
    }
    if (style_.dot)
        width += rowGap + dotSide;
    if (!style_.trailingText.isEmpty()) {
        const QFontMetricsF trailing(style_.trailingFont);
        width += rowGap + trailing.horizontalAdvance(style_.trailingText);
        height = std::max(height, trailing.height());
    }
    return {int(std::ceil(width)), int(std::ceil(height + 2 * style_.paddingV))};
}

// Leaves room for the padding and a symbol only, so a layout may squeeze the row and let the title
// elide; the height does not shrink.
QSize DesktopRowButton::minimumSizeHint() const {
    return {int(2 * style_.paddingH + symbolFrame), sizeHint().height()};
}

// The flag is worked out from the focus event and its earlier value. Nothing here resets it when
// focus leaves, which is why paintEvent tests hasFocus() too.
void DesktopRowButton::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void DesktopRowButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    if (style_.selected)
        LookShapes::fill(painter, box, 8, TarnwickSurfaces::slabSelected());
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeInside(painter, box, 8, palette().color(QPalette::Highlight), 1);
    // Set after the selection fill and focus ring, so pressing dims the content and leaves those
    // two at full strength.
    painter.setOpacity(isDown() ? 0.7 : 1);
    // The left and right edges close in as parts are placed. In a row 200 wide with paddingH 10, a
    // symbol moves left from 10 to 36; a dot fills 183 to 190 and moves right to 175; trailing
    // text 40 wide fills 135 to 175 and moves right to 127. The title gets 36 to 127, or 91
    // points.
    qreal left = style_.paddingH;
    qreal right = width() - style_.paddingH;
    const qreal mid = height() / 2.0;
    if (style_.symbol) {
        Symbol::paint(painter, QRectF(left, 0, symbolFrame, height()), *style_.symbol,
                      style_.symbolColor, style_.symbolSize);
        left += symbolFrame + rowGap;
    }
    if (style_.dot) {
        const QRectF dot(right - dotSide, mid - dotSide / 2, dotSide, dotSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*style_.dot);
        painter.drawEllipse(dot);
        painter.setPen(QPen(*style_.dot, 1));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the inset of half its width keeps it inside the
        // dot's 7 points.
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        right -= dotSide + rowGap;
    }
    if (!style_.trailingText.isEmpty()) {
        const QFontMetricsF metrics(style_.trailingFont);
        const qreal w = std::min(metrics.horizontalAdvance(style_.trailingText), right - left);
        painter.setFont(style_.trailingFont);
        painter.setPen(style_.trailingColor);
        painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(style_.trailingText, Qt::ElideRight, w));
        right -= w + rowGap;
    }
    // Drawn last because its room is known only now; the clamp to zero covers a row too narrow for
    // any title.
    const QFontMetricsF metrics(style_.titleFont);
    painter.setFont(style_.titleFont);
    painter.setPen(style_.titleColor);
    painter.drawText(QRectF(left, 0, std::max(0.0, right - left), height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, right - left)));
}

// ----- DesktopStatusRow

DesktopStatusRow::DesktopStatusRow(QString title, QString value, bool ok, QWidget *parent)
    : QWidget(parent), title_(std::move(title)), value_(std::move(value)), ok_(ok) {
    AccessibleElement::mark(this, QAccessible::StaticText);
    setAccessibleName(title_);
    AccessibleElement::setValue(this, value_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DesktopStatusRow::set(const QString &value, bool ok) {
    // An unchanged value skips the accessibility update, the new layout and the repaint, so
    // callers may set it as often as they like.
    if (value == value_ && ok == ok_)
        return;
    value_ = value;
    ok_ = ok;
    AccessibleElement::setValue(this, value_);
    updateGeometry();
    update();
}

// What remains for the value after symbol, gap, title and gap. If those take 120 points, a row 300
// wide leaves 180, and one 100 wide leaves 0, where valueLines() returns nothing.
qreal DesktopStatusRow::valueWidth(int width) const {
    const qreal lead = Symbol::side(12) + rowGap +
                       QFontMetricsF(statusTitleFont()).horizontalAdvance(title_) + rowGap;
    return std::max(0.0, width - lead);
}

QStringList DesktopStatusRow::valueLines(int width) const {
    return wrapLines(value_, statusValueFont(), valueWidth(width), 2);
}

// Asks for the width that holds the value on one line. The lead must be summed as in valueWidth(),
// or the value would wrap at the preferred size.
QSize DesktopStatusRow::sizeHint() const {
    const qreal lead = Symbol::side(12) + rowGap +
                       QFontMetricsF(statusTitleFont()).horizontalAdvance(title_) + rowGap;
    const qreal value = QFontMetricsF(statusValueFont()).horizontalAdvance(value_);
    return {int(std::ceil(lead + value)), heightForWidth(int(std::ceil(lead + value)))};
}

QSize DesktopStatusRow::minimumSizeHint() const {
    // The height is measured at a nominal width of 300, because at the minimum width itself the
    // value has no room and would count as a single line.
    return {int(Symbol::side(12) + rowGap), heightForWidth(300)};
}

// Counts at least one line, so an empty or squeezed-out value does not flatten the row. With a
// title 16 high and a value line spacing of 14, one line gives 16 and two give 28.
int DesktopStatusRow::heightForWidth(int width) const {
    const qreal title = QFontMetricsF(statusTitleFont()).height();
    const qreal lines = std::max<qsizetype>(1, valueLines(width).size());
    return int(std::ceil(std::max(title, lines * QFontMetricsF(statusValueFont()).lineSpacing())));
}

void DesktopStatusRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF titleMetrics(statusTitleFont());
    const QFontMetricsF valueMetrics(statusValueFont());
    const qreal side = Symbol::side(12);
    // Aligned on the first baseline: the symbol and title sit on the value's first line.
    const qreal lineHeight = std::max(titleMetrics.height(), valueMetrics.lineSpacing());
    Symbol::paint(painter, QRectF(0, (lineHeight - side) / 2, side, side),
                  ok_ ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                  ok_ ? Look::doneFill() : Look::textTertiary(), 12);
    const qreal titleX = side + rowGap;
    painter.setFont(statusTitleFont());
    painter.setPen(Look::textPrimary());
    painter.drawText(QRectF(titleX, 0, width() - titleX, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
    painter.setFont(statusValueFont());
    painter.setPen(Look::textSecondary());
    qreal y = 0;
    // Each line may use the full row width for its right alignment, since valueLines() has already
    // broken it to fit beside the title. Centring in lineHeight puts the first line level with the
    // title, and later ones follow at the value font's own spacing.
    for (const QString &line : valueLines(width())) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                         line);
        y += valueMetrics.lineSpacing();
    }
}

} // namespace overbrow
