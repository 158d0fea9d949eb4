#pragma once

// The ways a user chooses an item among several (a section, an option, a status): the pointer,
// the keyboard and an assistive technology's actions. Each must choose alike.

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

namespace testsupport {

enum class ChooseBy { pointer, keyboard, pressAction, toggleAction };

inline const char *name(ChooseBy way) {
    switch (way) {
    case ChooseBy::pointer:
        return "pointer";
    case ChooseBy::keyboard:
        return "keyboard";
    case ChooseBy::pressAction:
        return "press action";
    case ChooseBy::toggleAction:
        return "toggle action";
    }
    return "?";
}

inline constexpr ChooseBy everyWay[] = {ChooseBy::pointer, ChooseBy::keyboard,
                                        ChooseBy::pressAction, ChooseBy::toggleAction};

// Chooses the item one way; false when that way is not on offer (the item is no choice a
// screen reader can act on).
inline bool choose(QAbstractButton *item, ChooseBy way) {
    switch (way) {
    case ChooseBy::pointer:
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        return true;
    case ChooseBy::keyboard:
        item->setFocus(Qt::TabFocusReason);
        QTest::keyClick(item, Qt::Key_Space);
        return true;
    case ChooseBy::pressAction:
    case ChooseBy::toggleAction: {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
        const QString action = way == ChooseBy::pressAction
                                   ? QAccessibleActionInterface::pressAction()
                                   : QAccessibleActionInterface::toggleAction();
        if (actions == nullptr || !actions->actionNames().contains(action))
            return false;
        actions->doAction(action);
        return true;
    }
    }
    return false;
}

// Whether an assistive technology reads the item as one choice among several.
inline bool readsAsChoice(QAbstractButton *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface != nullptr && iface->role() == QAccessible::RadioButton &&
           iface->state().checkable;
}

} // namespace testsupport
