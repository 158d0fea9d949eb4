/*
 * Draws the pieces that history rows and pages are put together from. A chip paints its own
 * capsule and measures itself from the same font and padding, so its fixed size fits the text. The
 * two chip makers differ only in colours: an outcome label is sent through
 * SessionHistoryModel::tone() and falls back to the plain kind chip when the tone is neutral. The
 * divider paints one thin line, and the empty state stacks a symbol and two labels.
 */
#include "Overbrow/Tabs/History/HistoryPieces.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Tabs/History/SessionHistoryModel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

namespace {
constexpr qreal kChipPaddingH = 6;
constexpr qreal kChipPaddingV = 2;
constexpr double kTintOpacity = 0.14;
} // namespace

HistoryChip::HistoryChip(QString text, QColor textColor, QColor fill, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), textColor_(std::move(textColor)),
      fill_(std::move(fill)) {
    // Set on the widget so that sizeHint() and paintEvent() both read it through font(); a
    // different font in either would clip the text or leave it loose in its capsule.
    setFont(chipFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

QFont HistoryChip::chipFont() {
    QFont font = Look::sans(9, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QSize HistoryChip::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so that a fraction of a pixel is not cut off: a text 30.2 wide gives 30.2 + 2 * 6
    // = 42.2, hence a chip 43 wide.
    return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * kChipPaddingH)),
            int(std::ceil(metrics.height() + 2 * kChipPaddingV))};
}

void HistoryChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LookShapes::fillCapsule(painter, rect(), fill_);
    painter.setFont(font());
    painter.setPen(textColor_);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

HistoryChip *kindChip(const QString &label) {
    return new HistoryChip(label, Look::textSecondary(), TarnwickSurfaces::well());
}

HistoryChip *outcomeChip(const QString &label) {
    auto tinted = [&](const QColor &color) {
        // A copy takes the alpha, so the text keeps the full colour while only the capsule behind
        // it is faint.
        QColor fill = color;
        fill.setAlphaF(float(kTintOpacity));
        return new HistoryChip(label, color, fill);
    };
    switch (SessionHistoryModel::tone(label)) {
    case SessionHistoryModel::Tone::stop:
        return tinted(Look::stopFill());
    case SessionHistoryModel::Tone::done:
        return tinted(Look::doneFill());
    case SessionHistoryModel::Tone::neutral:
        break;
    }
    return kindChip(label);
}

HairlineDivider::HairlineDivider(int inset, QWidget *parent) : QWidget(parent), inset_(inset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AccessibleElement::markHidden(this);
}

void HairlineDivider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The inset applies to the left side only; the line runs on to the right edge. It fills the
    // upper half of the widget's height of 1.
    painter.fillRect(QRectF(inset_, 0, width() - inset_, 0.5), TarnwickSurfaces::cardHairline());
}

NoRecordedActivity::NoRecordedActivity(const QString &description, int padding, QWidget *parent)
    : QWidget(parent), description_(description) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, padding, 0, padding);
    column->setSpacing(8);
    column->addWidget(
        new SymbolView(QStringLiteral("clock.arrow.circlepath"), 20, Look::textTertiary()), 0,
        Qt::AlignHCenter);
    QFont titleFont = Look::sans(12, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    auto *heading = new LookLabel(title(), titleFont, Look::textSecondary());
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto *body = new LookLabel(description_, Look::sans(11), Look::textTertiary());
    body->setMaximumLines(0);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    AccessibleElement::mark(this, QAccessible::StaticText);
    // The name joins both texts, since the widget is marked as one static text element.
    setAccessibleName(title() + QStringLiteral(". ") + description_);
}

} // namespace overbrow
