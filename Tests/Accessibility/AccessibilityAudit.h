#pragma once

// A walk over the accessibility tree of a surface, as a screen reader meets it, and the
// faults it looks for: controls without a name or a role, decoration that is read, texts read
// twice, focus stops that Tab misses or that show no keyboard focus.

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace a11ytest {

// One element a reader visits: its role, name and description, and the widget behind it.
struct Element {
    QAccessibleInterface *iface = nullptr;
    QWidget *widget = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    int depth = 0;
    QString describe() const;
};

// The elements under `root` in the order a reader walks them, without hidden ones (invisible
// state, widgets not shown) and without anything under them.
QList<Element> walk(QWidget *root);

// The names of the elements with this role.
QStringList namesWithRole(QWidget *root, QAccessible::Role role);
// The first element whose name is `name`.
Element find(QWidget *root, const QString &name);

// What a reader would trip on, one line each: a pressable or focusable element without a
// name or with no role of its own; a leaf element with neither a name nor a hidden state (a
// glyph, a placeholder, a mark that is read as an empty element); a text read twice (an
// element whose children repeat its name or description); a glyph or mark read aloud.
QStringList problems(QWidget *root);

// The accessible names of the focus stops Tab reaches from `first`, once round `window`.
QStringList tabOrder(QWidget *window, QWidget *first);

// Where Tab, from the top stop, moves up or back on the screen: in a single-column surface (a
// dialog, a glance) each stop lies below the one before or beside it further along its line.
QStringList readingOrderProblems(QWidget *window);

// The visible widgets under `root` that take the focus from Tab.
QList<QWidget *> focusStops(QWidget *root);

// The focus stops under `root` that show no ring when the focus comes from Tab, or that show
// one when it comes from a click. Text fields (whose caret is their mark) are left out.
QStringList focusRingProblems(QWidget *root);

} // namespace a11ytest
