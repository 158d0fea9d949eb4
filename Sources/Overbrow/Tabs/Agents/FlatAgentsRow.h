#pragma once

// The flat row of the Agents tab's session lists around any content: the content padded 8 above
// and below across the full width, a faint tint while the pointer hovers, an amber tint and a
// bar on the leading edge while the row is pending (the content then starts clear of the bar),
// and a hairline along the bottom (inset 56 on the leading side) while it shows a separator.
// With a tap action the whole row opens: a click anywhere outside its inner controls (a click on
// a selectable text too; a drag there selects), or Return or Space while it has the keyboard
// focus. A reader meets it as a list item named by its title, with a press action.

#include <QWidget>

#include <functional>

namespace overbrow {

class FlatAgentsRow : public QWidget {
    Q_OBJECT
public:
    // The row takes over `content`.
    FlatAgentsRow(QWidget *content, bool showsSeparator, bool pending, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    bool showsSeparator() const { return showsSeparator_; }
    bool pending() const { return pending_; }
    bool hovering() const { return hovering_; }
    void setShowsSeparator(bool shows);
    void setPending(bool pending);

    // A row with an action takes the keyboard focus and is pressed as a whole; `title` names it.
    void setTapAction(std::function<void()> action, const QString &title);
    bool isTappable() const { return static_cast<bool>(tap_); }
    Q_INVOKABLE void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void placeContent();

    QWidget *content_;
    bool showsSeparator_;
    bool pending_;
    bool hovering_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;
    std::function<void()> tap_;
};

} // namespace overbrow
