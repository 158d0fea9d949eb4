#pragma once

// Verbatim data (armour, packet fields, paths, commands, policy text, failure reasons) as the
// notch pages show it: plain text, never interpreted, in the system's monospaced face, that
// the user can select and copy. It wraps anywhere to the width it is given and grows to its
// full height, or keeps to one line that is cut at the right edge.

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    void applyPalette();
    int lineHeight() const;

    QString text_;
    QColor color_;
    bool namedByText_ = false;
    Lines lines_ = Lines::wrapped;
    int maxLines_ = 0;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

} // namespace overbrow
