#include "Overbrow/Design/LookLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace overbrow {

namespace {

// A wrapped text's preferred width before a layout offers it one.
constexpr int kPreferredWrapWidth = 320;

} // namespace

LookLabel::LookLabel(QString text, QFont font, QColor color, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)) {
    setFont(font_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void LookLabel::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void LookLabel::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void LookLabel::setMaximumLines(int lines) {
    maxLines_ = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maxLines_ != 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void LookLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void LookLabel::setUppercase(bool uppercase) {
    uppercase_ = uppercase;
    updateGeometry();
    update();
}

void LookLabel::setCutAtWords(qsizetype keep) {
    keepWhole_ = keep;
    updateGeometry();
    update();
}

QString LookLabel::shown() const {
    return uppercase_ ? text_.toUpper() : text_;
}

int LookLabel::lineHeight() const {
    return int(std::ceil(QFontMetricsF(font_).height()));
}

int LookLabel::naturalWidth() const {
    return int(std::ceil(QFontMetricsF(font_).horizontalAdvance(shown())));
}

namespace {

// A text's line breaks as one kind: a carriage return and line feed, either alone, or the
// Unicode line and paragraph separators.
QString withBreaksAs(const QString &text, QChar mark) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QString(mark));
    for (const QChar brk : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator),
                            QChar(QChar::ParagraphSeparator)})
        out.replace(brk, mark);
    return out;
}

// The longest run of whole words, at least the first `keep` characters, that fits the width
// with an ellipsis after it.
QString cutAtWords(const QString &line, qsizetype keep, const QFontMetricsF &metrics, int width) {
    const QString ellipsis(QChar(0x2026));
    const auto trimmed = [&](qsizetype end) {
        QString part = line.left(end);
        while (part.size() > keep && (part.back().isSpace() || part.back() == QChar(0x2014)))
            part.chop(1);
        return part + ellipsis;
    };
    QString best = trimmed(std::min(keep, line.size()));
    for (qsizetype at = line.indexOf(QLatin1Char(' '), keep); at > 0;
         at = line.indexOf(QLatin1Char(' '), at + 1)) {
        const QString candidate = trimmed(at);
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        best = candidate;
    }
    return best;
}

} // namespace

QStringList LookLabel::visibleLines(int width) const {
    const QFontMetricsF metrics(font_);
    // One line reads its breaks as blanks; a wrapped text starts a new line at each, which
    // the text layout does only for the line separator.
    if (maxLines_ == 1) {
        const QString line = withBreaksAs(shown(), QChar(u' '));
        if (keepWhole_ >= 0 && metrics.horizontalAdvance(line) > width)
            return {cutAtWords(line, keepWhole_, metrics, width)};
        return {metrics.elidedText(line, Qt::ElideRight, width)};
    }
    const QString text = withBreaksAs(shown(), QChar(QChar::LineSeparator));

    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (maxLines_ > 0 && lines.size() == maxLines_ - 1) {
            // The last allowed line takes the rest of the text, truncated at its end.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The blank a soft wrap breaks at, or the separator, ends the line; blanks that open a
        // line after a break are the text's own (the indent of a reply's code) and stay.
        QString shownLine = text.mid(line.textStart(), line.textLength());
        while (!shownLine.isEmpty() && shownLine.back().isSpace())
            shownLine.chop(1);
        lines << shownLine;
    }
    layout.endLayout();
    // A break that ends the text opens no line of its own.
    if (lines.size() > 1 && lines.back().isEmpty() && text.endsWith(QChar(QChar::LineSeparator)))
        lines.removeLast();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

bool LookLabel::isTruncated(int width) const {
    const QStringList lines = visibleLines(width);
    return !lines.isEmpty() && lines.back().endsWith(QChar(0x2026)) &&
           !shown().endsWith(QChar(0x2026));
}

QSize LookLabel::sizeHint() const {
    const int natural = naturalWidth();
    if (maxLines_ == 1)
        return {natural, lineHeight()};
    const int width = std::min(natural, kPreferredWrapWidth);
    return {width, heightForWidth(width)};
}

QSize LookLabel::minimumSizeHint() const {
    if (maxLines_ == 1) {
        const QFontMetricsF metrics(font_);
        const QString kept =
            keepWhole_ > 0 ? withBreaksAs(shown(), QChar(u' ')).left(keepWhole_) : QString();
        const int ellipsis =
            int(std::ceil(metrics.horizontalAdvance(kept + QString(QChar(0x2026)))));
        return {std::min(naturalWidth(), ellipsis), lineHeight()};
    }
    return {0, lineHeight()};
}

bool LookLabel::hasHeightForWidth() const {
    return maxLines_ != 1;
}

int LookLabel::heightForWidth(int width) const {
    if (maxLines_ == 1)
        return lineHeight();
    return int(visibleLines(std::max(1, width)).size()) * lineHeight();
}

void LookLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    const QStringList lines = visibleLines(width());
    const int h = lineHeight();
    // A single line sits in the middle of whatever height the layout gave it.
    int y = maxLines_ == 1 ? (height() - h) / 2 : 0;
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), h), int(alignment_ | Qt::AlignVCenter), line);
        y += h;
    }
}

} // namespace overbrow
