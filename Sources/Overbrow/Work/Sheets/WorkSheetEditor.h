#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace overbrow {

class WorkLabel;

// A boxed multi-line plain-text editor of a fixed height (it scrolls when the text is taller)
// with an optional dim line under the editing area that stays while text is typed. `label`
// names the editor for assistive technologies only; the dim line is its hint.
class WorkSheetEditor : public QWidget {
    Q_OBJECT
public:
    WorkSheetEditor(const QString &label, const QString &text, int height,
                    const std::optional<QString> &dim, QWidget *parent = nullptr);

    QString text() const;
    // Shows the text; emits nothing, and keeps the cursor when the text is unchanged.
    void setText(const QString &text);
    QPlainTextEdit *editor() const { return editor_; }
    // Shows, changes or (with none) removes the dim line and the hint.
    void setDim(const std::optional<QString> &dim);
    bool showsDim() const;

signals:
    // The user changed the text.
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyInk();

    QPlainTextEdit *editor_;
    WorkLabel *dim_ = nullptr;
    bool updating_ = false;
};

} // namespace overbrow
