/*
 * Lays out and paints differently styled runs as one flowing text. layout() serves both measuring
 * and painting: it breaks the joined text into lines, returns their height and draws only when it
 * is given a painter, so the height reported for a width matches what is painted at that width.
 * Nothing is cached, so each call builds the layout again.
 */
#include "Overbrow/Work/Sample/WorkParagraph.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace overbrow {

WorkParagraph::WorkParagraph(QList<Run> runs, int pixelSize, WorkDynamicColor color,
                             qreal lineSpacing, QWidget *parent)
    : QWidget(parent), runs_(std::move(runs)), pixelSize_(pixelSize), color_(color),
      lineSpacing_(lineSpacing) {
    setFont(WorkFont::system(pixelSize));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Without this flag a parent layout wouldn't ask heightForWidth(), and wrapped text would get
    // the height of its size hint at any width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text());
    WorkAccessibility::markText(this);
}

// The new policy also drops the height-for-width flag, as one line has the same height at any
// width. Returns the widget so that the call can be chained to its construction.
WorkParagraph *WorkParagraph::singleLine() {
    wrap_ = false;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    return this;
}

QString WorkParagraph::text() const {
    QString all;
    for (const auto &run : runs_)
        all += run.text;
    return all;
}

qreal WorkParagraph::layout(qreal width, QPainter *painter) const {
    const QString all = text();
    QTextLayout text(all, WorkFont::system(pixelSize_));
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    const bool dark = WorkColor::isDarkAppearance();
    for (const auto &run : runs_) {
        QTextCharFormat format;
        format.setFont(WorkFont::system(pixelSize_, run.weight));
        format.setForeground(run.color.value_or(color_).resolved(dark));
        // Ranges count in QString units over the joined text: the runs "Run " and "tests" become
        // start 0, length 4 and start 4, length 5.
        formats.append({start, int(run.text.size()), format});
        start += int(run.text.size());
    }
    text.setFormats(formats);
    QTextOption option;
    // A word longer than the line is broken inside rather than left to run past the edge.
    option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    text.setTextOption(option);
    text.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = text.createLine(); line.isValid(); line = text.createLine()) {
        // Spacing goes between lines only: three lines of 15 with a spacing of 4 give 53, not 57.
        if (!first)
            y += lineSpacing_;
        first = false;
        line.setLineWidth(wrap_ ? width : 1e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    text.endLayout();
    if (painter != nullptr)
        text.draw(painter, QPointF(0, 0));
    return y;
}

// Measures the whole text on one line, once in the normal weight and once in bold, and keeps the
// larger width.
qreal WorkParagraph::naturalWidth() const {
    QTextLayout text(this->text(), WorkFont::system(pixelSize_));
    // The widest weight bounds every run, so the natural width never cuts a bold run short.
    QTextLayout bold(this->text(), WorkFont::system(pixelSize_, QFont::Bold));
    qreal widest = 0;
    for (QTextLayout *l : {&text, &bold}) {
        l->beginLayout();
        QTextLine line = l->createLine();
        line.setLineWidth(1e6);
        widest = std::max(widest, line.naturalTextWidth());
        l->endLayout();
    }
    return widest;
}

int WorkParagraph::heightForWidth(int width) const {
    // Rounded up, since a lost fraction could cut the last line.
    return qCeil(layout(width, nullptr));
}

QSize WorkParagraph::sizeHint() const {
    const int w = qCeil(naturalWidth()) + 1;
    if (!wrap_)
        return QSize(w, qCeil(layout(w, nullptr)));
    // Long text asks for 360 pixels and the height it needs there, while short text asks for its
    // own width: 199.4 becomes 201.
    const int shown = std::min(w, 360);
    return QSize(shown, heightForWidth(shown));
}

QSize WorkParagraph::minimumSizeHint() const {
    if (!wrap_)
        return sizeHint();
    // One line's height is enough as a minimum, because heightForWidth() gives the real height
    // once the width is known.
    return QSize(40, QFontMetrics(font()).height());
}

void WorkParagraph::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    layout(width(), &painter);
}

void WorkParagraph::changeEvent(QEvent *event) {
    // Colours are resolved in layout() at each paint and don't affect the size, so a repaint is
    // enough.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace overbrow
