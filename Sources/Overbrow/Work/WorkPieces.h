#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QFocusEvent;
class QVBoxLayout;

namespace overbrow {

// Fonts of the Work look: the system face at a pixel size and weight.
namespace WorkFont {
QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
}

// A text of the Work look. Always plain text: what it shows may come from the workspace,
// teammates or agents and is never read as markup. Its colour follows the appearance.
class WorkLabel : public QLabel {
    Q_OBJECT
public:
    WorkLabel(const QString &text, int pixelSize, QFont::Weight weight,
              std::optional<WorkDynamicColor> color, QWidget *parent = nullptr);

    // Wraps onto as many lines as it needs (never cut short).
    WorkLabel *wrapping();
    // One line, cut at its end with an ellipsis when too narrow.
    WorkLabel *elided();
    WorkLabel *selectable();
    WorkLabel *tracking(qreal points);
    void setColor(std::optional<WorkDynamicColor> color);
    void setFullText(const QString &text);
    const QString &fullText() const { return full_; }

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColor();
    void updateElision();

    QString full_;
    std::optional<WorkDynamicColor> color_;
    bool elide_ = false;
};

// Whether a widget shows that it has the keyboard focus: only when the focus came from the
// keyboard or an assistive technology, not from a click.
class WorkFocusMark {
public:
    void focusIn(const QFocusEvent *event);
    bool isShown(const QWidget *widget) const { return keyboard_ && widget->hasFocus(); }
    // How the focus last came to a Work control: a view that moves the focus on the user's
    // behalf moves it the same way, so that a click never leaves a focus ring behind.
    static Qt::FocusReason lastReason();

private:
    bool keyboard_ = false;
};

// Draws the focus ring of the Work look just inside a rectangle: ink by default, or a colour
// that stands out on a filled control.
void paintWorkFocusRing(QPainter &painter, const QRectF &rect, qreal radius,
                        std::optional<QColor> color = std::nullopt);

// Shows the focus ring around a scrolled area while the keyboard focus is on the area itself
// (where the arrow and page keys scroll it).
void workShowKeyboardFocus(QWidget *area);

// A rounded panel with a fill, an outline and the Work highlight. The highlight is an orange
// outline of width 2 that is always laid out (clear when off), so switching it never moves
// anything. A frame that something listens to for clicks is a control: it takes the keyboard
// focus, shows it, and Return or Space presses it, as assistive technologies can.
class WorkFrame : public QWidget {
    Q_OBJECT
public:
    WorkFrame(std::optional<WorkDynamicColor> fill, std::optional<WorkDynamicColor> stroke,
              qreal radius, QWidget *parent = nullptr);

    virtual void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setFill(std::optional<WorkDynamicColor> fill);
    // The id of the record, item or session shown, so that the subject scroll can find it.
    void setIdentity(const QString &id);

    bool isPressable() const { return pressable_; }
    // What a click does, when the frame is pressable and enabled.
    void press();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    bool pressed_ = false;
    bool pressable_ = false;
    WorkFocusMark focus_;
    std::optional<WorkDynamicColor> fill_;
    std::optional<WorkDynamicColor> stroke_;
    qreal radius_;
    bool highlighted_ = false;
};

// Draws the Work highlight around a rectangle: radius 10, width 2, orange.
void paintWorkHighlight(QPainter &painter, const QRectF &rect);

// The product's mark on the brand's cream tile.
class WorkBrandMark : public QWidget {
    Q_OBJECT
public:
    explicit WorkBrandMark(qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal size_;
};

// The first letter of a title on a coloured square.
class WorkAvatar : public QWidget {
    Q_OBJECT
public:
    WorkAvatar(const QString &title, qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    void setTitle(const QString &title);

    struct Colors {
        std::uint32_t background;
        std::uint32_t letter;
    };
    // The letter shown and its colours, chosen from the title's first character.
    static QString letter(const QString &title);
    static Colors colors(const QString &letter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString letter_;
    qreal size_;
};

// The one-line state of a piece of work.
class WorkStateLabel : public WorkLabel {
    Q_OBJECT
public:
    explicit WorkStateLabel(const WorkItem &item, QWidget *parent = nullptr);
    void setItem(const WorkItem &item);
    static QString text(const WorkItem &item);
    static WorkDynamicColor color(WorkItem::Status status);
};

// A section heading: the text in capitals, and an optional trailing text in its own case.
class WorkSectionLabel : public QWidget {
    Q_OBJECT
public:
    WorkSectionLabel(const QString &text, const std::optional<QString> &trailing = std::nullopt,
                     QWidget *parent = nullptr);
};

// The Work button look in three kinds.
struct WorkButtonStyle {
    enum class Kind { primary, dark, plain };
    Kind kind;

    std::optional<WorkDynamicColor> fill() const;
    // White for primary, whatever the appearance.
    QColor label() const;
    std::optional<WorkDynamicColor> stroke() const;
};

// A push button drawn in the Work button style.
class WorkButton : public QAbstractButton {
    Q_OBJECT
public:
    WorkButton(const QString &title, WorkButtonStyle::Kind kind, QWidget *parent = nullptr);
    WorkButtonStyle::Kind kind() const { return style_.kind; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    WorkButtonStyle style_;
    WorkFocusMark focus_;
};

// A button that is only its text (the plain button style of the Work window's links).
class WorkTextButton : public QAbstractButton {
    Q_OBJECT
public:
    WorkTextButton(const QString &title, int pixelSize, QFont::Weight weight,
                   WorkDynamicColor color, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    WorkDynamicColor color_;
    WorkFocusMark focus_;
};

// A button that opens its menu at once when pressed, by pointer, keyboard or an assistive
// technology; while the menu is open the menu is the button's child for assistive
// technologies.
class WorkMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit WorkMenuButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    WorkFocusMark focus_;
};

// An empty or error state: glyph, title, text and an optional action button.
class WorkBlank : public QWidget {
    Q_OBJECT
public:
    WorkBlank(const QString &glyph, const QString &title, const QString &text,
              const std::optional<QString> &action = std::nullopt, std::function<void()> run = {},
              QWidget *parent = nullptr);
};

// A notice band across the content.
class WorkBanner : public QWidget {
    Q_OBJECT
public:
    explicit WorkBanner(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    // The banner's text colour (a warm brown).
    static WorkDynamicColor textColor() { return WorkColor::dynamic(0x7C5C47); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkLabel *label_;
};

enum class WorkTone;

// A status pill: "●  " and the text on a capsule coloured by tone.
class WorkPill : public QWidget {
    Q_OBJECT
public:
    WorkPill(const QString &text, WorkTone tone, QWidget *parent = nullptr);
    void setText(const QString &text, WorkTone tone);
    static WorkDynamicColor textColor(WorkTone tone);
    static WorkDynamicColor fillColor(WorkTone tone);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    WorkTone tone_;
};

// A one-point line in the Work line colour.
class WorkDivider : public QWidget {
    Q_OBJECT
public:
    explicit WorkDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A widget that paints its whole area in one Work colour.
class WorkColumn : public QWidget {
    Q_OBJECT
public:
    explicit WorkColumn(WorkDynamicColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkDynamicColor color_;
};

// Puts the keyboard focus chain of the widget's window in the order in which its widgets are
// laid out, on the next turn of the event loop: widgets that a view adds later, or moves, are
// otherwise reached out of turn.
void workScheduleFocusOrder(QWidget *widget);

// Helpers for building the Work views.
namespace WorkLayout {
// A vertical box with the given spacing and margins.
QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins = {});
// A fixed-height empty space.
QWidget *gap(int height);
} // namespace WorkLayout

} // namespace overbrow
