#pragma once

// A multi-line editor of verbatim data (a pasted packet, a list of clauses, a policy file):
// plain text in the system's monospaced face on a transparent background, wrapping anywhere,
// at least a given height. Tab moves the focus on rather than typing a tab. Optionally Return
// applies the text (Shift+Return still starts a new line). A text longer than wrapLimit is
// shown unwrapped: wrapping one long line takes time that grows with its square, and the tab
// would freeze.

#include <QColor>
#include <QPlainTextEdit>

namespace overbrow {

class DataEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    DataEditor(const QString &accessibleName, int minimumHeight, QColor color,
               QWidget *parent = nullptr);

    // Return applies the text (emits submitted) instead of starting a new line.
    void setSubmitsOnReturn(bool submits) { submitsOnReturn_ = submits; }
    static constexpr qsizetype wrapLimit = 131072;
    // Replaces the text.
    void setData(const QString &text);
    // Replaces the text only when it differs, so that the caret stays where it is.
    void setTextIfDifferent(const QString &text);

    // As tall as its lines, from the minimum height up to a bound past which it scrolls.
    QSize sizeHint() const override;
    static constexpr int tallest = 240;

signals:
    // Emitted when Return is pressed in an editor that submits on Return.
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Wraps a text of this length, or not.
    void wrapFor(qsizetype length);

    bool submitsOnReturn_ = false;
    int minimumHeight_;
};

} // namespace overbrow
