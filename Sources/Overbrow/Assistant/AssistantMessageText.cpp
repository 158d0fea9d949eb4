#include "Overbrow/Assistant/AssistantMessageText.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace overbrow {

namespace {

// A wrapped text's preferred width before a layout offers it one.
constexpr int kPreferredWrapWidth = 320;

bool isBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Characters whose shaped width is the sum of their own advances: the Latin, Greek and Cyrillic
// letters, the common punctuation, arrows, mathematical signs, box drawing, symbols and the
// emoji that stand alone. Anything else (marks that combine, scripts that join or run right to
// left, emoji joined into one or given a skin tone or a flag, tabs, controls, invisible
// formatting) sends its paragraph to the text layout.
bool isPlain(char16_t c) {
    if (c >= 0x20 && c <= 0x7e)
        return true;
    if (c >= 0xa0 && c <= 0x2ff)
        return c != 0xad;
    if (c >= 0x370 && c <= 0x52f)
        return c < 0x483 || c > 0x489;
    return (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205e) ||
           (c >= 0x20a0 && c <= 0x20c0) || (c >= 0x2100 && c <= 0x22ff) ||
           (c >= 0x2500 && c <= 0x259f) || (c >= 0x2600 && c <= 0x27bf);
}

bool isPlainEmoji(char32_t c) {
    return c >= 0x1f000 && c <= 0x1faff && !(c >= 0x1f1e6 && c <= 0x1f1ff) &&
           !(c >= 0x1f3fb && c <= 0x1f3ff);
}

// The code point that starts at `i` and how many code units it takes.
std::pair<char32_t, int> codePointAt(const char16_t *data, qsizetype i, qsizetype end) {
    if (QChar::isHighSurrogate(data[i]) && i + 1 < end && QChar::isLowSurrogate(data[i + 1]))
        return {QChar::surrogateToUcs4(data[i], data[i + 1]), 2};
    return {data[i], 1};
}

// A line may break after these when a word goes on after them ("a-b", "src/main").
bool breaksAfter(char16_t c) {
    return c == u'-' || c == u'/' || c == 0x2010 || c == 0x2013;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

// What the widths of plain text are made of: each character's advance, and the kerning the
// font puts between two printable ASCII characters (which a word such as "xx" or "To" would
// otherwise be measured too wide by). Filled in as characters are met.
struct AssistantTextMetrics {
    explicit AssistantTextMetrics(const QFont &font) : metrics(font) {
        kerning.fill(unknown);
        low.fill(unknown);
    }

    qreal advance(char16_t c) {
        if (c < low.size()) {
            if (std::isnan(low[c]))
                low[c] = metrics.horizontalAdvance(QChar(c));
            return low[c];
        }
        auto found = high.constFind(c);
        if (found == high.cend())
            found = high.insert(c, metrics.horizontalAdvance(QChar(c)));
        return *found;
    }

    qreal advance(char32_t c) {
        if (c <= 0xffff)
            return advance(char16_t(c));
        auto found = wide.constFind(c);
        if (found == wide.cend())
            found = wide.insert(c, metrics.horizontalAdvance(QString::fromUcs4(&c, 1)));
        return *found;
    }

    // What the pair adds to the sum of its two advances.
    qreal kern(char16_t before, char16_t c) {
        if (before < 0x20 || before > 0x7e || c < 0x20 || c > 0x7e)
            return 0;
        qreal &value = kerning[std::size_t(before - 0x20) * 95 + (c - 0x20)];
        if (std::isnan(value)) {
            const QChar pair[2] = {QChar(before), QChar(c)};
            value = metrics.horizontalAdvance(QString(pair, 2)) - advance(before) - advance(c);
        }
        return value;
    }

    static std::shared_ptr<AssistantTextMetrics> of(const QFont &font) {
        // Kept for the life of the process: the chat uses one or two fonts.
        static QHash<QString, std::shared_ptr<AssistantTextMetrics>> shared;
        std::shared_ptr<AssistantTextMetrics> metrics = shared.value(font.key());
        if (!metrics) {
            metrics = std::make_shared<AssistantTextMetrics>(font);
            shared.insert(font.key(), metrics);
        }
        return metrics;
    }

    static constexpr qreal unknown = std::numeric_limits<qreal>::quiet_NaN();
    QFontMetricsF metrics;
    std::array<qreal, 0x500> low;
    std::array<qreal, 95 * 95> kerning;
    QHash<char16_t, qreal> high;
    QHash<char32_t, qreal> wide;
};

AssistantMessageText::AssistantMessageText(QString text, QFont font, QColor color, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)) {
    setFont(font_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
    lineHeight_ = int(std::ceil(QFontMetricsF(font_).height()));
    metrics_ = AssistantTextMetrics::of(font_);

    const char16_t *data = reinterpret_cast<const char16_t *>(text_.constData());
    const qsizetype size = text_.size();
    Paragraph paragraph;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (!isBreak(c)) {
            const auto [point, units] = codePointAt(data, i, size);
            paragraph.plain = paragraph.plain && (units == 1 ? isPlain(c) : isPlainEmoji(point));
            i += units - 1;
            continue;
        }
        paragraph.length = i - paragraph.start;
        paragraphs_.push_back(paragraph);
        // A carriage return and a line feed end one line together.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        paragraph = Paragraph{i + 1, 0, true};
    }
    paragraph.length = size - paragraph.start;
    // A break that ends the text opens no line of its own.
    if (paragraphs_.empty() || paragraph.length > 0)
        paragraphs_.push_back(paragraph);
    for (Paragraph &each : paragraphs_)
        if (each.plain)
            measure(each);
}

void AssistantMessageText::measure(Paragraph &paragraph) {
    AssistantTextMetrics &metrics = *metrics_;
    const char16_t *data = reinterpret_cast<const char16_t *>(text_.constData());
    const qsizetype end = paragraph.start + paragraph.length;
    paragraph.firstSegment = segments_.size();
    qsizetype i = paragraph.start;
    while (i < end) {
        Segment segment;
        segment.start = qint32(i);
        segment.joinKern = i > paragraph.start ? float(metrics.kern(data[i - 1], data[i])) : 0;
        qreal ink = 0;
        while (i < end && data[i] != u' ') {
            const char16_t c = data[i];
            const auto [point, units] = codePointAt(data, i, end);
            ink += metrics.advance(point) + (i > segment.start ? metrics.kern(data[i - 1], c) : 0);
            i += units;
            if (breaksAfter(c) && i < end && data[i] != u' ' && !isDigit(data[i]))
                break;
        }
        segment.inkEnd = qint32(i);
        qreal blank = 0;
        while (i < end && data[i] == u' ') {
            blank +=
                metrics.advance(u' ') + (i > segment.start ? metrics.kern(data[i - 1], u' ') : 0);
            ++i;
        }
        segment.inkWidth = float(ink);
        segment.blankWidth = float(blank);
        segments_.push_back(segment);
    }
    paragraph.endSegment = segments_.size();
}

void AssistantMessageText::layOutPlain(const Paragraph &paragraph, qreal width,
                                       std::vector<Line> &lines) const {
    AssistantTextMetrics &metrics = *metrics_;
    const char16_t *data = reinterpret_cast<const char16_t *>(text_.constData());
    qsizetype lineStart = paragraph.start;
    qreal x = 0;      // the line's width so far
    bool ink = false; // the line holds more than the blanks it opens with
    for (std::size_t s = paragraph.firstSegment; s < paragraph.endSegment; ++s) {
        const Segment &segment = segments_[s];
        if (segment.inkEnd > segment.start) {
            qreal join = segment.start > lineStart ? segment.joinKern : 0;
            if (ink && x + join + segment.inkWidth > width) {
                lines.push_back({lineStart, segment.start - lineStart});
                lineStart = segment.start;
                x = 0;
                join = 0;
            }
            if (x + join + segment.inkWidth <= width) {
                x += join + segment.inkWidth;
            } else {
                // A word wider than what is left of a whole line breaks anywhere.
                for (qsizetype i = segment.start; i < segment.inkEnd;) {
                    const auto [point, units] = codePointAt(data, i, segment.inkEnd);
                    const qreal a = metrics.advance(point);
                    qreal kern = i > lineStart ? metrics.kern(data[i - 1], data[i]) : 0;
                    if (x + kern + a > width && i > lineStart) {
                        lines.push_back({lineStart, i - lineStart});
                        lineStart = i;
                        x = 0;
                        kern = 0;
                    }
                    x += kern + a;
                    i += units;
                }
            }
            ink = true;
        }
        // Blanks hang past the end of a line: they never make it wrap.
        x += segment.blankWidth;
    }
    lines.push_back({lineStart, paragraph.start + paragraph.length - lineStart});
}

void AssistantMessageText::layOutShaped(const Paragraph &paragraph, int width,
                                        std::vector<Line> &lines) const {
    QTextLayout layout(text_.mid(paragraph.start, paragraph.length), font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const std::size_t before = lines.size();
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.push_back({paragraph.start + line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (lines.size() == before)
        lines.push_back({paragraph.start, 0});
}

const std::vector<AssistantMessageText::Line> &AssistantMessageText::linesFor(int width) const {
    width = std::max(1, width);
    auto found = std::find_if(layouts_.begin(), layouts_.end(),
                              [width](const Layout &layout) { return layout.width == width; });
    if (found == layouts_.end()) {
        // The oldest gives its place.
        found = layouts_.end() - 1;
        found->width = width;
        found->lines.clear();
        for (const Paragraph &paragraph : paragraphs_) {
            if (paragraph.length == 0)
                found->lines.push_back({paragraph.start, 0});
            else if (paragraph.plain)
                layOutPlain(paragraph, width, found->lines);
            else
                layOutShaped(paragraph, width, found->lines);
        }
    }
    std::rotate(layouts_.begin(), found, found + 1);
    return layouts_.front().lines;
}

QString AssistantMessageText::lineText(const Line &line) const {
    qsizetype length = line.length;
    // The blank a soft wrap breaks at ends the line unseen; blanks that open a line are the
    // text's own (the indent of a reply's code) and stay.
    while (length > 0 && text_.at(line.start + length - 1).isSpace())
        --length;
    return text_.mid(line.start, length);
}

QStringList AssistantMessageText::visibleLines(int width) const {
    QStringList out;
    for (const Line &line : linesFor(width))
        out << lineText(line);
    return out;
}

QSize AssistantMessageText::sizeHint() const {
    if (preferredWidth_ == 0) {
        // The widest line unwrapped, as far as it matters.
        qreal widest = 0;
        for (const Paragraph &paragraph : paragraphs_) {
            qreal x = 0;
            for (qsizetype i = paragraph.start;
                 i < paragraph.start + paragraph.length && x <= kPreferredWrapWidth; ++i)
                x += metrics_->advance(text_.at(i).unicode());
            widest = std::max(widest, x);
            if (widest > kPreferredWrapWidth)
                break;
        }
        preferredWidth_ = std::max(1, std::min(kPreferredWrapWidth, int(std::ceil(widest))));
    }
    return {preferredWidth_, heightForWidth(preferredWidth_)};
}

QSize AssistantMessageText::minimumSizeHint() const {
    return {0, lineHeight()};
}

int AssistantMessageText::heightForWidth(int width) const {
    return int(linesFor(width).size()) * lineHeight();
}

void AssistantMessageText::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    const std::vector<Line> &lines = linesFor(width());
    const int h = lineHeight();
    const QRect exposed = event->rect();
    const qsizetype first = std::clamp<qsizetype>(exposed.top() / h, 0, qsizetype(lines.size()));
    const qsizetype last =
        std::clamp<qsizetype>(exposed.bottom() / h + 1, 0, qsizetype(lines.size()));
    for (qsizetype i = first; i < last; ++i)
        painter.drawText(QRect(0, int(i) * h, width(), h), int(Qt::AlignLeft | Qt::AlignVCenter),
                         lineText(lines[std::size_t(i)]));
}

} // namespace overbrow
