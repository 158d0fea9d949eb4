#pragma once

// The frameless window under the status item that carries the awareness view. Opened by a
// click it takes the keyboard and closes on a click outside it or when the application
// loses the focus; opened by itself (a new held request) it takes neither activation nor
// keyboard focus, so that a key typed in the user's current window never reaches its
// buttons. It is a tool window, not a Qt popup, because a popup grabs the keyboard.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace overbrow {

class AwarenessPopover : public QWidget {
    Q_OBJECT
public:
    explicit AwarenessPopover(QWidget *parent = nullptr);
    ~AwarenessPopover() override;

    // Replaces the content; the popover takes it over.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }
    // Resizes the window and keeps it at its anchor.
    void setContentSize(QSize size);
    // Below `anchor` (the tray item), or at the primary screen's top right without one.
    void showAt(const std::optional<QRect> &anchor, bool activate);
    bool isShown() const { return isVisible(); }
    bool wasActivated() const { return activated_; }
    // Whether the mouse press being delivered right now closed it as a press elsewhere. A
    // tray that draws its item in a window of this application reports a click on the item
    // from inside that press, after the popover has already taken it as a press outside.
    bool closedByCurrentPress() const { return closedByPress_; }

    // After the window came on screen.
    std::function<void()> onShown;

    // Where a window of `size` goes for `anchor` on a screen whose usable area is `available`.
    static QPoint placement(const std::optional<QRect> &anchor, QSize size, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> content_;
    std::optional<QRect> anchor_;
    bool activated_ = false; // opened by a click
    bool engaged_ = false;   // opened by a click, or pressed since it opened by itself
    bool closedByPress_ = false;
    QPointer<QWidget> previousActive_;
};

} // namespace overbrow
