/*
 * Wraps a content widget in a row that can be tapped and paints the hover, pending, separator and
 * focus marks around it. A mouse click, an activation key, the accessible press action and a click
 * on selectable text inside the row end in the same tap(), which runs the action given to
 * setTapAction(). Without an action the row takes no focus and lets presses go on to its parent.
 * The first row built also installs the accessibility factory and the text click filter for the
 * whole process.
 */
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Tabs/PressableElement.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace overbrow {

namespace {

constexpr qreal kSeparatorInset = 56;
constexpr qreal kPendingBar = 2.5;
// While pending, the content starts this far in, clear of the bar.
constexpr int kPendingInset = 10;

// A tappable row is read as a list item with a press action; its controls stay inside it.
class RowInterface : public QAccessibleWidget {
public:
    explicit RowInterface(FlatAgentsRow *row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    FlatAgentsRow *row() const { return static_cast<FlatAgentsRow *>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Mirrors setTapAction(), which gives the row a focus policy just while it has an action.
        s.focusable = row()->isTappable();
        s.focused = row()->hasFocus();
        return s;
    }
    QStringList actionNames() const override {
        if (!row()->isTappable())
            return QAccessibleWidget::actionNames();
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == pressAction() && row()->isTappable()) {
            row()->tap();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Qt offers class names from the object's own class upwards; null leaves the object to other
// factories.
QAccessibleInterface *rowFactory(const QString &className, QObject *object) {
    if (className == QLatin1String(FlatAgentsRow::staticMetaObject.className()))
        if (auto *row = qobject_cast<FlatAgentsRow *>(object))
            return new RowInterface(row);
    return nullptr;
}

// A selectable text keeps the pointer's press for itself (a drag selects), so a click that
// lands on one, pressed and released in place with nothing selected, goes to the row around it.
class TextClicks : public QObject {
public:
    using QObject::QObject;

    // Each path returns false: the filter just watches, so the label still gets its events and can
    // select text.
    bool eventFilter(QObject *object, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
            return false;
        auto *label = qobject_cast<QLabel *>(object);
        if (!label || !(label->textInteractionFlags() & Qt::TextSelectableByMouse))
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonPress) {
            pressed_ = label;
            pressedAt_ = at;
            return false;
        }
        // With a drag distance of 10, a press at (100, 50) released at (103, 52) has moved 3 + 2 =
        // 5 and is a click; a release at (104, 57) has moved 11 and is not.
        const bool click = pressed_ == label && !label->hasSelectedText() &&
                           (at - pressedAt_).manhattanLength() < QApplication::startDragDistance();
        pressed_.clear();
        if (!click)
            return false;
        // The search stops at the nearest row, even one without an action, so an outer row is not
        // tapped instead. With the row as the timer's context, the tap is dropped if the row is
        // destroyed first.
        for (QWidget *w = label->parentWidget(); w; w = w->parentWidget())
            if (auto *row = qobject_cast<FlatAgentsRow *>(w)) {
                // After the text has seen its release: the tap may take the row off screen.
                if (row->isTappable())
                    QTimer::singleShot(0, row, [row] { row->tap(); });
                break;
            }
        return false;
    }

private:
    QPointer<QLabel> pressed_;
    QPoint pressedAt_;
};

void installFactory() {
    // Once per process: a second filter would tap the row twice for one click on its text.
    static std::once_flag once;
    std::call_once(once, [] {
        QAccessible::installFactory(rowFactory);
        qApp->installEventFilter(new TextClicks(qApp));
    });
}

} // namespace

FlatAgentsRow::FlatAgentsRow(QWidget *content, bool showsSeparator, bool pending, QWidget *parent)
    : QWidget(parent), content_(content), showsSeparator_(showsSeparator), pending_(pending) {
    installFactory();
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    if (content_)
        column->addWidget(content_);
    // Must follow the creation of the layout, whose margins it sets.
    placeContent();
}

void FlatAgentsRow::placeContent() {
    // Texts without a fill of their own (the session rule, the key hint) would start on the bar.
    layout()->setContentsMargins(pending_ ? kPendingInset : 0, 8, 0, 8);
}

void FlatAgentsRow::setShowsSeparator(bool shows) {
    if (shows == showsSeparator_)
        return;
    showsSeparator_ = shows;
    update();
}

void FlatAgentsRow::setPending(bool pending) {
    if (pending == pending_)
        return;
    pending_ = pending;
    placeContent();
    update();
}

// An empty action turns the row back into a plain one: no focus, arrow cursor, no press action for
// assistive tools.
void FlatAgentsRow::setTapAction(std::function<void()> action, const QString &title) {
    tap_ = std::move(action);
    setAccessibleName(title);
    setFocusPolicy(tap_ ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FlatAgentsRow::tap() {
    if (tap_) {
        // Runs a copy, because the action may replace tap_ or destroy the row while it is still
        // executing.
        const auto action = tap_;
        action();
    }
}

void FlatAgentsRow::enterEvent(QEnterEvent *event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void FlatAgentsRow::leaveEvent(QEvent *event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void FlatAgentsRow::mousePressEvent(QMouseEvent *event) {
    if (tap_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FlatAgentsRow::mouseReleaseEvent(QMouseEvent *event) {
    if (PressableElement::releaseCompletesPress(pressed_, *this, *event)) {
        // Accepted before the tap, since the action may destroy the row; nothing of the row is
        // used afterwards.
        event->accept();
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FlatAgentsRow::keyPressEvent(QKeyEvent *event) {
    // The approval key filter runs before this. While the window shows pending controls, plain
    // Return gets here only if the row carries takesReturnProperty.
    if (tap_ && PressableElement::isActivationKey(*event)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FlatAgentsRow::focusInEvent(QFocusEvent *event) {
    // Any reason but the mouse counts, so the ring shows after Tab and also when the window
    // becomes active again.
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void FlatAgentsRow::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}

void FlatAgentsRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF bounds = rect();
    if (hovering_)
        painter.fillRect(bounds, QColor(255, 255, 255, qRound(0.03 * 255)));
    if (pending_) {
        QColor tint = Look::waitFill();
        tint.setAlphaF(0.08);
        painter.fillRect(bounds, tint);
        painter.fillRect(QRectF(0, 0, kPendingBar, bounds.height()), Look::waitFill());
    }
    if (showsSeparator_) {
        painter.setRenderHint(QPainter::Antialiasing);
        // In a row 400 wide and 60 high the line starts at (56, 59.5) and is 344 wide; a row
        // narrower than the inset gets width 0 rather than a negative one.
        painter.fillRect(QRectF(kSeparatorInset, bounds.height() - 0.5,
                                std::max<qreal>(0, bounds.width() - kSeparatorInset), 0.5),
                         TarnwickSurfaces::cardHairline());
    }
    if (hasFocus() && keyboardFocus_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the one-pixel pen inside the row, where its outer half would
        // otherwise be clipped.
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace overbrow
