#pragma once

// The text of a chat message, wrapped to the width it is given over as many lines as it
// needs, always as plain text: a line break starts a new line, a line wraps at the blanks
// between words (a word wider than the line breaks anywhere), and the indent a reply's code
// opens its lines with stays. A reply may hold a mebibyte of text, so the widget never lays
// out more than it must: the lines of a width are worked out once and kept (for the few
// widths the layouts ask about), plain text is measured from the advances of its characters
// rather than shaped, and a paint draws only the lines it exposes.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace overbrow {

class AssistantMessageText : public QWidget {
    Q_OBJECT
public:
    AssistantMessageText(QString text, QFont font, QColor color, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    QColor color() const { return color_; }
    QFont textFont() const { return font_; }

    // The text as it is laid out at the given width, one entry per line, as drawn.
    QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A stretch of the text between line breaks; plain when its characters need no shaping
    // (no marks that combine, no script that joins or runs right to left, no tab), so that
    // the sum of their advances is its width.
    struct Paragraph {
        qsizetype start = 0;
        qsizetype length = 0;
        bool plain = true;
        // Its stretches between places a line may end (plain paragraphs only).
        std::size_t firstSegment = 0;
        std::size_t endSegment = 0;
    };
    // A word of a plain paragraph with the blanks after it, measured once: a line may end
    // after it. A word that ends in a hyphen or a slash is one too.
    struct Segment {
        qint32 start = 0;
        qint32 inkEnd = 0;    // where its blanks begin
        float inkWidth = 0;   // the word's width
        float blankWidth = 0; // its blanks' width, which hangs past a line's end
        float joinKern = 0;   // the kerning with what comes before it, on the same line
    };
    struct Line {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    struct Layout {
        int width = -1;
        std::vector<Line> lines;
    };

    const std::vector<Line> &linesFor(int width) const;
    void measure(Paragraph &paragraph);
    void layOutPlain(const Paragraph &paragraph, qreal width, std::vector<Line> &lines) const;
    void layOutShaped(const Paragraph &paragraph, int width, std::vector<Line> &lines) const;
    QString lineText(const Line &line) const;
    int lineHeight() const { return lineHeight_; }

    QString text_;
    QFont font_;
    QColor color_;
    int lineHeight_ = 0;
    mutable int preferredWidth_ = 0;
    std::vector<Paragraph> paragraphs_;
    std::vector<Segment> segments_;

    // The advances of the font's characters (and the kerning between printable ASCII
    // characters), shared by every message text in the same font.
    std::shared_ptr<struct AssistantTextMetrics> metrics_;
    // The lines of the last few widths asked for, the latest first.
    mutable std::array<Layout, 4> layouts_;
};

} // namespace overbrow
