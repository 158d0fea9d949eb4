#pragma once

#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace overbrow {

// A view that draws itself from its models: every change asks for a rebuild, which happens once
// on the next turn of the event loop (a button's own click may be what changed the model, so
// its widget must outlive the handler). The keyboard focus returns to the control of the same
// name in the new content.
class WorkSampleView : public QWidget {
    Q_OBJECT
public:
    explicit WorkSampleView(QWidget *parent = nullptr);

    // Builds the content now; tests call it instead of waiting for the loop.
    void rebuildNow();
    QWidget *content() const { return content_; }
    // A dialog that fits its height to its width is exactly as tall as its wrapped texts are
    // at the width it asks for.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // For dialogs of a fixed width: see sizeHint.
    void fitHeightToWidth();
    void rebuildLater();
    // The current content, built afresh from the models.
    virtual QWidget *buildContent() = 0;
    // A new appearance redraws the content in its colours.
    void changeEvent(QEvent *event) override;

private:
    QVBoxLayout *layout_;
    QPointer<QWidget> content_;
    bool pending_ = false;
    bool fits_ = false;
    // The appearance the content was built in; none before it is built.
    std::optional<bool> builtDark_;
};

// A button whose face is a widget of its own (a card, a capsule, a row of texts); the whole
// rectangle takes clicks. The face is drawn by its children, the button only dims when pressed.
class WorkFaceButton : public QAbstractButton {
    Q_OBJECT
public:
    // `face` becomes a child that fills the button and ignores the pointer.
    WorkFaceButton(QWidget *face, const QString &accessibleName, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *face_;
};

// A pull-down control of the sample dialogs: its face (a label, or a row with a chevron) on a
// card of radius 8, padded, opening its menu when pressed.
class WorkSampleMenuButton : public QToolButton {
    Q_OBJECT
public:
    WorkSampleMenuButton(QWidget *face, QMargins padding, const QString &accessibleName,
                         QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *face_;
    QMargins padding_;
};

// A small text button on a rounded fill with an optional 1-point border drawn inside it: the
// suggestion chips, the session-state chooser and the review pill.
class WorkSampleChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int pixelSize = 11;
        QFont::Weight weight = QFont::Normal;
        QMargins padding;
        // None: a capsule (half the height).
        std::optional<qreal> radius;
        WorkDynamicColor fill = WorkColor::card;
        std::optional<WorkDynamicColor> border;
        WorkDynamicColor text = WorkColor::ink;
    };
    WorkSampleChip(const QString &title, Look look, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    Look look_;
    WorkFocusMark focus_;
};

namespace WorkSamplePieces {
// A line one point thick across the width, in the Work line colour.
QWidget *divider();
// A card of the Work look: the fill in a rounded rectangle of the radius, outlined by the line
// colour, around `content` with the given padding.
WorkFrame *card(QWidget *content, qreal radius, QMargins padding,
                WorkDynamicColor fill = WorkColor::card);
// Text that wraps onto as many lines as it needs.
WorkLabel *wrapped(const QString &text, int pixelSize, QFont::Weight weight,
                   std::optional<WorkDynamicColor> color);
// A plain text button of the Work look: its text only, in a colour.
QAbstractButton *textButton(const QString &title, int pixelSize, QFont::Weight weight,
                            WorkDynamicColor color, std::function<void()> run);
// A Work-style button that runs `run` when pressed.
QAbstractButton *button(const QString &title, WorkButtonStyle::Kind kind,
                        std::function<void()> run);
} // namespace WorkSamplePieces

} // namespace overbrow
