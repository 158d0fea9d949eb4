#include "Overbrow/Design/DataText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMimeData>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace overbrow {

namespace {

// A wrapped text's preferred width before a layout offers it one.
constexpr int kPreferredWrapWidth = 320;
// The width a text kept to its lines holds its head for before it has one of its own.
constexpr int kUnsizedWidth = 720;

// Where the paragraph that starts at `from` ends, and where the next one starts, looking no
// further than `until`: the document breaks plain text at a line feed, a carriage return (with
// or without its line feed) and the paragraph separator. None while the paragraph runs on past
// `until`.
std::optional<std::pair<qsizetype, qsizetype>> paragraphAt(const QString &text, qsizetype from,
                                                           qsizetype until) {
    until = std::min(until, text.size());
    for (qsizetype i = from; i < until; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == QChar::ParagraphSeparator)
            return std::pair(i, i + 1);
        if (c == u'\r')
            return std::pair(i, i + 1 < text.size() && text.at(i + 1) == u'\n' ? i + 2 : i + 1);
    }
    if (until == text.size())
        return std::pair(text.size(), text.size() + 1);
    return std::nullopt;
}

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

void DataText::forget() {
    fits_.fill(Fit{});
    heights_.fill({-1, 0});
}

void DataText::setText(const QString &text) {
    if (text == text_ && document()->characterCount() > 1)
        return;
    // A name given since (by the block the text sits in) stays.
    const bool renames = namedByText_ && (accessibleName().isEmpty() || accessibleName() == text_);
    text_ = text;
    forget();
    held_ = -1;
    holdFor(width());
    if (renames)
        setAccessibleName(text_);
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
    forget();
    held_ = -1;
    holdFor(width());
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
    forget();
    held_ = -1;
    holdFor(width());
    updateGeometry();
}

void DataText::setMaximumLines(int lines) {
    maxLines_ = std::max(0, lines);
    forget();
    held_ = -1;
    holdFor(width());
    updateGeometry();
}

int DataText::lineHeight() const {
    return int(std::ceil(QFontMetricsF(document()->defaultFont()).height()));
}

DataText::Fit DataText::fitAt(int width) const {
    // Any width between the widest shown line and the one measured breaks the lines alike
    // (a scroll area tries widths one point apart).
    for (const Fit &fit : fits_)
        if (fit.width == width || (fit.narrowest <= width && width <= fit.width))
            return fit;
    const Fit fit = measure(width);
    fits_[nextFit_++ % fits_.size()] = fit;
    return fit;
}

DataText::Fit DataText::measure(int width) const {
    // The document lays each paragraph out with these lines; so does this, over as much of
    // each paragraph as the lines still wanted can hold (a run of glyphs narrower than the
    // font's average takes a longer piece, found by doubling).
    const QFont font = document()->defaultFont();
    const qreal average = std::max<qreal>(1, QFontMetricsF(font).averageCharWidth());
    const QTextOption option = document()->defaultTextOption();
    const int want = maxLines_;
    int lines = 0;
    qreal widest = 0;
    qsizetype head = text_.size();
    struct Line {
        qsizetype end;
        qreal natural;
    };
    std::vector<Line> laid;
    for (qsizetype start = 0; lines < want && start <= text_.size();) {
        const int need = want - lines;
        qsizetype piece = qsizetype(std::ceil((need + 1) * (width / average + 4)));
        std::optional<std::pair<qsizetype, qsizetype>> paragraph;
        int got = 0;
        while (true) {
            if (!paragraph)
                paragraph = paragraphAt(text_, start, start + piece);
            const bool whole = paragraph.has_value();
            qsizetype take = whole ? paragraph->first - start : piece;
            if (!whole && text_.at(start + take - 1).isHighSurrogate())
                ++take;
            laid.clear();
            if (take == 0) {
                laid.push_back({0, 0}); // an empty paragraph still takes its line
            } else {
                QTextLayout layout(text_.mid(start, take), font);
                layout.setTextOption(option);
                layout.beginLayout();
                while (int(laid.size()) <= need) {
                    QTextLine line = layout.createLine();
                    if (!line.isValid())
                        break;
                    line.setLineWidth(width);
                    laid.push_back({line.textStart() + line.textLength(), line.naturalTextWidth()});
                }
                layout.endLayout();
            }
            // Past the end of the piece the last line may still change; the ones before it
            // cannot once a later line has begun.
            if (whole || int(laid.size()) > need) {
                got = std::min(int(laid.size()), need);
                break;
            }
            piece *= 2;
        }
        for (int i = 0; i < got; ++i)
            widest = std::max(widest, laid[std::size_t(i)].natural);
        lines += got;
        if (lines >= want || !paragraph) {
            head = start + laid[std::size_t(got - 1)].end;
            break;
        }
        start = paragraph->second;
    }
    Fit fit;
    fit.width = width;
    fit.narrowest = std::min(width, int(std::ceil(widest)));
    // More follows the last shown line: the rest of its paragraph, or another paragraph.
    fit.cut = lines >= want && head < text_.size();
    fit.lines = std::max(1, std::min(lines, maxLines_));
    fit.head = fit.cut ? head : text_.size();
    return fit;
}

void DataText::holdFor(int width) {
    qsizetype wanted = text_.size();
    if (lines_ == Lines::wrapped && maxLines_ > 0 && !testAttribute(Qt::WA_Resized)) {
        // Not laid out yet: a head that the lines hold at a wide width will do until it is.
        const qreal average =
            std::max<qreal>(1, QFontMetricsF(document()->defaultFont()).averageCharWidth());
        wanted = std::min(text_.size(), qsizetype((maxLines_ + 1) * (kUnsizedWidth / average + 4)));
    } else if (lines_ == Lines::wrapped && maxLines_ > 0) {
        wanted = fitAt(std::max(1, width)).head;
    }
    // A longer head than needed shows the same lines; one far longer costs layouts for nothing.
    if (held_ >= 0 && wanted <= held_ && held_ <= 4 * wanted + 4096)
        return;
    held_ = wanted;
    setPlainText(held_ == text_.size() ? text_ : text_.left(held_));
}

void DataText::resizeEvent(QResizeEvent *event) {
    if (lines_ == Lines::wrapped && maxLines_ > 0)
        holdFor(event->size().width());
    QTextEdit::resizeEvent(event);
}

QMimeData *DataText::createMimeDataFromSelection() const {
    QMimeData *data = QTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    if (held_ >= text_.size() || !cursor.hasSelection() ||
        cursor.selectionEnd() < document()->characterCount() - 1)
        return data;
    // The selection runs to the end of the head: it takes the rest of the text along.
    auto *whole = new QMimeData;
    whole->setText(cursor.selection().toPlainText() + text_.mid(held_));
    delete data;
    return whole;
}

bool DataText::isCutAt(int width) const {
    return lines_ == Lines::wrapped && maxLines_ > 0 && fitAt(std::max(1, width)).cut;
}

int DataText::naturalWidth(int limit) const {
    // The widest paragraph, measured no further than the limit.
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal average = std::max<qreal>(1, metrics.averageCharWidth());
    const qsizetype first = qsizetype(limit / average) * 2 + 16;
    int paragraphs = lines_ == Lines::wrapped && maxLines_ > 0 ? maxLines_ : -1;
    qreal widest = 0;
    for (qsizetype start = 0; start <= text_.size() && paragraphs != 0; --paragraphs) {
        std::optional<std::pair<qsizetype, qsizetype>> paragraph;
        for (qsizetype piece = first;; piece *= 2) {
            paragraph = paragraphAt(text_, start, start + piece);
            const qsizetype length = paragraph ? paragraph->first - start : piece;
            widest = std::max(widest, metrics.horizontalAdvance(text_.mid(start, length)));
            if (widest >= limit || paragraph)
                break;
        }
        if (widest >= limit)
            return limit;
        start = paragraph->second;
    }
    return int(std::ceil(widest));
}

QSize DataText::sizeHint() const {
    if (lines_ == Lines::one)
        return {naturalWidth(std::numeric_limits<int>::max() / 4) + 2, lineHeight()};
    const int preferred = std::min(naturalWidth(kPreferredWrapWidth) + 2, kPreferredWrapWidth);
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
    if (maxLines_ > 0)
        return fitAt(width).lines * lineHeight();
    for (const auto &[at, height] : heights_)
        if (at == width)
            return height;
    QTextDocument *doc = document();
    const qreal shown = doc->textWidth();
    int height = 0;
    if (shown == width) {
        height = int(std::ceil(doc->size().height()));
    } else {
        doc->setTextWidth(width);
        height = int(std::ceil(doc->size().height()));
        // The document keeps the layout of the width it is shown at.
        doc->setTextWidth(shown);
    }
    height = std::max(lineHeight(), height);
    heights_[nextHeight_++ % heights_.size()] = {width, height};
    return height;
}

} // namespace overbrow
