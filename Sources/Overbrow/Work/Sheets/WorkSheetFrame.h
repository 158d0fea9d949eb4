#pragma once

// The frame every Work dialog is built on: a header with the leading view, the title and
// subtitle, the accessory and the close button; a body; a footer of buttons; hairlines
// between them. Exactly `width` wide, as tall as its content, on the Work surface.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace overbrow {

class WorkLabel;

// A flexible space for the body or the footer of a frame: it takes the room that is left,
// so the views after it sit at the trailing edge.
class WorkSheetSpacer : public QWidget {
    Q_OBJECT
public:
    explicit WorkSheetSpacer(QWidget *parent = nullptr);
};

// The round close control of a dialog; Escape presses it.
class WorkSheetCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WorkSheetCloseButton(std::function<void()> close, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(25, 25); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

class WorkSheetFrame : public QWidget {
    Q_OBJECT
public:
    // `leading`, `accessory`, and the views of `content` and `actions` may be null (nothing
    // shown); the frame takes ownership of them.
    WorkSheetFrame(int width, const QString &title, const QString &subtitle,
                   std::function<void()> close, QWidget *leading, QWidget *accessory,
                   QList<QWidget *> content, QList<QWidget *> actions, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    // Replace the header's views, the body's sections or the footer's buttons.
    void setLeading(QWidget *leading);
    void setAccessory(QWidget *accessory);
    void setContent(QList<QWidget *> content);
    void setActions(QList<QWidget *> actions);

    QWidget *body() const { return body_; }
    QWidget *footer() const { return footer_; }
    WorkSheetCloseButton *closeButton() const { return closeButton_; }

    // The frame's width and the height its content needs at that width, so that a host that
    // sizes by hints does not pad it with the height of the wrapped texts at a narrower guess.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTitleAccessibility();
    static void fill(QBoxLayout *layout, const QList<QWidget *> &views);

    QHBoxLayout *header_ = nullptr;
    QWidget *titleBlock_ = nullptr;
    WorkLabel *title_ = nullptr;
    WorkLabel *subtitle_ = nullptr;
    QPointer<QWidget> leading_;
    QPointer<QWidget> accessory_;
    WorkSheetCloseButton *closeButton_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *footer_ = nullptr;
    QHBoxLayout *footerLayout_ = nullptr;
};

} // namespace overbrow
