/*
 * Makes a plain widget appear to assistive technology as one pressable element, and holds the
 * mouse and key rules for pressing it. Marking a widget hangs a child object with its role and
 * callbacks on it; when Qt asks for an accessible interface, the installed factory finds that
 * child and builds an interface that reads from it.
 */
#include "Overbrow/Tabs/PressableElement.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <mutex>
#include <utility>

namespace overbrow::PressableElement {

namespace {

// What a marked widget holds for its interface.
class Marking : public QObject {
public:
    Marking(QWidget *widget, QAccessible::Role role, std::function<void()> press,
            std::function<bool()> selected)
        : QObject(widget), role(role), press(std::move(press)), selected(std::move(selected)) {
        // The class has no Q_OBJECT, so a lookup by type alone would accept other QObject
        // children; this name is what singles the marking out.
        setObjectName(QStringLiteral("overbrowPressable"));
    }
    QAccessible::Role role;
    std::function<void()> press;
    std::function<bool()> selected;
};

// Looks at direct children only, so a marked widget nested inside another doesn't make the outer
// one count as marked.
Marking *markingOf(QObject *object) {
    return object->findChild<Marking *>(QStringLiteral("overbrowPressable"),
                                        Qt::FindDirectChildrenOnly);
}

class Interface : public QAccessibleWidget {
public:
    Interface(QWidget *widget, Marking *marking)
        : QAccessibleWidget(widget, marking->role), marking_(marking) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.focused = widget()->hasFocus();
        // Without a selected callback the element isn't reported as selectable at all, rather than
        // as unselected.
        if (marking_->selected) {
            s.selectable = true;
            s.selected = marking_->selected();
        }
        return s;
    }
    // Reporting no children makes the element a single leaf, whatever widgets it contains.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == pressAction() && marking_->press) {
            // Runs a copy, because the callback may mark the widget again or delete it, which
            // destroys the marking and its stored function.
            const auto press = marking_->press;
            press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    Marking *marking_;
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    // Qt retries factories with each superclass name, so only the object's own class name is
    // answered. Null lets Qt go on to other factories.
    if (!widget || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (Marking *marking = markingOf(widget))
        return new Interface(widget, marking);
    return nullptr;
}

} // namespace

void mark(QWidget *widget, QAccessible::Role role, std::function<void()> press,
          std::function<bool()> selected) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
    // The old marking goes first, since both share one name and the lookup must find the new one.
    // An interface already made still points at the old marking, so it has to be dropped below.
    if (Marking *old = markingOf(widget))
        delete old;
    new Marking(widget, role, std::move(press), std::move(selected));
    // An interface made before the mark would keep answering as before.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// The flag is cleared whatever the outcome: a left press dragged outside and released returns
// false, and a later release can't complete it.
bool releaseCompletesPress(bool &pressed, const QWidget &widget, const QMouseEvent &event) {
    const bool wasPressed = std::exchange(pressed, false);
    return wasPressed && event.button() == Qt::LeftButton &&
           widget.rect().contains(event.position().toPoint());
}

bool isActivationKey(const QKeyEvent &event) {
    const bool activates = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter ||
                           event.key() == Qt::Key_Space;
    // The keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl+Return or
    // Shift+Space doesn't activate.
    return activates && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace overbrow::PressableElement
