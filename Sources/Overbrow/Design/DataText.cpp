#include "Overbrow/Design/DataText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

// A wrapped text's preferred width before a layout offers it one.
constexpr int kPreferredWrapWidth = 320;

} // namespace

QFont DataText::dataFont(qreal size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(weight);
    return font;
}

DataText::DataText(QString text, QColor color, QString accessibleName, QWidget *parent)
    : QTextEdit(parent), color_(std::move(color)), namedByText_(accessibleName.isEmpty()) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QTextEdit::setFont(dataFont());
    document()->setDefaultFont(dataFont());
    applyPalette();
    setLines(Lines::wrapped);
    if (!namedByText_)
        setAccessibleName(accessibleName);
    setText(std::move(text));
}

void DataText::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Text, color_);
    setPalette(p);
}

void DataText::setText(const QString &text) {
    if (text == text_ && !document()->isEmpty())
        return;
    // A name given since (by the block the text sits in) stays.
    const bool renames = namedByText_ && (accessibleName().isEmpty() || accessibleName() == text_);
    text_ = text;
    setPlainText(text_);
    if (renames)
        setAccessibleName(text_);
    cachedWidth_ = -1;
    updateGeometry();
}

void DataText::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    applyPalette();
}

void DataText::setTextFont(const QFont &font) {
    QTextEdit::setFont(font);
    document()->setDefaultFont(font);
    cachedWidth_ = -1;
    updateGeometry();
}

void DataText::setLines(Lines lines) {
    lines_ = lines;
    if (lines_ == Lines::one) {
        setLineWrapMode(QTextEdit::NoWrap);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    } else {
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    cachedWidth_ = -1;
    updateGeometry();
}

void DataText::setMaximumLines(int lines) {
    maxLines_ = std::max(0, lines);
    cachedWidth_ = -1;
    updateGeometry();
}

int DataText::lineHeight() const {
    return int(std::ceil(QFontMetricsF(document()->defaultFont()).height()));
}

QSize DataText::sizeHint() const {
    const QFontMetricsF metrics(document()->defaultFont());
    qreal natural = 0;
    for (const QString &line : text_.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int width = int(std::ceil(natural)) + 2;
    if (lines_ == Lines::one)
        return {width, lineHeight()};
    const int preferred = std::min(width, kPreferredWrapWidth);
    return {preferred, heightForWidth(preferred)};
}

QSize DataText::minimumSizeHint() const {
    return {0, lineHeight()};
}

bool DataText::hasHeightForWidth() const {
    return lines_ == Lines::wrapped;
}

int DataText::heightForWidth(int width) const {
    if (lines_ == Lines::one)
        return lineHeight();
    width = std::max(1, width);
    if (width != cachedWidth_) {
        QTextDocument *doc = document();
        const qreal shown = doc->textWidth();
        doc->setTextWidth(width);
        cachedHeight_ = std::max(lineHeight(), int(std::ceil(doc->size().height())));
        // The document keeps the layout of the width it is shown at.
        if (shown != width)
            doc->setTextWidth(shown);
        cachedWidth_ = width;
    }
    if (maxLines_ > 0)
        return std::min(cachedHeight_, maxLines_ * lineHeight());
    return cachedHeight_;
}

} // namespace overbrow
