/*
 * Sizes and paints the small controls that the assistant's screens share, from fonts, paddings and
 * the Look colours. Setters store a value, call updateGeometry() where the size hint depends on
 * it, then update() to repaint; the hints and the paint methods must therefore agree on the same
 * measures. Both buttons draw a focus ring only when a flag kept by their focus events says the
 * focus did not come from a click. The helper functions at the end build ready-styled widgets or
 * refresh a result row.
 */
#include "Overbrow/Assistant/AssistantPieces.h"

#include "Overbrow/Assistant/AssistantProbe.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <mutex>

namespace overbrow {

namespace {

// Whether a focus came from the keyboard (or an assistive technology), not a click; a focus
// that comes back with its window keeps the mark it had.
void noteFocus(QFocusEvent *event, bool &keyboard) {
    // Window and popup reasons match neither branch and leave the flag alone: a button reached
    // with Tab shows its ring again after the user switches to another window and back.
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::MenuBarFocusReason)
        keyboard = false;
    else if (event->reason() != Qt::ActiveWindowFocusReason &&
             event->reason() != Qt::PopupFocusReason)
        keyboard = true;
}

// Shared by the draft field and the single-line field. The background roles become transparent so
// that whatever lies behind the field shows through; the palette starts as the field's own, so the
// roles not set here keep their values.
void setTextColours(QWidget *field, const QFont &font) {
    field->setFont(font);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Text, Look::textPrimary());
    colours.setColor(QPalette::PlaceholderText, Look::textTertiary());
    field->setPalette(colours);
    field->setAutoFillBackground(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
}

} // namespace

namespace {

// Gives assistive technology the picker's current choice as its value and lets it open the list.
// Showing the menu and pressing both open the popup; any other action, such as setting the focus,
// goes to the base class.
class PickerInterface : public QAccessibleWidget {
public:
    explicit PickerInterface(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }
    void doAction(const QString &action) override {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *pickerInterface(const QString &className, QObject *object) {
    // The text must equal the class's full meta-object name, namespace included, or the picker
    // silently falls back to Qt's stock interface. Returning null for everything else lets Qt go
    // on looking elsewhere.
    if (className == QLatin1String("overbrow::AssistantPicker"))
        if (auto *box = qobject_cast<AssistantPicker *>(object))
            return new PickerInterface(box);
    return nullptr;
}

} // namespace

AssistantPicker::AssistantPicker(const QString &name, QWidget *parent) : QComboBox(parent) {
    // Accessibility factories are process-wide, so the first picker made installs this one for all
    // later pickers.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&pickerInterface); });
    setAccessibleName(name);
}

AssistantPillButton::AssistantPillButton(QString title, QFont font, qreal paddingH, qreal paddingV,
                                         QWidget *parent)
    : QAbstractButton(parent), font_(std::move(font)), paddingH_(paddingH), paddingV_(paddingV) {
    setText(title);
    setFont(font_);
    setAccessibleName(title);
    // Tab reaches the button but a click does not move the focus to it, so pressing it leaves the
    // focus in the field being edited.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The busy mark's box is four fifths of the font's height, in whole pixels: a height of 16 gives
// 12.8, rounded to 13. The size hint and the painting both take it from here.
qreal AssistantPillButton::markSide() const {
    return std::round(QFontMetricsF(font_).height() * 0.8);
}

// Starts or stops the turning mark. The animation is made on the first busy spell, belongs to the
// button and is reused later. Setting the same state again returns early, so a running mark does
// not jump back to its start.
void AssistantPillButton::setBusy(bool busy) {
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy_) {
        if (!spin_) {
            spin_ = new QVariantAnimation(this);
            spin_->setStartValue(0.0);
            spin_->setEndValue(360.0);
            spin_->setDuration(900);
            // A loop count of -1 repeats until stop(), one full turn every 900 ms.
            spin_->setLoopCount(-1);
            connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                turn_ = v.toReal();
                update();
            });
        }
        spin_->start();
    } else if (spin_) {
        spin_->stop();
    }
    // The mark widens the size hint, so the layout has to ask again on both changes.
    updateGeometry();
    update();
}

// A title 50 wide with paddings 10 and 4 and a font height of 15 gives 70 by 23. While busy, the
// mark's side of 12 and a gap of 4 make it 86 wide; paintEvent moves the title by the same amount.
QSize AssistantPillButton::sizeHint() const {
    const QFontMetricsF metrics(font_);
    qreal width = metrics.horizontalAdvance(text()) + 2 * paddingH_;
    if (busy_)
        width += markSide() + 4;
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 2 * paddingV_))};
}

QSize AssistantPillButton::minimumSizeHint() const {
    return sizeHint();
}

void AssistantPillButton::focusInEvent(QFocusEvent *event) {
    noteFocus(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void AssistantPillButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    LookShapes::fillCapsule(painter, bounds, Look::pill(true));
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeCapsuleInside(painter, bounds, palette().color(QPalette::Highlight), 1);
    // Set after the capsule and the focus ring are drawn, so only the mark and the title fade when
    // the button is disabled or held down.
    painter.setOpacity(!isEnabled() ? 0.4 : (isDown() ? 0.7 : 1));
    qreal x = paddingH_;
    if (busy_) {
        const qreal side = markSide();
        // The inset of 1 on each side leaves room for the 1.5 wide pen, half of which falls
        // outside the arc's rectangle.
        const QRectF mark(x + 1, (bounds.height() - side) / 2 + 1, side - 2, side - 2);
        painter.setPen(QPen(Look::textSecondary(), 1.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise. The minus sign makes the
        // mark turn clockwise: at 90 degrees the start is -1440, and the span of 4320 leaves a
        // quarter of the circle open.
        painter.drawArc(mark, int(-turn_ * 16), 270 * 16);
        x += side + 4;
    }
    painter.setFont(font_);
    painter.setPen(Look::textPrimary());
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

AssistantSymbolButton::AssistantSymbolButton(QString symbol, qreal size, QWidget *parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size),
      color_(Look::textTertiary()) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AssistantSymbolButton::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

// A square with 4 spare pixels around the rounded-up symbol: a side of 12.3 gives 13 + 4 = 17.
QSize AssistantSymbolButton::sizeHint() const {
    const int side = int(std::ceil(Symbol::side(size_))) + 4;
    return {side, side};
}

void AssistantSymbolButton::focusInEvent(QFocusEvent *event) {
    noteFocus(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void AssistantSymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeCapsuleInside(painter, bounds, palette().color(QPalette::Highlight), 1);
    painter.setOpacity(isDown() ? 0.7 : 1);
    Symbol::paint(painter, bounds, symbol_, color_, size_);
}

AssistantDraftField::AssistantDraftField(QString placeholder, QFont font, int maxLines,
                                         QWidget *parent)
    : QPlainTextEdit(parent), maxLines_(maxLines) {
    setPlaceholderText(placeholder);
    setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of typing a tab into the draft.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // heightForLines() counts only lines and the frame, so a document margin would take room it
    // does not allow for.
    document()->setDocumentMargin(0);
    setTextColours(this, font);
    viewport()->setAutoFillBackground(false);
    LookScrollBars::onPanel(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field grows with its lines, up to its limit.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                setFixedHeight(heightForLines());
                updateGeometry();
            });
    // The signal reports only later changes, so the first height is set by hand. This must follow
    // setTextColours(), since the height depends on the font set there.
    setFixedHeight(heightForLines());
}

// Turns the line count into pixels, held between one line and the limit, which must be at least 1
// for the clamp to be valid. With a line spacing of 16, no frame and a limit of 5, one line gives
// 18, three give 50, and eight are held at 5 × 16 + 2 = 82, after which the field scrolls.
int AssistantDraftField::heightForLines() const {
    // The plain layout measures its document in lines.
    const int lines = std::clamp(
        int(std::ceil(document()->documentLayout()->documentSize().height())), 1, maxLines_);
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing())) + 2 * frameWidth() + 2;
}

QSize AssistantDraftField::sizeHint() const {
    return {200, heightForLines()};
}

QSize AssistantDraftField::minimumSizeHint() const {
    return {60, heightForLines()};
}

// Return and the keypad's Enter submit unless Shift is held; other modifiers make no difference.
// The submitting key never reaches the editor, so it adds no line to the draft, while Shift with
// Enter goes through and breaks the line.
void AssistantDraftField::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

AssistantMiddleLabel::AssistantMiddleLabel(QFont font, QColor color, QWidget *parent)
    : QWidget(parent), font_(std::move(font)), color_(std::move(color)) {
    setFont(font_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    WorkAccessibility::markText(this);
}

// The accessible name takes the full text, even when the painted one is shortened. Setting the
// same text again costs neither a layout nor a repaint.
void AssistantMiddleLabel::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize AssistantMiddleLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

// Lets a layout squeeze the label to 40 pixels but asks no more than a short text needs: a width
// of 300 gives 40, a width of 25 stays 25.
QSize AssistantMiddleLabel::minimumSizeHint() const {
    return {std::min(40, sizeHint().width()), sizeHint().height()};
}

void AssistantMiddleLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    // Shortened for the current width at each paint, with the gap in the middle so that both the
    // start and the end stay readable.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font_).elidedText(text_, Qt::ElideMiddle, width()));
}

AssistantWell::AssistantWell(QWidget *content, qreal radius, QMargins padding, QWidget *parent)
    : QWidget(parent), radius_(radius) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(padding);
    row_->setSpacing(8);
    // The layout makes the content a child of the well; with null the well starts with an empty
    // row.
    if (content)
        row_->addWidget(content, 1);
}

void AssistantWell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LookShapes::fill(painter, rect(), radius_, Look::well(true));
}

AssistantCapsuleText::AssistantCapsuleText(QFont font, qreal paddingH, qreal paddingV,
                                           QWidget *parent)
    : QWidget(parent), font_(std::move(font)), paddingH_(paddingH), paddingV_(paddingV) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    WorkAccessibility::markText(this);
}

// Text and both colours change together. Until the first call the text is empty and the capsule is
// only as large as its paddings and the font's height.
void AssistantCapsuleText::set(const QString &text, const QColor &textColor, const QColor &fill) {
    text_ = text;
    textColor_ = textColor;
    fill_ = fill;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize AssistantCapsuleText::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * paddingH_)),
            int(std::ceil(metrics.height() + 2 * paddingV_))};
}

void AssistantCapsuleText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    LookShapes::fillCapsule(painter, rect(), fill_);
    painter.setFont(font_);
    painter.setPen(textColor_);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

AssistantConversationArea::AssistantConversationArea(int minimum, int maximum, QWidget *parent)
    : QScrollArea(parent), minimum_(minimum), maximum_(maximum) {
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so text wraps to it; with the horizontal bar off,
    // anything wider could not be reached by a bar.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    LookScrollBars::onPanel(this);
}

// Asks for the height the content needs at the present width, within the two limits. With limits
// of 120 and 360, content of 200 gets 200, content of 900 gets 360 and scrolls, and no content
// gets 120. The minimum must not exceed the maximum.
QSize AssistantConversationArea::sizeHint() const {
    int height = minimum_;
    if (const QWidget *content = widget()) {
        // A viewport that has no width yet falls back to the width the content prefers.
        const int width =
            viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
        height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                              : content->sizeHint().height();
    }
    return {QScrollArea::sizeHint().width(), std::clamp(height, minimum_, maximum_)};
}

QSize AssistantConversationArea::minimumSizeHint() const {
    return {QScrollArea::minimumSizeHint().width(), minimum_};
}

namespace AssistantPieces {

// Makes a label in the sans font that shows at most the given number of lines. The parent owns it;
// without one the caller does.
LookLabel *text(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                int lines, QWidget *parent) {
    auto *label = new LookLabel(text, Look::sans(size, weight), color, parent);
    label->setMaximumLines(lines);
    WorkAccessibility::markText(label);
    return label;
}

namespace {

// A line one pixel high across the available width, marked as decoration for assistive technology.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        WorkAccessibility::markDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), Look::hairline());
    }
};

} // namespace

QWidget *divider(QWidget *parent) {
    return new Divider(parent);
}

AssistantPicker *picker(const QString &name, const QFont &font, QWidget *parent) {
    auto *box = new AssistantPicker(name, parent);
    box->setFont(font);
    box->setFocusPolicy(Qt::StrongFocus);
    QPalette colours = box->palette();
    // The style paints the picker's button opaque from this colour, so it takes the capsule
    // tint as it shows over the backdrop rather than the tint itself.
    const QColor tint = Look::pill(true), ground = Look::backdrop(true);
    // Blends one channel at a time by the tint's alpha: a tint of 1.0 at alpha 0.1 over a ground
    // of 0.2 gives 0.1 + 0.18 = 0.28. The colour built from the results is fully opaque.
    const auto over = [a = tint.alphaF()](float top, float bottom) {
        return top * a + bottom * (1 - a);
    };
    colours.setColor(QPalette::Button, QColor::fromRgbF(over(tint.redF(), ground.redF()),
                                                        over(tint.greenF(), ground.greenF()),
                                                        over(tint.blueF(), ground.blueF())));
    colours.setColor(QPalette::ButtonText, Look::textPrimary());
    colours.setColor(QPalette::Base, Look::backdrop(true));
    colours.setColor(QPalette::Window, Look::backdrop(true));
    colours.setColor(QPalette::WindowText, Look::textPrimary());
    colours.setColor(QPalette::Text, Look::textPrimary());
    colours.setColor(QPalette::Light, Look::hairline());
    colours.setColor(QPalette::Dark, Look::hairline());
    box->setPalette(colours);
    return box;
}

QLineEdit *monoField(const QString &placeholder, const QString &name, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    // The name is separate from the placeholder, so the field is still announced by it once text
    // has replaced the hint.
    field->setAccessibleName(name);
    setTextColours(field, Look::mono(11));
    return field;
}

void showProbe(const std::optional<AssistantProbeResult> &result, QWidget *row, SymbolView *symbol,
               LookLabel *detail) {
    // Without a result the row is only hidden: the symbol and detail keep their earlier contents
    // until the next result overwrites them. With one, the mark, its colour and the detail's
    // colour all follow the same flag.
    row->setVisible(result.has_value());
    if (!result)
        return;
    symbol->setName(result->ok ? QStringLiteral("checkmark.circle.fill")
                               : QStringLiteral("xmark.circle.fill"));
    symbol->setColor(result->ok ? Look::doneFill() : Look::stopFill());
    detail->setText(result->detail);
    detail->setColor(result->ok ? Look::textSecondary() : Look::stopFill());
}

} // namespace AssistantPieces

} // namespace overbrow
