/*
 * Turns key presses into decisions on held requests. The first call of router() installs one
 * application-wide event filter, which sees a press before its receiver does, maps it to a
 * decision and sends it to the controls that target() picks in the receiver's window. Controls
 * join through enroll() and leave through withdraw(), while noteDecided() takes a request out of
 * the choice even if its controls are still shown. A true result from the filter swallows the key;
 * false lets it travel on.
 */
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"

#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
#include <QUuid>

#include <algorithm>

namespace overbrow::ApprovalKeys {

// Read-only text fields and non-editable combo boxes do not count, so Y and N still decide while
// one has the focus. A spin box counts even when read-only; a null widget gives false.
bool isTextInput(const QWidget *widget) {
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

namespace {

enum class Press { approve, always, deny };

std::optional<Press> pressOf(const QKeyEvent &event) {
    // Keypad Enter arrives with KeypadModifier set, so that bit is cleared to make it equal to
    // plain Return. Shift stays in: Shift+Y ends as nullopt.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool returnKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (returnKey && modifiers == Qt::NoModifier)
        return Press::approve;
    if (returnKey && modifiers == Qt::AltModifier)
        return Press::always;
    if (modifiers != Qt::NoModifier)
        return std::nullopt;
    if (event.key() == Qt::Key_Y)
        return Press::approve;
    if (event.key() == Qt::Key_N)
        return Press::deny;
    return std::nullopt;
}

class Router : public QObject {
public:
    Router() { qApp->installEventFilter(this); }

    QList<QPointer<PendingApprovalControls>> enrolled;
    QSet<QUuid> decided;

    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !object->isWidgetType())
            return false;
        auto *receiver = static_cast<QWidget *>(object);
        // Only the first delivery of a press counts: to the focus widget, or to the window
        // when nothing in it has the focus.
        QWidget *focus = QApplication::focusWidget();
        if (focus ? receiver != focus : !receiver->isWindow())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto press = pressOf(*key);
        if (!press)
            return false;
        const bool typing = isTextInput(receiver);
        // Alt+Return gets past a text field, so the session rule can be reached while a reason is
        // being typed.
        if (typing && *press != Press::always)
            return false;
        const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The property holds back plain Return alone; Y still approves while such a widget has the
        // focus.
        if (returnKey && *press == Press::approve &&
            receiver->property(takesReturnProperty).toBool())
            return false;
        PendingApprovalControls *controls = target(receiver->window());
        if (!controls)
            return false;
        // Return presses the button that has the keyboard focus, as it does everywhere on this
        // desktop: Deny reached by Tab must not approve.
        if (returnKey && *press == Press::approve) {
            if (auto *button = qobject_cast<QAbstractButton *>(receiver)) {
                // A disabled button still consumes the key, because falling through would approve
                // the request.
                if (!key->isAutoRepeat() && button->isEnabled())
                    button->click();
                return true;
            }
        }
        if (key->isAutoRepeat())
            return true;
        switch (*press) {
        case Press::approve:
            controls->approveOnce();
            return true;
        case Press::always:
            if (!controls->sessionRuleOffered())
                return false;
            controls->pressAlways();
            return true;
        case Press::deny:
            controls->pressDeny();
            return true;
        }
        return false;
    }
};

Router &router() {
    // Built on first use, when the application object must already exist, and never deleted.
    static Router *instance = new Router;
    return *instance;
}

} // namespace

void enroll(PendingApprovalControls *controls) {
    router().enrolled.append(controls);
}

void withdraw(PendingApprovalControls *controls) {
    Router &keys = router();
    keys.enrolled.removeAll(controls);
    // Null entries must go before the loop below, which dereferences each one that remains.
    keys.enrolled.removeAll(nullptr);
    // Forget the decided requests that no controls show any more.
    QSet<QUuid> shown;
    for (const QPointer<PendingApprovalControls> &c : std::as_const(keys.enrolled))
        shown.insert(c->record().id);
    keys.decided.intersect(shown);
}

void noteDecided(const QUuid &id) {
    router().decided.insert(id);
}

PendingApprovalControls *target(QWidget *window) {
    PendingApprovalControls *best = nullptr;
    QPoint bestAt;
    for (const QPointer<PendingApprovalControls> &controls : router().enrolled) {
        if (!controls || controls->window() != window || !controls->isVisible() ||
            !controls->record().isPending() || router().decided.contains(controls->record().id))
            continue;
        // mapTo() needs an ancestor, which the window check above ensures. Controls at (300, 80)
        // win over ones at (40, 120); at equal height the smaller x wins, so (10, 120) beats (40,
        // 120).
        const QPoint at = controls->mapTo(window, QPoint(0, 0));
        if (!best || at.y() < bestAt.y() || (at.y() == bestAt.y() && at.x() < bestAt.x())) {
            best = controls;
            bestAt = at;
        }
    }
    return best;
}

} // namespace overbrow::ApprovalKeys
