#pragma once

#include <QList>

class QAbstractButton;
class QWidget;

namespace overbrow {

// How the Work pieces appear to assistive technologies: a pressable frame is one button that
// combines the texts inside it and carries the selected state of its highlight, a menu button
// opens its menu on request and holds it as its child, a heading is one element with the
// heading role, a scrolled region is a pane, a choice is a radio button, a combo box is read
// by its name (its label) with its choice as its value, and decoration is left out.
namespace WorkAccessibility {

// Installs the interfaces once per process; the pieces call it when they are made.
void install();
// A heading: read as one element with the heading role.
void markHeading(QWidget *widget);
// Pure decoration (an avatar, a symbol beside a text, a line): hidden.
void markDecorative(QWidget *widget);
// A scrolled region of the window (a column, a list), read by its name as a pane.
void markRegion(QWidget *widget);
// A window of the app's own that is no dialog (a popover), read by its name as a window.
void markWindow(QWidget *widget);
// A row whose texts read as one element by its name; the controls inside it stay reachable.
void markCombined(QWidget *widget);
// A text drawn by the widget itself, read by its accessible name.
void markText(QWidget *widget);
// One choice among several (a section, an option, a status): a radio button whose check is
// the choice shown. Pressing or toggling it from an assistive technology chooses it as a
// click does; it never unchecks itself.
void markChoice(QAbstractButton *button);
// Puts the focus stops inside `views` right after `before` for Tab, in the order given and,
// within each view, in the order they were made. Views made after their neighbours (a row
// rebuilt on a change) would otherwise come last.
void chainFocus(QWidget *before, const QList<QWidget *> &views);

} // namespace WorkAccessibility

} // namespace overbrow
