/*
 * Builds the heading and field label from stacked labels, and draws the footer hint by hand. The
 * hint's line breaking lives in lines(), which both heightForWidth and paintEvent use, so the
 * height asked for matches the lines drawn at that width. sizeHint asks for room for the text on
 * one line, and the hint falls back to two when the footer gives it less.
 */
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"

#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

WorkSheetHeading::WorkSheetHeading(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(7);
    auto *t = (new WorkLabel(title, 18, QFont::DemiBold, std::nullopt))->wrapping();
    t->setObjectName(QStringLiteral("workSheetHeadingTitle"));
    WorkAccessibility::markHeading(t);
    column->addWidget(t);
    auto *body = new WorkParagraph({{text}}, 11, WorkColor::muted, 2);
    body->setObjectName(QStringLiteral("workSheetHeadingText"));
    column->addWidget(body);
}

WorkSheetFieldLabel::WorkSheetFieldLabel(const QString &text, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(0);
    label_ = new WorkLabel(text, 11, QFont::Bold, WorkColor::dynamic(0x64564B));
    column->addWidget(label_);
}

QString WorkSheetFieldLabel::text() const {
    return label_->fullText();
}

WorkSheetHint::WorkSheetHint(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
    setFont(WorkFont::system(11));
    setAccessibleName(text);
    WorkAccessibility::markText(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Gives no lines for empty text or a width of zero or less, otherwise one or two.
QStringList WorkSheetHint::lines(int width) const {
    QStringList out;
    if (text_.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(text_, font());
    QTextOption option;
    // A word wider than the line is broken inside, so the first line still fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return out;
    }
    // The width decides where this line ends, so it must be set before the second line is created
    // from what remains.
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (second.isValid())
        second.setLineWidth(width);
    layout.endLayout();
    out << text_.mid(first.textStart(), first.textLength()).trimmed();
    if (second.isValid()) {
        // Everything after the first line is the second line, cut at its end.
        const QString rest = text_.mid(second.textStart()).simplified();
        // elidedText returns the text unchanged when it fits, so the ellipsis appears only when
        // something is cut.
        out << fontMetrics().elidedText(rest, Qt::ElideRight, width);
    }
    return out;
}

QSize WorkSheetHint::sizeHint() const {
    // Measured by the same text layout that breaks the lines: the font's advance can come out
    // narrower than the laid-out line, and the hint would then break at its own width.
    QTextLayout layout(text_, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    const qreal width = line.isValid() ? line.naturalTextWidth() : 0;
    layout.endLayout();
    // Rounding up and adding 1 leaves slack against a break at the hinted width: a natural width
    // of 120.3 gives 122.
    return QSize(int(std::ceil(width)) + 1, QFontMetrics(font()).height());
}

// A zero minimum width lets a layout squeeze the hint, which then wraps and finally elides.
QSize WorkSheetHint::minimumSizeHint() const {
    return QSize(0, QFontMetrics(font()).height());
}

int WorkSheetHint::heightForWidth(int width) const {
    // Counts at least one line, so an empty hint still keeps the height of one.
    const int count = std::max<qsizetype>(1, lines(width).size());
    return count * QFontMetrics(font()).lineSpacing();
}

void WorkSheetHint::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(WorkColor::faint.current());
    painter.setFont(font());
    const QFontMetrics fm(font());
    int y = 0;
    const QStringList shown = lines(width());
    // Centres the block: two lines of 14 in a height of 40 start at 6. If the widget is too short,
    // the first line stays at the top edge.
    const int top = std::max(0, (height() - int(shown.size()) * fm.lineSpacing()) / 2);
    for (const QString &line : shown) {
        painter.drawText(QRect(0, top + y, width(), fm.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

} // namespace overbrow
