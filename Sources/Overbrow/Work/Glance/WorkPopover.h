#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

namespace overbrow {

// A frameless, outlined window that hangs below a point of the screen (the status item) and
// closes when the user turns to anything else. It takes its content's own size. It is an
// ordinary tool window rather than a popup, so that assistive technologies find it among the
// application's windows.
class WorkPopover : public QWidget {
    Q_OBJECT
public:
    explicit WorkPopover(QWidget *parent = nullptr);

    // Takes ownership of the content.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

    bool isShown() const { return isVisible(); }
    // Shows the popup under the anchor (above it when it does not fit below), kept on that
    // screen, and gives it the keyboard. An empty anchor stands for the pointer.
    void showBelow(const QRect &anchor);
    // Where the popup goes for an anchor on a screen's available area.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &screen);

    // Closes the popup on the app's own behalf.
    void dismiss();

    // Whether the popup closed by itself just now: the click on the status item that closed it
    // must not open it again.
    bool justClosed() const;

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content_ = nullptr;
    QElapsedTimer closed_;
    bool dismissing_ = false;
};

} // namespace overbrow
