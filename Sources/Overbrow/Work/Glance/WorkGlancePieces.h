#pragma once

#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

namespace overbrow {

// Where a glance takes a colour from when it draws: a Work colour follows the appearance, the
// notch's colours are fixed.
using WorkColorSource = std::function<QColor()>;
WorkColorSource fixedColor(QColor color);
WorkColorSource dynamicColor(WorkDynamicColor color);

// Plain text wrapped onto at most `maxLines` lines (0: as many as it needs), the last line
// cut with an ellipsis when the text does not fit. It never reads the text as markup.
class WorkClampedText : public QWidget {
    Q_OBJECT
public:
    // Without a font the text takes the font its parent gives it.
    WorkClampedText(QString text, std::optional<QFont> font, WorkColorSource color, int maxLines,
                    QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    int maxLines() const { return maxLines_; }
    // The lines shown at a width, after wrapping and cutting.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString text_;
    WorkColorSource color_;
    int maxLines_;
};

// A button whose label is a layout of views (a card, a row), drawn on an optional rounded
// fill and outline; the whole rectangle takes the click. Call `seal()` once its children are
// in place, so that they let the clicks through; the button is then read by its own name alone.
// Return presses it as Space does.
class WorkGlanceButton : public QAbstractButton {
    Q_OBJECT
public:
    WorkGlanceButton(std::optional<WorkColorSource> fill, std::optional<WorkColorSource> stroke,
                     qreal radius, QWidget *parent = nullptr);
    void seal();
    // The colour of the keyboard focus ring where the Work ink would not stand out.
    void setFocusRingColor(WorkColorSource color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    WorkFocusMark focus_;
    std::optional<WorkColorSource> ring_;
    std::optional<WorkColorSource> fill_;
    std::optional<WorkColorSource> stroke_;
    qreal radius_;
};

} // namespace overbrow
