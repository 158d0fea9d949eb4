#include "Overbrow/Design/AccessibleElement.h"

#include <QAccessibleWidget>
#include <QMetaObject>
#include <QWidget>

#include <mutex>

namespace overbrow::AccessibleElement {

namespace {

const char *const roleProperty = "accessibleElementRole";
const char *const hiddenProperty = "accessibleElementHidden";
const char *const valueProperty = "accessibleElementValue";
const char *const hintProperty = "accessibleElementHint";
const char *const actionProperty = "accessibleElementAction";
const char *const slotProperty = "accessibleElementSlot";
const char *const defaultSlotProperty = "accessibleElementDefaultSlot";

class ElementInterface : public QAccessibleWidget {
public:
    ElementInterface(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        if (t == QAccessible::Help || t == QAccessible::Description) {
            const QString hint = widget()->property(hintProperty).toString();
            if (!hint.isEmpty())
                return hint;
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QStringList actionNames() const override {
        QStringList names;
        if (!widget()->property(defaultSlotProperty).toByteArray().isEmpty())
            names << pressAction();
        const QString named = widget()->property(actionProperty).toString();
        if (!named.isEmpty())
            names << named;
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        const QByteArray slot = widget()->property(slotProperty).toByteArray();
        if ((action == pressAction() || action == widget()->property(actionProperty).toString()) &&
            !slot.isEmpty()) {
            QMetaObject::invokeMethod(widget(), slot.constData());
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

class HiddenInterface : public QAccessibleWidget {
public:
    explicit HiddenInterface(QWidget *widget) : QAccessibleWidget(widget) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget == nullptr || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Most widgets carry no mark; asking one by name searches every class's properties first.
    if (widget->dynamicPropertyNames().isEmpty())
        return nullptr;
    if (widget->property(hiddenProperty).toBool())
        return new HiddenInterface(widget);
    const QVariant role = widget->property(roleProperty);
    if (role.isValid())
        return new ElementInterface(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

void install() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}

// An interface made before a mark changed would keep answering as before.
void forget(QWidget *widget) {
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void mark(QWidget *widget, QAccessible::Role role) {
    install();
    if (widget->property(roleProperty) == QVariant(int(role)) &&
        !widget->property(hiddenProperty).toBool())
        return;
    widget->setProperty(hiddenProperty, QVariant());
    widget->setProperty(roleProperty, int(role));
    forget(widget);
}

void markHidden(QWidget *widget) {
    install();
    if (widget->property(hiddenProperty).toBool())
        return;
    widget->setProperty(hiddenProperty, true);
    forget(widget);
}

void unmark(QWidget *widget) {
    if (!widget->property(hiddenProperty).isValid() && !widget->property(roleProperty).isValid())
        return;
    widget->setProperty(hiddenProperty, QVariant());
    widget->setProperty(roleProperty, QVariant());
    forget(widget);
}

void setValue(QWidget *widget, const QString &value) {
    widget->setProperty(valueProperty, value);
}

void setHint(QWidget *widget, const QString &hint) {
    widget->setProperty(hintProperty, hint);
}

void addAction(QWidget *widget, const QString &name, const char *slot) {
    widget->setProperty(actionProperty, name);
    widget->setProperty(slotProperty, QByteArray(slot));
    widget->setProperty(defaultSlotProperty, QByteArray(slot));
}

} // namespace overbrow::AccessibleElement
