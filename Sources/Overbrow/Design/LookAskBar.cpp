/*
 * Builds the bar as a symbol and a frameless line edit in one row, and paints a capsule behind
 * them. The line edit holds the only copy of the text: text() and setText() go straight to it, and
 * its signals are passed on as the bar's own. Both size hints read the layout and its widgets, so
 * they depend on the row that the constructor builds.
 */
#include "Overbrow/Design/LookAskBar.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace overbrow {

LookAskBar::LookAskBar(QString text, QString placeholder, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    // The bar's own minimum (its placeholder whole) holds, not the field's smaller one.
    row->setSizeConstraint(QLayout::SetNoConstraint);

    symbol_ = new SymbolView(QStringLiteral("sparkles"), 13, Look::glacier(), this);
    // The sparkle is decoration; the field says what the bar is for.
    AccessibleElement::markHidden(symbol_);
    field_ = new QLineEdit(std::move(text), this);
    field_->setPlaceholderText(std::move(placeholder));
    field_->setFrame(false);
    field_->setFont(Look::sans(13, QFont::Normal));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = field_->palette();
    // The field must paint no background, or it would cover the capsule that paintEvent() draws
    // beneath it.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Text, Look::textPrimary());
    colours.setColor(QPalette::PlaceholderText, Look::textTertiary());
    field_->setPalette(colours);
    field_->setAutoFillBackground(false);

    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    setToolTip(QStringLiteral(
        u"Queues a follow-up for the selected session — sent on the agent's next Stop"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Unlike textEdited, this signal also fires for setText(), so a caller hears its own changes
    // too.
    connect(field_, &QLineEdit::textChanged, this, &LookAskBar::textChanged);
    connect(field_, &QLineEdit::returnPressed, this, &LookAskBar::returnPressed);
}

QString LookAskBar::text() const {
    return field_->text();
}

void LookAskBar::setText(const QString &text) {
    // QLineEdit::setText() moves the cursor to the end and clears the undo history even for an
    // equal text, so a caller that echoes textChanged back would disturb the typing without this
    // check.
    if (text != field_->text())
        field_->setText(text);
}

QString LookAskBar::placeholder() const {
    return field_->placeholderText();
}

QSize LookAskBar::sizeHint() const {
    const QSize inner = layout()->sizeHint();
    // With an inner width of 200 and a minimum of 300 this gives 300; with both below 240 it gives
    // 240.
    return {std::max({inner.width(), 240, minimumSizeHint().width()}), inner.height()};
}

QSize LookAskBar::minimumSizeHint() const {
    // Never narrower than its placeholder: the field's own margins of 2 on each side, the
    // symbol, the gap and the bar's padding around them.
    const QMargins padding = layout()->contentsMargins();
    // Rounded up before the margins are added: an advance of 150.2 gives 151 + 4 + 2 = 157.
    const int placeholder =
        int(std::ceil(QFontMetricsF(field_->font()).horizontalAdvance(field_->placeholderText()))) +
        2 * 2 + 2;
    return {padding.left() + symbol_->sizeHint().width() + layout()->spacing() + placeholder +
                padding.right(),
            layout()->minimumSize().height()};
}

void LookAskBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = rect();
    LookShapes::fillCapsule(painter, bar, TarnwickSurfaces::askBar());
    LookShapes::strokeCapsuleInside(painter, bar, TarnwickSurfaces::cardHairline());
}

} // namespace overbrow
