#pragma once

// A widget that a reader meets as one pressable element of a role: the widgets inside it are
// its picture, it takes the focus, and its press action does what a click or Return does. The
// rows of the replay, the Replay tab's session rows and the focused page's segments read so.

#include <QAccessible>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace overbrow::PressableElement {

// Marks `widget` before anything asks for its reader's interface. `selected`, when given, says
// whether the element is the selected one of its group.
void mark(QWidget *widget, QAccessible::Role role, std::function<void()> press,
          std::function<bool()> selected = {});

// The pointer and keys of such an element: a left press taken, then released inside the
// widget, is a tap; so are Return, Enter and Space without modifiers (the keypad aside).
bool releaseCompletesPress(bool &pressed, const QWidget &widget, const QMouseEvent &event);
bool isActivationKey(const QKeyEvent &event);

} // namespace overbrow::PressableElement
