#pragma once

// How a drawn piece appears to assistive technologies when its children are only its
// picture: one element of a role, read by its accessible name (and value), the widgets inside
// it passed over; or nothing at all. The interfaces install themselves on first use.

#include <QAccessible>
#include <QString>

class QWidget;

namespace overbrow::AccessibleElement {

// One element of `role`, children ignored. A named action "name" (beside the default press)
// can be added with addAction.
void mark(QWidget *widget, QAccessible::Role role);
// Hidden from assistive technologies, with everything inside it.
void markHidden(QWidget *widget);
// Undoes either mark: the widget is read as Qt reads it.
void unmark(QWidget *widget);
// The value read beside the name (an orb's pose).
void setValue(QWidget *widget, const QString &value);
// A hint read after the name ("Open the notch").
void setHint(QWidget *widget, const QString &hint);
// A named action that runs `slot`, a method of the widget without arguments (a Q_INVOKABLE or
// slot), as the default press does.
void addAction(QWidget *widget, const QString &name, const char *slot);

} // namespace overbrow::AccessibleElement
