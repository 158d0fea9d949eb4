/*
 * Builds and paints the shared parts of the ledger pages: labels, a text field, a hairline, page
 * and block layouts, and the severity pill. The layout builders install a layout on the widget
 * they are given and hand it back for the caller to fill; block() is itself made from column() and
 * text(), and addFooter() from divider() and text(). Measuring and painting a pill use the same
 * font and constants, so a rectangle of pillSize() has room for the word and its padding.
 * LedgerSeverityPill wraps those two functions as a widget and keeps only the word.
 */
#include "Overbrow/Desktop/LedgerPieces.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

namespace {

// Both paddings count on each side, so a pill is 14 wider and 4 taller than its word.
constexpr qreal pillPaddingH = 7;
constexpr qreal pillPaddingV = 2;
constexpr qreal pillStroke = 0.75;

// Shared by pillSize() and paintPill(); a different font in one of them would make the word miss
// the space reserved for it.
QFont pillFont() {
    return Look::sans(10, QFont::DemiBold);
}

} // namespace

QLabel *LedgerPieces::text(const QString &text, qreal size, QFont::Weight weight,
                           const QColor &color, Select select, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Set before the text, because QLabel's default format guesses from the content and would
    // render whatever looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(Look::sans(size, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Set once, here: code that later changes the label's text has to change the accessible name
    // too.
    label->setAccessibleName(text);
    // Selectable by mouse only, so that a text is no stop of the Tab order; nothing in a
    // ledger text is ever a link.
    label->setTextInteractionFlags(select == Select::yes ? Qt::TextSelectableByMouse
                                                         : Qt::NoTextInteraction);
    if (select == Select::yes)
        label->setCursor(Qt::IBeamCursor);
    return label;
}

QLineEdit *LedgerPieces::field(const QString &placeholder, qreal size, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(Look::sans(size));
    QPalette palette = field->palette();
    // The style sheet below names no text colours, so the text and the placeholder take theirs
    // from this palette. The colours it does name are written as HexArgb, which keeps their alpha;
    // the default form of name() would drop it.
    palette.setColor(QPalette::Base, TarnwickSurfaces::well());
    palette.setColor(QPalette::Text, Look::textPrimary());
    palette.setColor(QPalette::PlaceholderText, Look::textTertiary());
    field->setPalette(palette);
    // A rounded hairline border around the well; a brighter one while the field has focus.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; "
                                        "border-radius: 6px; padding: 4px 6px; }"
                                        "QLineEdit:focus { border-color: %3; }")
                             .arg(TarnwickSurfaces::well().name(QColor::HexArgb),
                                  TarnwickSurfaces::slabSecondary().name(QColor::HexArgb),
                                  Look::textTertiary().name(QColor::HexArgb)));
    return field;
}

// The match is case-sensitive, so "High" or an empty severity ends in the tertiary colour.
QColor LedgerPieces::severityColor(const QString &severity) {
    if (severity == u"critical" || severity == u"high")
        return Look::stopFill();
    if (severity == u"medium")
        return Look::waitFill();
    return Look::textTertiary();
}

QSize LedgerPieces::pillSize(const QString &severity) {
    const QFontMetricsF metrics(pillFont());
    // Rounded up so that a fraction is not lost: an advance of 30.2 gives 44.2 and so 45, a height
    // of 12.5 gives 16.5 and so 17.
    return {int(std::ceil(metrics.horizontalAdvance(severity) + 2 * pillPaddingH)),
            int(std::ceil(metrics.height() + 2 * pillPaddingV))};
}

void LedgerPieces::paintPill(QPainter &painter, const QRectF &rect, const QString &severity) {
    const QColor color = severityColor(severity);
    // Font, pen and render hints are put back at the end, because the caller may go on drawing
    // with the same painter, as LedgerRowButton does between parts.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    LookShapes::strokeCapsuleInside(painter, rect, color, pillStroke);
    painter.setFont(pillFont());
    painter.setPen(color);
    // The word is not elided here: in a rectangle narrower than pillSize() it no longer fits
    // inside the outline.
    painter.drawText(rect, Qt::AlignCenter, severity);
    painter.restore();
}

QWidget *LedgerPieces::divider(QWidget *parent) {
    // A rule, read as a separator rather than as an element of its own.
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain frame line is drawn in the WindowText colour, which is why the palette below sets
    // that role.
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, TarnwickSurfaces::cardHairline());
    line->setPalette(palette);
    return line;
}

// Two layouts are made: the outer one on the owner holds just the scroll area, and the returned
// one sits on the page inside it. The owner must not have a layout yet, since Qt does not replace
// an existing one.
QVBoxLayout *LedgerPieces::pageColumn(QWidget *owner, int spacing) {
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so wrapping texts reflow when the window is resized;
    // with the horizontal bar off, content beyond that width would have no bar to reach it by.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's own controls take the focus, and the area scrolls to the one that has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    LookScrollBars::onPanel(scroll);
    auto *page = new QWidget;
    // Area, viewport and page can each paint a background, so all three get the same colour.
    for (QWidget *w : {static_cast<QWidget *>(scroll), scroll->viewport(), page}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, TarnwickSurfaces::page());
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    // Rows shorter than the viewport stay together at the top instead of spreading over its
    // height.
    column->setAlignment(Qt::AlignTop);
    // The scroll area takes ownership of the page here. The page already has its layout, as
    // QScrollArea needs for the content to show.
    scroll->setWidget(page);
    outer->addWidget(scroll);
    return column;
}

// Appends to whatever the column holds now, so it has to come after the page's other content.
void LedgerPieces::addFooter(QVBoxLayout *column, const QString &footnote) {
    column->addWidget(divider());
    column->addWidget(text(footnote, 11, QFont::Normal, Look::textTertiary()));
}

QVBoxLayout *LedgerPieces::column(QWidget *owner, int spacing, int indent, int paddingV) {
    auto *layout = new QVBoxLayout(owner);
    // The indent goes on the left only: an indent of 12 with a padding of 4 gives the margins 12,
    // 4, 0, 4.
    layout->setContentsMargins(indent, paddingV, 0, paddingV);
    layout->setSpacing(spacing);
    return layout;
}

// Adds no rows itself. The flag decides only whether the none line follows the heading, so it must
// agree with the rows that the caller then adds.
QVBoxLayout *LedgerPieces::block(QWidget *owner, const QString &heading, bool empty,
                                 const QString &noneLine) {
    QVBoxLayout *layout = column(owner, 8);
    layout->addWidget(text(heading, 13, QFont::DemiBold, Look::textSecondary()));
    if (empty)
        layout->addWidget(text(noneLine, 12, QFont::Normal, Look::textSecondary()));
    return layout;
}

LedgerSeverityPill::LedgerSeverityPill(QString severity, QWidget *parent)
    : QWidget(parent), severity_(std::move(severity)) {
    setAccessibleName(severity_);
    // Fixed both ways, so that a layout keeps the pill at its sizeHint() and does not stretch the
    // capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LedgerSeverityPill::sizeHint() const {
    return LedgerPieces::pillSize(severity_);
}

void LedgerSeverityPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LedgerPieces::paintPill(painter, QRectF(rect()), severity_);
}

} // namespace overbrow
