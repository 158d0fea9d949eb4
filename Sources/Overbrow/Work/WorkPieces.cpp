/*
 * Implements the small widgets the work views are assembled from, most of them painted by hand.
 * Colours are mostly held as dynamic values and resolved with current() at paint time, so a new
 * appearance needs only a repaint, or for WorkLabel a new palette. Widgets that show keyboard
 * focus pass their focus-in events to a WorkFocusMark, ask it while painting whether a ring is
 * due, and draw it with paintWorkFocusRing(). The functions near the end rebuild a window's tab
 * order and create plain layouts.
 */
#include "Overbrow/Work/WorkPieces.h"

#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Design/TarnwickMark.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkRules.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

// Starts from the application's font, so the family follows the platform and only size and weight
// are set here.
QFont WorkFont::system(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// ---- WorkLabel

WorkLabel::WorkLabel(const QString &text, int pixelSize, QFont::Weight weight,
                     std::optional<WorkDynamicColor> color, QWidget *parent)
    : QLabel(parent), full_(text), color_(color) {
    // Plain text keeps markup in a title or name from being rendered: "<b>" appears as typed.
    setTextFormat(Qt::PlainText);
    setFont(WorkFont::system(pixelSize, weight));
    setText(text);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyColor();
}

// Changes the label and returns it, so that calls can be chained on a new label; the next three
// methods do the same.
WorkLabel *WorkLabel::wrapping() {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapped text asks its layout for the height its width needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    return this;
}

WorkLabel *WorkLabel::elided() {
    elide_ = true;
    // With its width ignored, the layout may make the label narrower than its text. Otherwise the
    // text would hold its column open and never be cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    updateElision();
    return this;
}

WorkLabel *WorkLabel::selectable() {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    return this;
}

WorkLabel *WorkLabel::tracking(qreal points) {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, points);
    setFont(f);
    return this;
}

void WorkLabel::setColor(std::optional<WorkDynamicColor> color) {
    color_ = color;
    applyColor();
}

// An eliding label must get its text here and not through setText(): full_ is what the next resize
// cuts from, so a text set directly would be replaced by the old one.
void WorkLabel::setFullText(const QString &text) {
    full_ = text;
    if (elide_)
        updateElision();
    else
        setText(text);
}

QSize WorkLabel::minimumSizeHint() const {
    // The text now shown must not count as a minimum width, or the label could not shrink any
    // further.
    if (elide_)
        return QSize(0, QLabel::minimumSizeHint().height());
    return QLabel::minimumSizeHint();
}

void WorkLabel::changeEvent(QEvent *event) {
    // The label keeps its own text colour: a new application palette reaches it as a change
    // of its palette, after which the colour of the new appearance is applied.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColor();
    QLabel::changeEvent(event);
    // Another font has other letter widths, so the place to cut is measured again, after the base
    // class has handled the change.
    if (event->type() == QEvent::FontChange && elide_)
        updateElision();
}

void WorkLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    if (elide_)
        updateElision();
}

void WorkLabel::applyColor() {
    QPalette p = palette();
    const QColor c = color_ ? color_->current() : WorkColor::ink.current();
    // Stops a loop: setPalette() sends a palette change, which comes back here through
    // changeEvent(). The attribute is tested as well, because colours that match only by
    // inheritance would change with the parent's palette.
    if (p.color(QPalette::WindowText) == c && p.color(QPalette::Text) == c &&
        testAttribute(Qt::WA_SetPalette))
        return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void WorkLabel::updateElision() {
    // Cuts the full text rather than the shown one, so a label that grows wider gets its letters
    // back.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()));
    // Setting a text makes the layout recompute, which can resize the label and lead here again;
    // an unchanged text ends that.
    if (shown != text())
        setText(shown);
}

// ---- Focus

namespace {
// One value for the whole application, beside the flag each mark keeps: how the focus last moved,
// reduced to mouse or other.
Qt::FocusReason lastFocusReason = Qt::MouseFocusReason;
} // namespace

void WorkFocusMark::focusIn(const QFocusEvent *event) {
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::MenuBarFocusReason:
        keyboard_ = false;
        lastFocusReason = Qt::MouseFocusReason;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // The focus comes back to where it was: it keeps its mark.
        break;
    // Tab, shortcuts and focus set from code all count as keyboard use, so setFocus() called
    // without a reason brings up the mark.
    default:
        keyboard_ = true;
        lastFocusReason = Qt::OtherFocusReason;
        break;
    }
}

// Gives either the mouse reason or the other reason. Passed on to setFocus(), it makes focusIn()
// on the next widget reach the same verdict as the last move.
Qt::FocusReason WorkFocusMark::lastReason() {
    return lastFocusReason;
}

void paintWorkFocusRing(QPainter &painter, const QRectF &rect, qreal radius,
                        std::optional<QColor> color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor pen = color.value_or(WorkColor::ink.current());
    // Only the default ink is softened; a colour from the caller is drawn as given.
    if (!color)
        pen.setAlphaF(0.55);
    painter.setPen(QPen(pen, 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen covers one pixel on each side of its path, so the path runs 1 pixel in to stay
    // within the rectangle: 100 by 30 is drawn along 98 by 28.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

namespace {

// The ring over a scrolled area, above its content and out of the way of the pointer.
class FocusOverlay : public QWidget {
public:
    // Being a child of the area, the overlay moves and dies with it. It starts hidden and learns
    // of focus and size changes only through the event filter.
    explicit FocusOverlay(QWidget *area) : QWidget(area), area_(area) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        WorkAccessibility::markDecorative(this);
        hide();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == area_) {
            switch (event->type()) {
            case QEvent::FocusIn:
                // The mark has to know the reason before follow() asks it whether to show the
                // ring.
                mark_.focusIn(static_cast<QFocusEvent *>(event));
                follow();
                break;
            case QEvent::FocusOut:
            case QEvent::Resize:
                follow();
                break;
            default:
                break;
            }
        }
        // The filter only watches: the base class returns false here, so the area still receives
        // the event.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        paintWorkFocusRing(painter, rect(), 6);
    }

private:
    void follow() {
        setGeometry(area_->rect());
        const bool shown = mark_.isShown(area_);
        setVisible(shown);
        // Raised each time it is shown, since children added to the area later would otherwise lie
        // above the ring.
        if (shown)
            raise();
    }

    QWidget *area_;
    WorkFocusMark mark_;
};

} // namespace

// The area owns the new overlay, so no pointer is kept. Call this once for an area, as each call
// adds another overlay.
void workShowKeyboardFocus(QWidget *area) {
    new FocusOverlay(area);
}

// ---- WorkFrame

void paintWorkHighlight(QPainter &painter, const QRectF &rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(WorkColor::orange.current(), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 10, 10);
    painter.restore();
}

WorkFrame::WorkFrame(std::optional<WorkDynamicColor> fill, std::optional<WorkDynamicColor> stroke,
                     qreal radius, QWidget *parent)
    : QWidget(parent), fill_(fill), stroke_(stroke), radius_(radius) {
    setAttribute(Qt::WA_StyledBackground, false);
    WorkAccessibility::install();
}

// A frame becomes pressable when something first connects to clicked. Until then this class gives
// it no focus policy and ignores its keys, so frames that are mere background stay out of the tab
// order. Disconnecting does not undo this here.
void WorkFrame::connectNotify(const QMetaMethod &signal) {
    QWidget::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&WorkFrame::clicked) && !pressable_) {
        pressable_ = true;
        setFocusPolicy(Qt::StrongFocus);
    }
}

void WorkFrame::press() {
    if (pressable_ && isEnabled())
        emit clicked();
}

void WorkFrame::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Repeats are left out because a key held down would otherwise click again and again. Other
    // keys go to the base class, which lets the parent have them.
    if (pressable_ && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkFrame::focusInEvent(QFocusEvent *event) {
    // The reason is recorded before the repaint, in which paintEvent() asks for it.
    focus_.focusIn(event);
    QWidget::focusInEvent(event);
    update();
}

void WorkFrame::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

void WorkFrame::setHighlighted(bool on) {
    if (highlighted_ == on)
        return;
    highlighted_ = on;
    // The property mirrors the flag for code that knows the frame only as a QObject.
    setProperty("workSelected", on);
    update();
}

void WorkFrame::setFill(std::optional<WorkDynamicColor> fill) {
    fill_ = fill;
    update();
}

void WorkFrame::setIdentity(const QString &id) {
    setProperty("workIdentity", id);
}

void WorkFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each edge puts the 1-pixel border on whole pixels and keeps it sharp: a
    // frame 100 wide is stroked from 0.5 to 99.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(stroke_ ? QPen(stroke_->current(), 1) : Qt::NoPen);
    painter.setBrush(fill_ ? QBrush(fill_->current()) : Qt::NoBrush);
    if (fill_ || stroke_)
        painter.drawRoundedRect(r, radius_, radius_);
    // Highlight and ring are drawn after the fill to lie on top of it. They are independent, and
    // when both show the ring covers the highlight.
    if (highlighted_)
        paintWorkHighlight(painter, rect());
    // The ring's radius is at least 4, so a frame with square corners still gets a slightly
    // rounded ring.
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, rect(), std::max<qreal>(radius_, 4));
}

void WorkFrame::mousePressEvent(QMouseEvent *event) {
    // An accepted press makes this widget grab the mouse, so the release arrives here even when
    // the pointer has left the frame. Other buttons go to the base class and on to the parent.
    pressed_ = event->button() == Qt::LeftButton;
    if (pressed_)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void WorkFrame::mouseReleaseEvent(QMouseEvent *event) {
    // A click is a press and a release both inside the frame.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Reset before the signal, and no member is touched after it, so a slot that runs an event
    // loop of its own finds the frame ready for the next press.
    pressed_ = false;
    if (click)
        emit clicked();
    else
        QWidget::mouseReleaseEvent(event);
}

void WorkFrame::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}

// ---- WorkBrandMark

WorkBrandMark::WorkBrandMark(qreal size, QWidget *parent) : QWidget(parent), size_(size) {
    setFixedSize(sizeHint());
    WorkAccessibility::markDecorative(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize WorkBrandMark::sizeHint() const {
    return QSize(qRound(size_), qRound(size_));
}

void WorkBrandMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TarnwickBrand::cream());
    const qreal radius = 0.3 * size_;
    painter.drawRoundedRect(QRectF(0, 0, size_, size_), radius, radius);
    // The mark fills 86 percent of the square and is centred: at size 50 it is 43 wide with 3.5 on
    // each side, over corners of radius 15.
    const qreal side = 0.86 * size_;
    const qreal inset = (size_ - side) / 2;
    TarnwickMark::paint(painter, QRectF(inset, inset, side, side), TarnwickBrand::mark());
}

// ---- WorkAvatar

WorkAvatar::WorkAvatar(const QString &title, qreal size, QWidget *parent)
    : QWidget(parent), letter_(letter(title)), size_(size) {
    setFixedSize(sizeHint());
    WorkAccessibility::markDecorative(this);
}

QSize WorkAvatar::sizeHint() const {
    return QSize(qRound(size_), qRound(size_));
}

void WorkAvatar::setTitle(const QString &title) {
    const QString shown = letter(title);
    // A new title often keeps its first letter, as from "Lamp" to "Lake", and then nothing needs
    // repainting.
    if (shown == letter_)
        return;
    letter_ = shown;
    update();
}

QString WorkAvatar::letter(const QString &title) {
    // The first user-perceived character, combining marks and all.
    const QStringList characters = Text::graphemes(title);
    // An empty title still gets a sign to draw, so letter_ is never empty.
    if (characters.isEmpty())
        return QStringLiteral("·");
    return characters.first().toUpper();
}

// Two letters have a pair of their own, background first and then letter; everything else, the dot
// included, shares the last pair. The comparison expects the upper-case form that letter() gives.
WorkAvatar::Colors WorkAvatar::colors(const QString &letter) {
    if (letter == QLatin1String("L"))
        return {0xCFDBD7, 0x536F69};
    if (letter == QLatin1String("O"))
        return {0xDDD5E4, 0x756380};
    return {0xE6AA80, 0x5F342B};
}

void WorkAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors(letter_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(WorkColor::dynamic(c.background).current());
    const qreal radius = 0.32 * size_;
    painter.drawRoundedRect(QRectF(0, 0, size_, size_), radius, radius);
    painter.setPen(WorkColor::dynamic(c.letter).current());
    // The letter is 38 percent of the size, so size 30 gives 11 pixels. The lower bound of 1
    // matters because a font refuses a pixel size of zero.
    painter.setFont(WorkFont::system(std::max(1, qRound(0.38 * size_)), QFont::ExtraBold));
    painter.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, letter_);
}

// ---- WorkStateLabel

WorkStateLabel::WorkStateLabel(const WorkItem &item, QWidget *parent)
    : WorkLabel(text(item), 10, QFont::Bold, color(item.status), parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WorkStateLabel::setItem(const WorkItem &item) {
    setFullText(text(item));
    setColor(color(item.status));
}

QString WorkStateLabel::text(const WorkItem &item) {
    using S = WorkItem::Status;
    // Paused and open items show their bare text; the other states put a dot before it, as in "●
    // Working".
    if (item.status == S::paused || item.status == S::open)
        return item.statusText;
    return QStringLiteral("● ") + item.statusText;
}

WorkDynamicColor WorkStateLabel::color(WorkItem::Status status) {
    using S = WorkItem::Status;
    // Without a default case the compiler can point out a status that was added but not handled
    // here; the return after the switch covers values outside the enum.
    switch (status) {
    case S::needsInput:
    case S::ready:
        return WorkColor::amber;
    case S::working:
        return WorkColor::green;
    case S::paused:
    case S::open:
        return WorkColor::faint;
    }
    return WorkColor::faint;
}

// ---- WorkSectionLabel

WorkSectionLabel::WorkSectionLabel(const QString &text, const std::optional<QString> &trailing,
                                   QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *label = (new WorkLabel(text.toUpper(), 10, QFont::Bold, WorkColor::faint))->tracking(1);
    row->addWidget(label);
    row->addStretch(1);
    if (trailing)
        row->addWidget(new WorkLabel(*trailing, 10, QFont::Bold, WorkColor::accentText));
    // The accessible name keeps the case it was given, as the capitals are only for show. "Goal"
    // with a trailing "3" is announced as "Goal 3".
    setAccessibleName(trailing ? text + QLatin1Char(' ') + *trailing : text);
    WorkAccessibility::markHeading(this);
}

// ---- WorkButtonStyle and WorkButton

std::optional<WorkDynamicColor> WorkButtonStyle::fill() const {
    switch (kind) {
    case Kind::primary:
        return WorkColor::orange;
    case Kind::dark:
        return WorkColor::brown;
    case Kind::plain:
        return WorkColor::card;
    }
    return std::nullopt;
}

// Returns a colour already resolved for the present appearance, unlike fill() and stroke(), so it
// should be asked for at each paint and not stored.
QColor WorkButtonStyle::label() const {
    switch (kind) {
    case Kind::primary:
        return Qt::white;
    case Kind::dark:
        return WorkColor::surface.current();
    case Kind::plain:
        return WorkColor::body.current();
    }
    return Qt::white;
}

std::optional<WorkDynamicColor> WorkButtonStyle::stroke() const {
    if (kind == Kind::plain)
        return WorkColor::line;
    return std::nullopt;
}

WorkButton::WorkButton(const QString &title, WorkButtonStyle::Kind kind, QWidget *parent)
    : QAbstractButton(parent), style_{kind} {
    setText(title);
    setFont(WorkFont::system(11, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 12 pixels at each side of the text and 8 above and below: a text of 60 by 14 makes a
    // button of 84 by 30. The fixed size policy lets layouts use exactly this.
    return QSize(fm.horizontalAdvance(text()) + 24, fm.height() + 16);
}

void WorkButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity applies to everything painted after it, so fill, border, text and ring fade together
    // while the button is held.
    if (isDown())
        painter.setOpacity(0.75);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto fill = style_.fill();
    const auto stroke = style_.stroke();
    painter.setBrush(fill ? QBrush(fill->current()) : Qt::NoBrush);
    painter.setPen(stroke ? QPen(stroke->current(), 1) : Qt::NoPen);
    painter.drawRoundedRect(r, 7, 7);
    painter.setPen(style_.label());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (focus_.isShown(this)) {
        // On a filled button the ring takes the label's colour, a little inside the edge.
        if (style_.kind == WorkButtonStyle::Kind::plain)
            paintWorkFocusRing(painter, rect(), 7);
        else
            paintWorkFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 5, style_.label());
    }
}

void WorkButton::focusInEvent(QFocusEvent *event) {
    // Recorded ahead of the base class, which asks for the repaint that draws the ring.
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

WorkTextButton::WorkTextButton(const QString &title, int pixelSize, QFont::Weight weight,
                               WorkDynamicColor color, QWidget *parent)
    : QAbstractButton(parent), color_(color) {
    setText(title);
    setFont(WorkFont::system(pixelSize, weight));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkTextButton::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 2, fm.height());
}

void WorkTextButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // With no fill to darken, the fading text is the only sign that the button is held down.
    if (isDown())
        painter.setOpacity(0.6);
    painter.setPen(color_.current());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, rect(), 3);
}

void WorkTextButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

// ---- WorkMenuButton

WorkMenuButton::WorkMenuButton(QWidget *parent) : QToolButton(parent) {
    setAutoRaise(true);
    // A press opens the menu at once, so the button has no click action apart from it.
    setPopupMode(QToolButton::InstantPopup);
    WorkAccessibility::install();
}

void WorkMenuButton::paintEvent(QPaintEvent *event) {
    // The base class must finish first: its drawing would cover the ring, and two painters cannot
    // be active on one widget.
    QToolButton::paintEvent(event);
    if (focus_.isShown(this)) {
        QPainter painter(this);
        paintWorkFocusRing(painter, rect(), 5);
    }
}

void WorkMenuButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QToolButton::focusInEvent(event);
}

// ---- WorkBlank

WorkBlank::WorkBlank(const QString &glyph, const QString &title, const QString &text,
                     const std::optional<QString> &action, std::function<void()> run,
                     QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(6);
    // Centred in whatever height the blank is given; the text takes the full width.
    column->addStretch(1);
    // This one glyph selects the drawn mark; any other string is shown as text in orange.
    if (glyph == QStringLiteral("\u2766")) {
        auto *mark = new TarnwickMark(34);
        mark->setFixedSize(34, 34);
        WorkAccessibility::markDecorative(mark);
        column->addWidget(mark, 0, Qt::AlignHCenter);
    } else {
        auto *g = new WorkLabel(glyph, 22, QFont::Normal, WorkColor::orange);
        g->setAlignment(Qt::AlignCenter);
        WorkAccessibility::markDecorative(g);
        column->addWidget(g, 0, Qt::AlignHCenter);
    }
    // The title does not wrap, so a long one widens the blank, whereas the body below breaks into
    // lines.
    auto *t = new WorkLabel(title, 13, QFont::Bold, WorkColor::ink);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("workBlankTitle"));
    column->addWidget(t, 0, Qt::AlignHCenter);
    auto *body = (new WorkLabel(text, 11, QFont::Normal, WorkColor::muted))->wrapping();
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(body);
    if (action) {
        column->addSpacing(8);
        auto *button = new WorkButton(*action, WorkButtonStyle::Kind::plain);
        // The function is copied into the handler because the parameter ends with the constructor.
        // An empty one is allowed, and the button then does nothing.
        connect(button, &QAbstractButton::clicked, this, [run] {
            if (run)
                run();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

// ---- WorkBanner

WorkBanner::WorkBanner(const QString &text, QWidget *parent)
    : QWidget(parent), label_((new WorkLabel(text, 11, QFont::Normal, textColor()))->wrapping()) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->addWidget(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void WorkBanner::setText(const QString &text) {
    label_->setFullText(text);
}

void WorkBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::attention.current());
    painter.setPen(QPen(WorkColor::attentionLine.current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

// ---- WorkPill

WorkPill::WorkPill(const QString &text, WorkTone tone, QWidget *parent)
    : QWidget(parent), text_(QStringLiteral("●  ") + text), tone_(tone) {
    setFont(WorkFont::system(10, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The name is set without the dot that text_ carries, so the dot is not read out.
    setAccessibleName(text);
}

void WorkPill::setText(const QString &text, WorkTone tone) {
    // The stored text includes the dot, so the new one needs it too before they can be compared.
    const QString shown = QStringLiteral("●  ") + text;
    if (shown == text_ && tone == tone_)
        return;
    text_ = shown;
    tone_ = tone;
    setAccessibleName(text);
    // The layout takes the pill's size from sizeHint(), so it must be told that the text changed;
    // a repaint alone would draw the new text at the old width.
    updateGeometry();
    update();
}

WorkDynamicColor WorkPill::textColor(WorkTone tone) {
    switch (tone) {
    case WorkTone::green:
        return WorkColor::green;
    case WorkTone::amber:
        return WorkColor::amber;
    case WorkTone::neutral:
        return WorkColor::muted;
    }
    return WorkColor::muted;
}

WorkDynamicColor WorkPill::fillColor(WorkTone tone) {
    switch (tone) {
    case WorkTone::green:
        return WorkColor::pill;
    case WorkTone::amber:
        return WorkColor::attention;
    case WorkTone::neutral:
        return WorkColor::sidebar;
    }
    return WorkColor::sidebar;
}

QSize WorkPill::sizeHint() const {
    const QFontMetrics fm(font());
    // A text of 50 by 12 gives a pill of 66 by 22. paintEvent() rounds by half the height, here
    // 11, which makes the ends half circles.
    return QSize(fm.horizontalAdvance(text_) + 16, fm.height() + 10);
}

void WorkPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(tone_).current());
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(textColor(tone_).current());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- WorkDivider and WorkColumn

WorkDivider::WorkDivider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent) {
    WorkAccessibility::markDecorative(this);
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
}

void WorkDivider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::line.current());
}

WorkColumn::WorkColumn(WorkDynamicColor color, QWidget *parent) : QWidget(parent), color_(color) {}

void WorkColumn::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), color_.current());
}

// ---- Focus order

namespace {

// Walks the children depth first and adds a widget before its descendants, so the result follows
// the order of the child lists and not positions on screen. It also looks inside widgets that take
// no focus themselves.
void collectFocusable(QWidget *widget, QList<QWidget *> &out) {
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child windows such as dialogs are skipped with all they contain, since each window has a
        // tab order of its own.
        if (w == nullptr || w->isWindow())
            continue;
        // Widgets that take focus by click alone lack this bit and are left out.
        if (w->focusPolicy() & Qt::TabFocus)
            out << w;
        collectFocusable(w, out);
    }
}

} // namespace

// Rebuilds the tab order of the whole window on the next turn of the event loop, so adding many
// rows at once costs a single pass that finds them all in place.
void workScheduleFocusOrder(QWidget *widget) {
    QWidget *window = widget->window();
    static const char *const pending = "workFocusOrderPending";
    // The flag sits on the window, so requests from different widgets in it share one pass.
    if (window->property(pending).toBool())
        return;
    window->setProperty(pending, true);
    QPointer<QWidget> target(window);
    QTimer::singleShot(0, window, [target] {
        if (!target)
            return;
        // Cleared before the walk, so a later request is scheduled again and not swallowed.
        target->setProperty(pending, false);
        QList<QWidget *> chain;
        collectFocusable(target, chain);
        // Links neighbours from front to back: A, B and C give A to B, then B to C. Starting at 1
        // leaves a list of one widget or none alone.
        for (qsizetype i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    });
}

// ---- WorkLayout

QVBoxLayout *WorkLayout::column(QWidget *owner, int spacing, QMargins margins) {
    // Constructing the layout with the owner installs it there, so the owner must not have a
    // layout yet.
    auto *layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QWidget *WorkLayout::gap(int height) {
    // Has no parent until the caller adds it to a layout, which then passes it to that layout's
    // widget.
    auto *w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

} // namespace overbrow
