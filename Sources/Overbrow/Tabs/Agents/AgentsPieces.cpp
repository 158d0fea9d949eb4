/*
 * Builds the small widgets that pages are put together from: selectable text that wraps and
 * shortens, buttons that paint themselves, a menu picker, a row that folds into two lines, and a
 * column that keeps its children by key. The painted buttons share one focus rule: focusInEvent
 * notes how focus came, and paintEvent draws the ring from that note. In the column, sync matches
 * widgets to keys, place decides whether the column holds them directly or in runs, and
 * StackLayout stacks them at their own heights. Heights are cached until a layout is invalidated,
 * and a generation count tells an enclosing layout that its copies are stale.
 */
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Foundation/ISO8601Date.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLayoutItem>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

namespace overbrow {

namespace {

// A wrapped text's preferred width before a layout offers it one.
constexpr int kPreferredWrapWidth = 320;
constexpr QChar kEllipsis(0x2026);

// Decides whether a focus ring is due. A click or the menu bar gives none. When a window becomes
// active again or a popup closes, focus merely returns, so the earlier answer in `current` stands.
// Tab, a shortcut, focus set from code and the remaining reasons count as keyboard.
bool focusFromKeyboard(const QFocusEvent *event, bool current) {
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return false;
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return current;
    return true;
}

} // namespace

// ----- AccessibleGroup

namespace {

// Gives a plain QWidget the Grouping role, so that assistive tools meet its children as one named
// group.
class GroupInterface : public QAccessibleWidget {
public:
    explicit GroupInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
};

// Qt asks the factories once for each class name up the object's inheritance chain, the most
// derived first. Comparing with the object's own class name answers on that first question, for
// subclasses of AccessibleGroup too. Null passes the object on to the other factories.
QAccessibleInterface *groupFactory(const QString &className, QObject *object) {
    auto *group = qobject_cast<AccessibleGroup *>(object);
    if (group && className == QLatin1String(object->metaObject()->className()))
        return new GroupInterface(group);
    return nullptr;
}

} // namespace

AccessibleGroup::AccessibleGroup(const QString &name, QWidget *parent) : QWidget(parent) {
    // The factory list belongs to the whole process, so the first group installs the factory and
    // later ones find it there.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(groupFactory); });
    setAccessibleName(name);
}

// ----- SelectableLabel

SelectableLabel::SelectableLabel(QString text, QFont font, QColor color, int maximumLines,
                                 QWidget *parent)
    : QLabel(parent), full_(std::move(text)), color_(std::move(color)),
      maxLines_(std::max(0, maximumLines)),
      measure_(std::make_unique<LookLabel>(QString(), font, color_)) {
    // Plain text, so that a text with tags in it shows them as written instead of being read as
    // rich text.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(font);
    // One line is the only limit with a fixed height. 0 (no limit, which a negative argument is
    // also turned into) and 2 or more let the height follow the width, so wrapping and the
    // policy's height-for-width go together.
    setWordWrap(maxLines_ != 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(maxLines_ != 1);
    setSizePolicy(policy);
    setColor(color_);
    relayout();
}

void SelectableLabel::setFullText(const QString &text) {
    // Compared with full_, since text() may hold the shortened form with line breaks put in.
    if (text == full_)
        return;
    full_ = text;
    relayout();
    updateGeometry();
}

// Both roles get the colour, so it holds whichever of them the text is drawn with. Starting from
// the current palette keeps the other roles as they are.
void SelectableLabel::setColor(const QColor &color) {
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color_);
    p.setColor(QPalette::Text, color_);
    setPalette(p);
}

// lines() treats only Qt::ElideMiddle specially; with another mode the shortening is left to
// measure_.
void SelectableLabel::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    relayout();
}

// Works out the lines shown at a width; relayout and heightForWidth both use it, so the text and
// its height agree. For a middle cut it first counts the lines without a limit: with a limit of 2,
// a text that wraps into 5 goes through middleCut, one that wraps into 2 stays whole. It is const
// but changes measure_, so the text and limit have to be set before each measurement.
QStringList SelectableLabel::lines(int width) const {
    width = std::max(1, width);
    QString text = full_;
    if (elide_ == Qt::ElideMiddle && maxLines_ > 0) {
        measure_->setText(full_);
        measure_->setMaximumLines(0);
        if (measure_->visibleLines(width).size() > maxLines_)
            text = middleCut(width);
    }
    // Set again even after a cut, because middleCut leaves measure_ holding its last trial text
    // and no limit.
    measure_->setText(text);
    measure_->setMaximumLines(maxLines_);
    return measure_->visibleLines(width);
}

// Searches by halves for the largest number of characters to keep, taking it that keeping fewer
// never needs more lines. It expects what lines() has checked: a limit above 0 and a text that
// does not fit in it.
QString SelectableLabel::middleCut(int width) const {
    // The most of both ends, about half from each, around one ellipsis, that still wraps into
    // the lines; its breaks read as blanks.
    QString flat = full_;
    // Each break becomes one blank, so positions keep their meaning and a "\r\n" leaves two
    // blanks. A break left in a kept end would use up one of the few lines.
    for (const QChar brk : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator),
                            QChar(QChar::ParagraphSeparator)})
        flat.replace(brk, QLatin1Char(' '));
    const auto cut = [&](qsizetype keep) {
        // The head gets the odd character: keep 7 of "abcdefghij" gives tail 3 and head 4, so
        // "abcd…hij".
        qsizetype tail = keep / 2;
        qsizetype head = keep - tail;
        // A character outside the basic plane takes two units. If the cut falls between them, the
        // half on the kept side is dropped too, since half a pair is not a valid character.
        if (head > 0 && flat.at(head - 1).isHighSurrogate())
            --head;
        if (tail > 0 && flat.at(flat.size() - tail).isLowSurrogate())
            --tail;
        return flat.left(head) + kEllipsis + flat.right(tail);
    };
    // No limit during the trials, so that visibleLines counts all the lines a trial needs and the
    // comparison below means something.
    measure_->setMaximumLines(0);
    const auto fits = [&](qsizetype keep) {
        measure_->setText(cut(keep));
        return measure_->visibleLines(width).size() <= maxLines_;
    };
    // No more than the lines could hold at twice the font's average width.
    const qreal average = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth());
    // Nothing above `high` is tried. With 2 lines, a width of 300 and an average of 6, that is 2 *
    // (50 + 4) * 2 = 216 characters, or one less than the text's length if that is smaller, as
    // something has to go. `low` is either 0 or a count that fitted; at 0 the result is the
    // ellipsis alone, which is not tested.
    qsizetype low = 0;
    qsizetype high =
        std::min<qsizetype>(flat.size() - 1, qsizetype(maxLines_ * (width / average + 4) * 2));
    while (low < high) {
        // The middle is rounded up so that the range shrinks at each step: with low 4 and high 5,
        // mid is 5, whereas rounding down would give 4 and repeat for ever once 4 fits.
        const qsizetype mid = low + (high - low + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return cut(low);
}

// Puts the shown text in place for the present width. The accessible name keeps the full text, so
// a screen reader is not given the shortened one. Without a limit QLabel gets the whole text and
// wraps it itself; otherwise the lines are worked out here and joined with hard breaks.
void SelectableLabel::relayout() {
    setAccessibleName(full_);
    if (maxLines_ == 0) {
        setText(full_);
        return;
    }
    setText(lines(width() > 0 ? width() : kPreferredWrapWidth).join(QLatin1Char('\n')));
}

void SelectableLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    // The hard breaks suit one width only and are worked out anew for the next. A label without a
    // limit holds none and is wrapped again by QLabel.
    if (maxLines_ != 0)
        relayout();
}

// Measured from full_ and not from the shown text, so that a label once shortened still asks for
// the room its whole text wants. The width is rounded up with one pixel to spare: 100.2 gives 102.
// Unless held to one line, the label asks for no more than kPreferredWrapWidth and for the height
// its lines need there.
QSize SelectableLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int natural = int(std::ceil(metrics.horizontalAdvance(full_))) + 1;
    const int lineHeight = int(std::ceil(metrics.height()));
    if (maxLines_ == 1)
        return {natural, lineHeight};
    const int width = std::min(natural, kPreferredWrapWidth);
    return {width, heightForWidth(width)};
}

// A one-line label may be squeezed to 12 pixels, or to its natural width if that is less. The
// others give no least width, as their height makes up for it.
QSize SelectableLabel::minimumSizeHint() const {
    const int lineHeight = int(std::ceil(QFontMetricsF(font()).height()));
    if (maxLines_ == 1)
        return {std::min(sizeHint().width(), 12), lineHeight};
    return {0, lineHeight};
}

bool SelectableLabel::hasHeightForWidth() const {
    return maxLines_ != 1;
}

// The number of lines times the line height rounded up: 3 lines of 14.6 pixels take 45.
int SelectableLabel::heightForWidth(int width) const {
    const int lineHeight = int(std::ceil(QFontMetricsF(font()).height()));
    if (maxLines_ == 1)
        return lineHeight;
    return int(lines(width).size()) * lineHeight;
}

// ----- CappedDataText

CappedDataText::CappedDataText(QString text, QColor color, int maximumLines, QString accessibleName,
                               QWidget *parent)
    : DataText(QString(), std::move(color), std::move(accessibleName), parent) {
    // At least one line, unlike SelectableLabel, where 0 lifts the limit. The base starts with an
    // empty text, so the limit is in place before the real text arrives.
    setMaximumLines(std::max(1, maximumLines));
    setText(std::move(text));
}

int CappedDataText::lineHeight() const {
    return int(std::ceil(QFontMetricsF(document()->defaultFont()).height()));
}

// The base draws the text first; when it is cut, a patch in the ground colour hides the right end
// of the last shown line and carries the ellipsis. With 3 lines of 15 pixels the patch runs from
// 30 to 45.
void CappedDataText::paintEvent(QPaintEvent *event) {
    DataText::paintEvent(event);
    if (!isCut())
        return;
    // The last shown line ends in an ellipsis over whatever it would have shown there.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(font);
    const qreal ellipsis = metrics.horizontalAdvance(QString(kEllipsis)) + 2;
    const qreal bottom = maximumLines() * lineHeight();
    const QRectF cover(viewport()->width() - ellipsis, bottom - lineHeight(), ellipsis,
                       lineHeight());
    // The patch has to match what lies behind the text or it would stand out as a block, so a
    // transparent background of its own is not enough and the colour is looked for in the parents'
    // overbrowGround property.
    QColor ground = palette().color(QPalette::Window);
    for (const QWidget *w = parentWidget(); w && ground.alpha() == 0; w = w->parentWidget())
        ground = w->property("overbrowGround").value<QColor>();
    // Falls back to the well colour, since a transparent patch would leave the letters showing
    // under the ellipsis.
    if (!ground.isValid() || ground.alpha() == 0)
        ground = TarnwickSurfaces::well();
    painter.fillRect(cover, ground);
    painter.setFont(font);
    painter.setPen(color());
    painter.drawText(cover, Qt::AlignRight | Qt::AlignVCenter, QString(kEllipsis));
}

// ----- PillButton

PillButton::PillButton(QString title, Style style, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(title);
    setAccessibleName(title);
    setFont(style_.font);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Calling an empty std::function throws, so without an action nothing is connected and the
    // clicked signal is left to the caller.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// The tint colours the text alone: the filled form takes the wait colour at 0.28 opacity whatever
// tint is given.
PillButton::Style PillButton::tinted(const QColor &tint, bool filled) {
    QColor fill = Look::wait();
    fill.setAlphaF(0.28);
    return {Look::sans(10, QFont::DemiBold),
            tint,
            filled ? fill : TarnwickSurfaces::well(),
            8,
            8,
            4,
            std::nullopt};
}

// The last value is the text colour when disabled. With it paintEvent draws a disabled pill in
// that ink instead of fading the text.
PillButton::Style PillButton::onWell() {
    return {Look::sans(10, QFont::DemiBold),
            Look::textPrimary(),
            TarnwickSurfaces::well(),
            8,
            8,
            4,
            Look::textTertiary()};
}

PillButton::Style PillButton::bare(const QFont &font, const QColor &text) {
    return {font, text, Qt::transparent, 4, 2, 1, std::nullopt};
}

void PillButton::setTitle(const QString &title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    // The size policy is fixed and the size comes from the title, so the layout has to be told, or
    // a longer title would be drawn in the old width.
    updateGeometry();
    update();
}

void PillButton::setStyle(const Style &style) {
    style_ = style;
    setFont(style_.font);
    updateGeometry();
    update();
}

// Padding counts on both sides before rounding up: a title 40.3 wide with a padding of 8 gives
// 56.3, so 57.
QSize PillButton::sizeHint() const {
    const QFontMetricsF metrics(style_.font);
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * style_.paddingH)),
            int(std::ceil(metrics.height() + 2 * style_.paddingV))};
}

QSize PillButton::minimumSizeHint() const {
    return sizeHint();
}

void PillButton::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = focusFromKeyboard(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void PillButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    // A negative radius asks for a capsule; the focus ring below has to make the same choice to
    // follow the edge.
    if (style_.radius < 0)
        LookShapes::fillCapsule(painter, bounds, style_.fill);
    else
        LookShapes::fill(painter, bounds, style_.radius, style_.fill);
    if (hasFocus() && keyboardFocus_) {
        const QColor ring = palette().color(QPalette::Highlight);
        if (style_.radius < 0)
            LookShapes::strokeCapsuleInside(painter, bounds, ring, 1);
        else
            LookShapes::strokeInside(painter, bounds, style_.radius, ring, 1);
    }
    // The opacity changes only after the fill and the ring are drawn, so the text alone fades. A
    // disabled pill with a disabledText uses that ink at full strength; without one it drops to
    // 0.4, and a pressed pill to 0.7.
    QColor ink = style_.text;
    if (!isEnabled() && style_.disabledText)
        ink = *style_.disabledText;
    else if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isDown())
        painter.setOpacity(0.7);
    painter.setFont(style_.font);
    painter.setPen(ink);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

// ----- MenuPicker

MenuPicker::MenuPicker(QString name, QString placeholder, QWidget *parent)
    : QAbstractButton(parent), placeholder_(std::move(placeholder)) {
    setAccessibleName(name);
    setFont(Look::sans(11));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MenuPicker::openMenu);
}

// Replaces the choices without emitting picked. A `current` that matches no option is kept, and
// the placeholder shows in its place.
void MenuPicker::setOptions(const QList<Option> &options, const QString &current) {
    options_ = options;
    current_ = current;
    setText(currentText());
    updateGeometry();
    update();
}

// The title of the first option with the current value, or an empty string, which sizeHint and
// paintEvent take as "nothing chosen".
QString MenuPicker::currentText() const {
    for (const Option &option : options_)
        if (option.value == current_)
            return option.title;
    return {};
}

// The new value is in place before picked goes out, so a slot that reads the picker sees it.
// Choosing the value already current emits picked as well.
void MenuPicker::choose(const QString &value) {
    current_ = value;
    setText(currentText());
    update();
    emit picked(value);
}

void MenuPicker::openMenu() {
    // Built anew at each opening, so it shows the options and check mark of that moment. popup()
    // returns at once, so the menu lives on the heap and deletes itself when closed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Option &option : options_) {
        QAction *action = menu->addAction(option.title);
        action->setCheckable(true);
        action->setChecked(option.value == current_);
        // A copy of the value, since setOptions may replace options_ while the menu is open.
        const QString value = option.value;
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// The 28 pixels beside the text are the 8 and 20 that paintEvent takes off its text rectangle;
// change them together or the text is elided at the preferred width.
QSize MenuPicker::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString shown = currentText().isEmpty() ? placeholder_ : currentText();
    return {int(std::ceil(metrics.horizontalAdvance(shown) + 8 + 12 + 8)),
            int(std::ceil(metrics.height() + 8))};
}

// May be squeezed to 40 pixels, because paintEvent elides the text to the width it gets.
QSize MenuPicker::minimumSizeHint() const {
    return {40, sizeHint().height()};
}

void MenuPicker::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = focusFromKeyboard(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void MenuPicker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    LookShapes::fill(painter, bounds, 8, TarnwickSurfaces::well());
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeInside(painter, bounds, 8, palette().color(QPalette::Highlight), 1);
    const bool chosen = !currentText().isEmpty();
    const QFontMetricsF metrics(font());
    const QRectF textRect = bounds.adjusted(8, 0, -20, 0);
    painter.setFont(font());
    painter.setPen(chosen ? Look::textSecondary() : Look::textTertiary());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(chosen ? currentText() : placeholder_, Qt::ElideRight,
                                        textRect.width()));
    // The 12-pixel box starts 18 from the right edge, which leaves 6 after it and 2 between it and
    // the text's 20-pixel margin.
    Symbol::paint(painter, QRectF(bounds.right() - 18, (bounds.height() - 12) / 2, 12, 12),
                  QStringLiteral("chevron.down"), Look::textTertiary(), 9);
}

// ----- DotView

DotView::DotView(QColor color, QWidget *parent) : QWidget(parent), color_(std::move(color)) {
    setFixedSize(7, 7);
}

void DotView::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void DotView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
}

// ----- DotPill

namespace {
// Shared by sizeHint and paintEvent, so that what is drawn matches the room asked for.
constexpr qreal kDotPillPadH = 12;
constexpr qreal kDotPillPadV = 7;
constexpr qreal kDot = 7;
constexpr qreal kDotGap = 5;
} // namespace

DotPill::DotPill(QString label, QColor dot, QString help, std::function<void()> action,
                 QWidget *parent)
    : QAbstractButton(parent), dot_(std::move(dot)) {
    setFont(Look::sans(13, QFont::DemiBold));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // `dot` has been moved into dot_ by now, so the member is passed.
    setState(label, dot_, help);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Compares the label, dot and help with what is shown, so that repeated calls with the same state
// cause no repaint. Only a new label asks for a new layout, as the colour and the help do not
// affect the size.
void DotPill::setState(const QString &label, const QColor &dot, const QString &help) {
    const bool resized = label != text();
    if (!resized && dot == dot_ && help == toolTip()) {
        // Nothing to draw anew.
        setAccessibleName(label);
        return;
    }
    setText(label);
    setAccessibleName(label);
    setToolTip(help);
    dot_ = dot;
    if (resized)
        updateGeometry();
    update();
}

// With a label 60 wide and 16 high this is 7 + 5 + 60 + 24 = 96 by 16 + 14 = 30. The dot sets the
// height only if it is taller than the text.
QSize DotPill::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(kDot + kDotGap + metrics.horizontalAdvance(text()) + 2 * kDotPillPadH)),
            int(std::ceil(std::max(kDot, metrics.height()) + 2 * kDotPillPadV))};
}

void DotPill::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = focusFromKeyboard(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void DotPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    LookShapes::fillCapsule(painter, bounds, TarnwickSurfaces::ghostPill());
    LookShapes::strokeCapsuleInside(painter, bounds, TarnwickSurfaces::cardHairline());
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeCapsuleInside(painter, bounds, palette().color(QPalette::Highlight), 1);
    // From here on the fading touches the dot and the label; the capsule and the ring are already
    // drawn.
    if (!isEnabled())
        painter.setOpacity(0.6);
    else if (isDown())
        painter.setOpacity(0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot_);
    painter.drawEllipse(QRectF(kDotPillPadH, (bounds.height() - kDot) / 2, kDot, kDot));
    painter.setFont(font());
    painter.setPen(Look::textPrimary());
    const qreal x = kDotPillPadH + kDot + kDotGap;
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ----- SplitRow

SplitRow::SplitRow(QWidget *leading, QWidget *trailing, int spacing, QWidget *parent)
    : QWidget(parent), leading_(leading), trailing_(trailing), spacing_(spacing) {
    // The row becomes the parent of both widgets, so they move and are destroyed with it.
    leading_->setParent(this);
    trailing_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SplitRow::setTrailing(Trailing trailing) {
    placement_ = trailing;
    place();
}

// Judged by the preferred widths, an exact fit included: 100 + 8 + 92 fits in 200. heightForWidth
// and place both ask here, so the height reserved matches the arrangement made.
bool SplitRow::fitsOneLine(int width) const {
    return leading_->sizeHint().width() + spacing_ + trailing_->sizeHint().width() <= width;
}

QSize SplitRow::sizeHint() const {
    const QSize a = leading_->sizeHint();
    const QSize b = trailing_->sizeHint();
    return {a.width() + spacing_ + b.width(), std::max(a.height(), b.height())};
}

// Since the parts can stand one under the other, the least width is that of the wider one, not the
// sum.
QSize SplitRow::minimumSizeHint() const {
    return {std::max(leading_->minimumSizeHint().width(), trailing_->minimumSizeHint().width()),
            std::max(leading_->sizeHint().height(), trailing_->sizeHint().height())};
}

// The spacing serves as the vertical gap too: parts 20 and 16 high with a spacing of 8 need 20 on
// one line and 44 on two.
int SplitRow::heightForWidth(int width) const {
    const int a = leading_->sizeHint().height();
    const int b = trailing_->sizeHint().height();
    return fitsOneLine(width) ? std::max(a, b) : a + spacing_ + b;
}

bool SplitRow::event(QEvent *event) {
    // A group that changes what it holds asks for room again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SplitRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// On one line both parts are centred on the taller one, at the top of the row. On two lines each
// is cut to the row's width, and a trailing part wider than the row starts at 0 rather than left
// of it.
void SplitRow::place() {
    const QSize a = leading_->sizeHint();
    const QSize b = trailing_->sizeHint();
    if (fitsOneLine(width())) {
        const int line = std::max(a.height(), b.height());
        leading_->setGeometry(0, (line - a.height()) / 2, std::min(a.width(), width()), a.height());
        const int x = placement_ == Trailing::atEnd ? width() - b.width() : a.width() + spacing_;
        trailing_->setGeometry(x, (line - b.height()) / 2, b.width(), b.height());
        return;
    }
    leading_->setGeometry(0, 0, std::min(a.width(), width()), a.height());
    const int x = placement_ == Trailing::atEnd ? std::max(0, width() - b.width()) : 0;
    trailing_->setGeometry(x, a.height() + spacing_, std::min(b.width(), width()), b.height());
}

// ----- HeightCachingColumn

HeightCachingColumn::HeightCachingColumn(QWidget *parent) : QVBoxLayout(parent) {}

// Looks the width up and on a miss overwrites the entries in turn. The reference is good only
// until the next miss or invalidate, so the callers read it at once.
const HeightCachingColumn::Entry &HeightCachingColumn::entryAt(int width) const {
    for (const Entry &entry : cache_)
        if (entry.width == width)
            return entry;
    // The box works out both for one width at a time; its minimum asks for the height again
    // (which is then known) and reads what that pass left.
    Entry &entry = cache_[next_++ % cache_.size()];
    // The entry must hold the width before the minimum is asked: that call comes back through the
    // virtual heightForWidth, and a lookup that missed would start the same work over without end.
    entry = {width, QVBoxLayout::heightForWidth(width), 0};
    entry.minimum = QVBoxLayout::minimumHeightForWidth(width);
    return entry;
}

int HeightCachingColumn::heightForWidth(int width) const {
    // -1 is Qt's answer for a layout whose height does not depend on its width; nothing is cached
    // then.
    if (!hasHeightForWidth())
        return -1;
    return entryAt(width).height;
}

int HeightCachingColumn::minimumHeightForWidth(int width) const {
    if (!hasHeightForWidth())
        return -1;
    return entryAt(width).minimum;
}

QSize HeightCachingColumn::sizeHint() const {
    // Once laid out, its preferred width is the one it has, whose height is known.
    QSize hint = QVBoxLayout::sizeHint();
    if (geometry().isValid())
        hint.setWidth(geometry().width());
    return hint;
}

// The count rises whenever the cache is emptied, so that heights kept elsewhere under the old
// count can be seen to be stale.
void HeightCachingColumn::invalidate() {
    ++generation_;
    cache_.fill(Entry{});
    QVBoxLayout::invalidate();
}

// ----- StackLayout

// The layout of a keyed column: its items one under the other, each as tall as it asks to be
// at the column's width, none stretched or squeezed to fill the column's own height.
class StackLayout : public QLayout, public CountedHeights {
public:
    StackLayout(QWidget *parent, int spacing) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
        // -1 marks a free entry. Entries left at zero would answer a question about width 0 with
        // height 0.
        heights_.fill({-1, 0});
    }
    // A layout owns its items and has to delete them. The widgets in them are not deleted here,
    // since a widget item does not own its widget.
    ~StackLayout() override {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override {
        items_.append(Slot::of(item));
        invalidate();
    }
    int count() const override { return int(items_.size()); }
    // Null past the end is part of QLayout's contract: callers walk the items until they get it.
    QLayoutItem *itemAt(int index) const override {
        return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
    }
    // Hands the item over to the caller, who has to delete it.
    QLayoutItem *takeAt(int index) override {
        if (index < 0 || index >= items_.size())
            return nullptr;
        QLayoutItem *item = items_.takeAt(index).item;
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    // Hidden items are left out together with their gap, so spacing comes only between shown ones:
    // heights 20 and 30 with a hidden item between them and a spacing of 6 give 56. A width not
    // yet known replaces the cached ones in turn.
    int heightForWidth(int width) const override {
        for (const auto &[at, height] : heights_)
            if (at == width)
                return height;
        int height = 0;
        int shown = 0;
        for (const Slot &slot : items_) {
            if (slot.item->isEmpty())
                continue;
            height += slot.heightAt(width) + (shown++ > 0 ? spacing() : 0);
        }
        heights_[next_++ % heights_.size()] = {width, height};
        return height;
    }
    // The same as the preferred height, because no item is squeezed below it.
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }

    // Once laid out, its preferred width is the one it has: the preferred height, asked at
    // that width, then costs no pass over the items at a width they were never given.
    QSize sizeHint() const override {
        QSize hint = total(&QLayoutItem::sizeHint);
        if (geometry().isValid())
            hint.setWidth(geometry().width());
        return hint;
    }
    QSize minimumSize() const override { return total(&QLayoutItem::minimumSize); }

    // Goes down from the top with the heights the slots give; room left over stays empty at the
    // bottom. An item narrower than the column by its maximum width keeps to the left and is asked
    // for its height at that narrower width.
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        int y = rect.top();
        for (const Slot &slot : items_) {
            if (slot.item->isEmpty())
                continue;
            const int width = std::min(rect.width(), slot.item->maximumSize().width());
            const int height = slot.heightAt(width);
            slot.item->setGeometry(QRect(rect.left(), y, width, height));
            y += height + spacing();
        }
    }

    void invalidate() override {
        // Raising the count lets a StackLayout that holds this one's widget drop the heights it
        // kept for it.
        ++generation_;
        heights_.fill({-1, 0});
        QLayout::invalidate();
    }
    quint64 heightGeneration() const override { return generation_; }

    QList<QWidget *> widgets() const {
        QList<QWidget *> held;
        held.reserve(items_.size());
        for (const Slot &slot : items_)
            held.append(slot.item->widget());
        return held;
    }

    // Puts the widgets in this order, taking in the ones it does not hold yet.
    void arrange(const QList<QWidget *> &order) {
        // An unchanged order leaves the layout valid and its cached heights in use.
        if (order == widgets())
            return;
        QHash<QWidget *, qsizetype> held;
        for (qsizetype i = 0; i < items_.size(); ++i)
            held.insert(items_[i].item->widget(), i);
        QList<Slot> next;
        next.reserve(order.size());
        for (QWidget *widget : order) {
            // A widget that stays keeps its slot, with the heights already known. Taking it out of
            // `held` leaves there just the ones that are not in the new order.
            if (const auto at = held.constFind(widget); at != held.cend()) {
                next.append(items_[*at]);
                held.erase(at);
                continue;
            }
            // Qt takes the widget out of the layout that held it before and gives it this layout's
            // parent, so one that moves between runs needs no step at its old run.
            addChildWidget(widget);
            // Shown with the change that brings it, not on a later turn with a paint of its own.
            if (parentWidget() && parentWidget()->isVisible() &&
                !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                widget->show();
            next.append(Slot::of(new QWidgetItemV2(widget)));
        }
        // Only the items go; their widgets are left to the caller. This comes before items_ is
        // replaced, because the positions in `held` refer to the old list.
        for (const qsizetype left : std::as_const(held))
            delete items_[left].item;
        items_ = std::move(next);
        invalidate();
    }

private:
    // An item, and what it was last asked: a widget whose own layout counts its changes keeps
    // its heights here until it changes, however many widths a pass tries.
    struct Slot {
        QLayoutItem *item = nullptr;
        const CountedHeights *column = nullptr;
        mutable quint64 generation = 0;
        mutable std::array<std::pair<int, int>, 8> heights{};
        mutable std::size_t next = 0;

        // The layout is looked up once, so a widget should have its layout before it is added and
        // keep it while held. Without a layout that counts its changes `column` is null, and
        // heightAt then asks the item each time.
        static Slot of(QLayoutItem *item) {
            Slot slot{item};
            if (QWidget *widget = item->widget())
                slot.column = dynamic_cast<const CountedHeights *>(widget->layout());
            slot.heights.fill({-1, 0});
            return slot;
        }
        int heightAt(int width) const {
            if (!column)
                return ask(width);
            // A different count means the widget's layout has changed since, so none of the kept
            // heights can be used.
            if (column->heightGeneration() != generation) {
                generation = column->heightGeneration();
                heights.fill({-1, 0});
            }
            for (const auto &[at, height] : heights)
                if (at == width)
                    return height;
            const int height = ask(width);
            heights[next++ % heights.size()] = {width, height};
            return height;
        }
        int ask(int width) const {
            if (item->hasHeightForWidth())
                return item->heightForWidth(width);
            return item->sizeHint().height();
        }
    };

    // Adds up either the preferred or the minimum sizes, as the caller picks: the widest width and
    // the sum of the heights, with gaps between shown items only.
    QSize total(QSize (QLayoutItem::*size)() const) const {
        int width = 0;
        int height = 0;
        int shown = 0;
        for (const Slot &slot : items_) {
            QLayoutItem *item = slot.item;
            if (item->isEmpty())
                continue;
            const QSize one = (item->*size)();
            width = std::max(width, one.width());
            height += one.height() + (shown++ > 0 ? spacing() : 0);
        }
        return {width, height};
    }

    QList<Slot> items_;
    mutable std::array<std::pair<int, int>, 32> heights_;
    mutable std::size_t next_ = 0;
    quint64 generation_ = 0;
};

namespace {

// Runs of a long column hold this many widgets; a column of up to twice as many holds them
// itself.
constexpr qsizetype kRun = 16;

} // namespace

// ----- KeyedColumn

KeyedColumn::KeyedColumn(int spacing, QWidget *parent) : QWidget(parent), spacing_(spacing) {
    column_ = new StackLayout(this, spacing);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout around the column would not ask for its height at a given
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Matches widgets to keys in two passes. Keys that stay keep their widgets and get `update`; the
// others get a leftover widget that `reuse` accepts, or a new one from `make`. `update` is not
// called for these, so `reuse` has to bring the widget up to date itself before it says yes. The
// numbers passed are positions in `given`.
void KeyedColumn::sync(const QStringList &given, const std::function<QWidget *(int)> &make,
                       const std::function<void(QWidget *, int)> &update,
                       const std::function<bool(QWidget *, int)> &reuse) {
    // A key given twice still gets a widget of its own for each time, so that none is lost
    // between syncs: the later ones are told apart by their count.
    QStringList keys = given;
    QHash<QString, int> seen;
    for (QString &key : keys)
        if (const int times = seen[key]++; times > 0)
            key += QChar(0) + QString::number(times);
    QHash<QString, QWidget *> next;
    next.reserve(keys.size());
    QList<int> fresh;
    for (int i = 0; i < keys.size(); ++i) {
        // Taken out of byKey_, so that after the loop only the widgets of vanished keys are left
        // there. New keys wait in `fresh` until those are known.
        QWidget *widget = byKey_.take(keys[i]);
        if (!widget) {
            fresh.append(i);
            continue;
        }
        if (update)
            update(widget, i);
        next.insert(keys[i], widget);
    }
    // The widgets of the keys that went, last shown first: a new key takes one of them over
    // when it can, else gets one of its own.
    QList<QWidget *> gone;
    for (auto it = keys_.crbegin(); it != keys_.crend(); ++it)
        if (QWidget *widget = byKey_.take(*it))
            gone.append(widget);
    gone += byKey_.values();
    for (const int i : std::as_const(fresh)) {
        QWidget *widget = nullptr;
        for (qsizetype g = 0; reuse && !widget && g < gone.size(); ++g)
            if (reuse(gone[g], i)) {
                widget = gone.takeAt(g);
                // A new widget in the runs' eyes: it joins the run of the one before it.
                runOf_.remove(widget);
            }
        if (!widget)
            widget = make(i);
        next.insert(keys[i], widget);
    }
    // byKey_ and keys_ are both replaced before widgets() is called, as it reads the two together.
    byKey_ = std::move(next);
    if (keys != keys_ || !gone.isEmpty()) {
        keys_ = keys;
        place(widgets());
    }
    // By now place has taken these out of the layouts. They vanish at once but are deleted only
    // from the event loop, so a sync begun in one's own signal does not destroy it in the middle
    // of its handler.
    for (QWidget *widget : gone) {
        runOf_.remove(widget);
        widget->hide();
        widget->deleteLater();
    }
}

void KeyedColumn::setHoldsRuns(bool runs) {
    if (runs == holdsRuns_)
        return;
    holdsRuns_ = runs;
    place(widgets());
}

QWidget *KeyedColumn::makeRun() {
    auto *run = new QWidget;
    // The run gets its layout before it joins the column, as Slot::of looks for one at that
    // moment; this is what lets the column keep the run's heights.
    new StackLayout(run, spacing_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    run->setSizePolicy(policy);
    return run;
}

// Long columns are split into runs so that a change in one run leaves the heights kept for the
// others in use. The two limits differ on purpose of stability: 33 widgets are split into 16, 16
// and 1, a drop to 20 keeps the runs, and only 16 or fewer go back to a plain column. A length
// hovering around one limit thus does not switch back and forth.
void KeyedColumn::place(const QList<QWidget *> &order) {
    const auto runLayout = [](QWidget *run) { return static_cast<StackLayout *>(run->layout()); };
    if (runs_.isEmpty() && (!holdsRuns_ || order.size() <= 2 * kRun)) {
        column_->arrange(order);
        return;
    }
    if (!holdsRuns_ || order.size() <= kRun) {
        // Short again: the column holds its widgets itself.
        column_->arrange(order);
        for (QWidget *run : std::as_const(runs_))
            run->deleteLater();
        runs_.clear();
        runOf_.clear();
        return;
    }
    // The widgets that stay, run by run, and whether the order keeps them so.
    QSet<QWidget *> wanted(order.cbegin(), order.cend());
    QList<QList<QWidget *>> kept;
    QList<QWidget *> keptInOrder;
    for (QWidget *run : std::as_const(runs_)) {
        QList<QWidget *> stays;
        for (QWidget *widget : runLayout(run)->widgets())
            if (wanted.contains(widget) && runOf_.contains(widget))
                stays.append(widget);
        keptInOrder += stays;
        kept.append(std::move(stays));
    }
    QList<QWidget *> oldInOrder;
    for (QWidget *widget : order)
        if (runOf_.contains(widget))
            oldInOrder.append(widget);

    QList<QList<QWidget *>> into;
    QList<QWidget *> runs;
    // Equal lists mean the survivors follow each other as before. With runs (a b) and (c d), the
    // order a x c d gives a c d on both sides and the runs stay; c a d gives c a d against a c d
    // and everything is shared out again.
    if (runs_.isEmpty() || oldInOrder != keptInOrder) {
        // A new order: the widgets are shared out into runs afresh.
        for (qsizetype i = 0; i < order.size(); i += kRun) {
            // `runs` and `into` grow together, one list of widgets for each run. Existing run
            // widgets are used first: 40 widgets fill runs of 16, 16 and 8.
            runs.append(i / kRun < runs_.size() ? runs_[i / kRun] : makeRun());
            into.append(order.mid(i, kRun));
        }
        // The surplus runs still hold widgets here, but deletion waits for the event loop, and the
        // arrange calls below have moved the wanted ones out by then.
        for (qsizetype i = runs.size(); i < runs_.size(); ++i)
            runs_[i]->deleteLater();
    } else {
        // The widgets that stay keep their runs; a new one joins the run of the widget before
        // it, and the ones before every other go into the first run, or runs of their own.
        QList<QList<QWidget *>> placed(kept.size());
        QList<QWidget *> front;
        // -1 until the first widget that already has a run; new widgets met before it go to
        // `front`.
        qsizetype current = -1;
        for (QWidget *widget : order) {
            if (const auto at = runOf_.constFind(widget); at != runOf_.cend()) {
                current = runs_.indexOf(*at);
                placed[current].append(widget);
            } else if (current < 0) {
                front.append(widget);
            } else {
                // kRun is not applied here, so a run can grow past 16 as new widgets join it.
                placed[current].append(widget);
            }
        }
        // Joins the first run if the two fit together: 5 new ones before a run of 10 make 15,
        // while 8 would make 18 and get a run of their own in front.
        if (!front.isEmpty() && !placed.isEmpty() && placed[0].size() + front.size() <= kRun) {
            placed[0] = front + placed[0];
            front.clear();
        }
        for (qsizetype i = 0; i < front.size(); i += kRun) {
            runs.append(makeRun());
            into.append(front.mid(i, kRun));
        }
        for (qsizetype i = 0; i < runs_.size(); ++i) {
            // A run with none of its widgets left is dropped instead of staying as an empty item
            // in the column.
            if (placed[i].isEmpty()) {
                runs_[i]->deleteLater();
                continue;
            }
            runs.append(runs_[i]);
            into.append(placed[i]);
        }
    }
    // Rebuilt from the final lists, so that it names just the widgets now in runs. The runs are
    // filled before the column takes them in, in order.
    runOf_.clear();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        runLayout(runs[i])->arrange(into[i]);
        for (QWidget *widget : std::as_const(into[i]))
            runOf_.insert(widget, runs[i]);
    }
    runs_ = runs;
    column_->arrange(runs_);
}

// Null for a key that is not held.
QWidget *KeyedColumn::widget(const QString &key) const {
    return byKey_.value(key);
}

QList<QWidget *> KeyedColumn::widgets() const {
    QList<QWidget *> ordered;
    for (const QString &key : keys_)
        ordered << byKey_.value(key);
    return ordered;
}

// ----- SwitchButton

SwitchButton::SwitchButton(const QString &name, QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(name);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// QAbstractButton calls this on a click. As the base is not called, isChecked() stays as it was
// until the owner calls setChecked, so a request that is turned down needs nothing undone.
void SwitchButton::nextCheckState() {
    // The position follows the value it stands for, not the press.
    emit requested(!isChecked());
}

void SwitchButton::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = focusFromKeyboard(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void SwitchButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    LookShapes::fillCapsule(
        painter, track, isChecked() ? TarnwickSurfaces::statusGreen() : TarnwickSurfaces::well());
    LookShapes::strokeCapsuleInside(painter, track, TarnwickSurfaces::cardHairline());
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeCapsuleInside(painter, track, palette().color(QPalette::Highlight), 1);
    // The knob leaves 2 pixels all round: a button 20 high has a track of 19 and a knob of 15.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? Look::textPrimary() : Look::textTertiary());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// ----- SymbolButton

SymbolButton::SymbolButton(QString symbol, qreal size, QColor color, int frame, QString name,
                           QWidget *parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)),
      frame_(frame) {
    setAccessibleName(name);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(frame_, frame_);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = focusFromKeyboard(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void SymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn before the opacity drops, so the ring stays at full strength on a pressed button.
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeInside(painter, rect(), 6, palette().color(QPalette::Highlight), 1);
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isDown())
        painter.setOpacity(0.7);
    Symbol::paint(painter, QRectF(rect()), symbol_, color_, size_);
}

QString timeOfDay(IntakeTime time) {
    // Rounded down to whole microseconds, so the time shown is never later than the one given.
    const QDateTime at =
        iso8601::fromTimestamp(std::chrono::floor<std::chrono::microseconds>(time));
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // The long form names the time zone; the time of day alone is wanted.
    format.remove(QLatin1Char('t'));
    return QLocale().toString(at.toLocalTime().time(), format.trimmed());
}

// Comes without a parent, so the caller has to give it one or delete it. A long message is cut to
// two lines, while its accessible name keeps the whole.
SelectableLabel *errorLine(const QString &text) {
    return new SelectableLabel(text, Look::sans(9), Look::waitFill(), 2);
}

LookLabel *sectionCaption(const QString &text, const QString &help) {
    auto *label = new LookLabel(text, Look::sans(9, QFont::DemiBold), Look::textTertiary());
    label->setToolTip(help);
    return label;
}

} // namespace overbrow
