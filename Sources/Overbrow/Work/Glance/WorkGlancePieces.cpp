/*
 * Draws the two building blocks of a glance: wrapped text with a line limit, and a button whose
 * label is a layout of child widgets. Both take colours as functions called during painting, so a
 * repaint is enough to follow a change of appearance. The text widget measures and paints through
 * the same line-breaking method, which keeps its height and its drawing in step. The button is
 * filled with children first and sealed afterwards, so that clicks reach it and not them.
 */
#include "Overbrow/Work/Glance/WorkGlancePieces.h"

#include "Overbrow/Work/WorkAccessibility.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QTextLayout>

namespace overbrow {

WorkColorSource fixedColor(QColor color) {
    return [color] { return color; };
}

// The colour is looked up on each call, not when the source is made, unlike fixedColor.
WorkColorSource dynamicColor(WorkDynamicColor color) {
    return [color] { return color.current(); };
}

// ---- WorkClampedText

WorkClampedText::WorkClampedText(QString text, std::optional<QFont> font, WorkColorSource color,
                                 int maxLines, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), color_(std::move(color)), maxLines_(maxLines) {
    if (font)
        setFont(*font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
    WorkAccessibility::markText(this);
}

// Lays the text out line by line at the given width and stops at the limit. With maxLines_ 2, the
// first line is added as wrapped; at the second, shown.size() is 1, so everything left goes into
// that line and is elided.
QStringList WorkClampedText::lines(int width) const {
    QStringList shown;
    if (text_.isEmpty() || width <= 0)
        return shown;
    const QFontMetrics metrics(font());
    QTextLayout layout(text_, font());
    QTextOption option;
    // A word longer than the width is broken inside the word instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // A maxLines_ of 0 never enters this branch. simplified() turns line breaks in the rest
        // into spaces, as it is drawn on one line; elidedText leaves it whole if it fits.
        if (maxLines_ > 0 && shown.size() == maxLines_ - 1) {
            // The last line allowed holds the rest of the text, cut at the width.
            const QString rest = text_.mid(line.textStart()).simplified();
            shown.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

QSize WorkClampedText::sizeHint() const {
    const QFontMetrics metrics(font());
    // Its natural width is the text on one line; the layout narrows it as needed.
    int natural = 0;
    for (const QString &part : text_.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(part));
    // One pixel of slack over the widest part, so it is not measured against exactly its own
    // width.
    natural += 1;
    return QSize(natural, heightForWidth(natural));
}

QSize WorkClampedText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Zero width lets a layout squeeze the text as far as it needs; the height still keeps one
    // line.
    return QSize(0, text_.isEmpty() ? 0 : metrics.height());
}

int WorkClampedText::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    // Text that is not empty counts as one line even at width 0, where lines() returns nothing.
    // Three lines at a spacing of 15 give 45.
    const qsizetype count = std::max<qsizetype>(lines(width).size(), text_.isEmpty() ? 0 : 1);
    return static_cast<int>(count) * metrics.lineSpacing();
}

void WorkClampedText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(color_());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

void WorkClampedText::changeEvent(QEvent *event) {
    // A new font changes the wrapping and so the height, which the layout must hear about; a new
    // palette only needs a repaint.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    } else if (event->type() == QEvent::ApplicationPaletteChange ||
               event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

// ---- WorkGlanceButton

WorkGlanceButton::WorkGlanceButton(std::optional<WorkColorSource> fill,
                                   std::optional<WorkColorSource> stroke, qreal radius,
                                   QWidget *parent)
    : QAbstractButton(parent), fill_(std::move(fill)), stroke_(std::move(stroke)), radius_(radius) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A button would otherwise never be narrower than its label's natural width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Labels inside take the text colour of the Work labels rather than the button text
    // colour, which a button's background role would give them.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
}

void WorkGlanceButton::seal() {
    // Its name says what the views inside it show.
    for (auto *child : findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        WorkAccessibility::markDecorative(child);
    }
}

void WorkGlanceButton::setFocusRingColor(WorkColorSource color) {
    ring_ = std::move(color);
}

void WorkGlanceButton::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Repeats from a held key go to the base class, so holding Return does not press again and
    // again. animateClick releases after a short delay, so clicked is emitted after this method
    // has returned.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void WorkGlanceButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

QSize WorkGlanceButton::sizeHint() const {
    return layout() != nullptr ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize WorkGlanceButton::minimumSizeHint() const {
    return layout() != nullptr ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

void WorkGlanceButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.75);
    if (fill_ || stroke_) {
        painter.setBrush(fill_ ? QBrush((*fill_)()) : Qt::NoBrush);
        painter.setPen(stroke_ ? QPen((*stroke_)(), 1) : Qt::NoPen);
        // The half-pixel inset centres the 1-wide outline on whole pixels: a 29 by 29 button is
        // outlined from 0.5 to 28.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }
    if (focus_.isShown(this)) {
        // A pressed button is drawn at 0.75, but its focus ring stays at full strength.
        painter.setOpacity(1.0);
        paintWorkFocusRing(painter, rect(), std::max<qreal>(radius_, 4),
                           ring_ ? std::optional<QColor>((*ring_)()) : std::nullopt);
    }
}

} // namespace overbrow
