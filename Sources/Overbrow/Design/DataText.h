#pragma once

// Verbatim data (armour, packet fields, paths, commands, policy text, failure reasons) as the
// notch pages show it: plain text, never interpreted, in the system's monospaced face, that
// the user can select and copy. It wraps anywhere to the width it is given and grows to its
// full height, or keeps to one line that is cut at the right edge.
//
// A wrapped text kept to a number of lines costs what those lines cost, however long the
// text: its document holds only the head that the shown lines need, and its height is
// measured on that head alone. Copying a selection that reaches the end of the
// head copies the rest of the text with it.

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>

#include <array>

namespace overbrow {

class DataText : public QTextEdit {
    Q_OBJECT
public:
    enum class Lines { wrapped, one };

    // `accessibleName` is what a reader calls the text (the label the page gives it); empty:
    // the text itself.
    DataText(QString text, QColor color, QString accessibleName = {}, QWidget *parent = nullptr);

    // The data style: the system's monospaced font at `size` points.
    static QFont dataFont(qreal size = 10, QFont::Weight weight = QFont::Normal);

    QString text() const { return text_; }
    void setText(const QString &text);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    void setTextFont(const QFont &font);
    void setLines(Lines lines);
    Lines lines() const { return lines_; }
    // A wrapped text shows at most this many lines, the rest cut off; 0 (the default) shows
    // them all.
    void setMaximumLines(int lines);
    int maximumLines() const { return maxLines_; }
    // Whether a wrapped text kept to its lines needs more of them than it shows at the width.
    bool isCutAt(int width) const;
    // The characters of the text that the document holds: all of them unless the text is
    // kept to its lines and longer than they show.
    qsizetype heldLength() const { return held_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // How a text kept to its lines lays out at one width.
    struct Fit {
        int width = -1;
        int narrowest = -1; // the widest shown line: no narrower width breaks them alike
        int lines = 0;      // shown, at least 1
        bool cut = false;   // more lines than shown
        qsizetype head = 0; // the characters that lay the shown lines out
    };
    Fit fitAt(int width) const;
    Fit measure(int width) const;
    // Puts into the document what the shown lines need at the width.
    void holdFor(int width);
    void forget();
    void applyPalette();
    int lineHeight() const;
    int naturalWidth(int limit) const;

    QString text_;
    QColor color_;
    bool namedByText_ = false;
    Lines lines_ = Lines::wrapped;
    int maxLines_ = 0;
    qsizetype held_ = 0;
    // The layouts ask for a few widths in turn; each keeps its answer until the text changes.
    mutable std::array<Fit, 4> fits_;
    mutable std::array<std::pair<int, int>, 4> heights_;
    mutable std::size_t nextFit_ = 0;
    mutable std::size_t nextHeight_ = 0;
};

} // namespace overbrow
