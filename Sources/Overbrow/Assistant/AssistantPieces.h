#pragma once

// The small controls of the assistant's views: a plain button on a pill capsule that can show
// a turning progress mark before its label, a symbol button, a growing text field that sends
// on Return, a text that truncates in the middle, and the wells and capsules behind fields and
// states.

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QVariantAnimation;

namespace overbrow {

class LookLabel;
class SymbolView;
struct AssistantProbeResult;

// A plain button: the label on a capsule of Look.pill, padded; while busy a small progress
// mark turns 4 points before the label.
class AssistantPillButton : public QAbstractButton {
    Q_OBJECT
public:
    AssistantPillButton(QString title, QFont font, qreal paddingH, qreal paddingV,
                        QWidget *parent = nullptr);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    qreal markSide() const;

    QFont font_;
    qreal paddingH_;
    qreal paddingV_;
    bool busy_ = false;
    bool keyboardFocus_ = false;
    qreal turn_ = 0;
    QVariantAnimation *spin_ = nullptr;
};

// A symbol as a plain button, named for assistive technologies by its accessible name.
class AssistantSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    AssistantSymbolButton(QString symbol, qreal size, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString symbol_;
    qreal size_;
    QColor color_;
    bool keyboardFocus_ = false;
};

// A plain text field that grows from one line to at most `maxLines`; Return sends
// (submitted), Shift+Return starts a new line, Tab moves on.
class AssistantDraftField : public QPlainTextEdit {
    Q_OBJECT
public:
    AssistantDraftField(QString placeholder, QFont font, int maxLines, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Emitted when Return is pressed in the field.
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int heightForLines() const;
    int maxLines_;
};

// One line of text truncated in the middle when too long.
class AssistantMiddleLabel : public QWidget {
    Q_OBJECT
public:
    AssistantMiddleLabel(QFont font, QColor color, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
};

// A rounded well of Look.well behind a field (or a row that holds one), with the padding
// given.
class AssistantWell : public QWidget {
    Q_OBJECT
public:
    AssistantWell(QWidget *content, qreal radius, QMargins padding, QWidget *parent = nullptr);
    QHBoxLayout *row() const { return row_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal radius_;
    QHBoxLayout *row_;
};

// A text on a filled capsule (the key state), read by its text.
class AssistantCapsuleText : public QWidget {
    Q_OBJECT
public:
    AssistantCapsuleText(QFont font, qreal paddingH, qreal paddingV, QWidget *parent = nullptr);
    void set(const QString &text, const QColor &textColor, const QColor &fill);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    QColor textColor_;
    QColor fill_;
    qreal paddingH_;
    qreal paddingV_;
};

// A menu picker read by its own name (the provider it shows is its value), as a titled menu
// is; Qt's combo box would read the value as its name.
class AssistantPicker : public QComboBox {
    Q_OBJECT
public:
    AssistantPicker(const QString &name, QWidget *parent = nullptr);
};

// The scrolled conversation: as tall as what it holds, between `minimum` and `maximum`
// points (so a page that takes its natural height grows with it), then it scrolls; its bar in
// the notch's dark colours.
class AssistantConversationArea : public QScrollArea {
    Q_OBJECT
public:
    AssistantConversationArea(int minimum, int maximum, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int minimum_;
    int maximum_;
};

namespace AssistantPieces {

// A label of the design's text font, marked as a text for assistive technologies; wrapped
// without limit unless `lines` says otherwise.
LookLabel *text(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                int lines = 0, QWidget *parent = nullptr);
// A one-point hairline across its width (or down its height), not read.
QWidget *divider(QWidget *parent = nullptr);
// A menu picker of the design's look (text colours on the pill fill), named for assistive
// technologies.
AssistantPicker *picker(const QString &name, const QFont &font, QWidget *parent = nullptr);
// A single-line field in the monospaced face on a well: plain, with the placeholder and the
// accessible name given.
QLineEdit *monoField(const QString &placeholder, const QString &name, QWidget *parent = nullptr);
// Shows a connection test's result on its row: the row is hidden while there is none; else
// the tick or the cross, and the detail, in the colours of success or failure.
void showProbe(const std::optional<AssistantProbeResult> &result, QWidget *row, SymbolView *symbol,
               LookLabel *detail);

} // namespace AssistantPieces

} // namespace overbrow
