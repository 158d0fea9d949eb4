#pragma once

// A text of the notch shell's pieces, always shown as plain text: one line truncated at the
// end, or wrapped to the available width, optionally capped at a number of lines (the last
// one truncated at its end).

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace overbrow {

class LookLabel : public QWidget {
    Q_OBJECT
public:
    LookLabel(QString text, QFont font, QColor color, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    QFont textFont() const { return font_; }

    // 1 (the default): one line, never wrapped. 0: wrapped without limit. n > 1: wrapped, at
    // most n lines.
    void setMaximumLines(int lines);
    int maximumLines() const { return maxLines_; }
    // Horizontal alignment of the lines.
    void setAlignment(Qt::Alignment alignment);
    // Shows the text in upper case (the text itself is kept as given).
    void setUppercase(bool uppercase);
    // One line too long for its width is cut after a whole word, never inside the first
    // `keep` characters (a number and its unit stay whole); its minimum width holds those and
    // the ellipsis. A negative `keep` cuts anywhere (the default).
    void setCutAtWords(qsizetype keep);

    // The text as it is laid out at the given width, one entry per visible line.
    QStringList visibleLines(int width) const;
    bool isTruncated(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shown() const;
    int lineHeight() const;
    int naturalWidth() const;

    QString text_;
    QFont font_;
    QColor color_;
    int maxLines_ = 1;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool uppercase_ = false;
    qsizetype keepWhole_ = -1;
};

} // namespace overbrow
