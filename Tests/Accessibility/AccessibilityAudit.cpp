#include "AccessibilityAudit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace a11ytest {

namespace {

bool hidden(QAccessibleInterface *iface) {
    if (iface == nullptr || iface->state().invisible)
        return true;
    auto *widget = qobject_cast<QWidget *>(iface->object());
    return widget != nullptr && !widget->isVisible();
}

// Roles that a user presses, chooses or types into.
bool isControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// Roles read as one element: whatever lies under them is already in their name.
bool readsAsOne(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::Heading:
    case QAccessible::StaticText:
    case QAccessible::Link:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

// Whether a name says anything: a mark or a glyph alone ("✓", "⌁", "•••") does not.
bool hasWords(const QString &name) {
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

bool isPlainRole(QAccessible::Role role) {
    return role == QAccessible::NoRole || role == QAccessible::Client;
}

bool pressable(QAccessibleInterface *iface) {
    QAccessibleActionInterface *actions = iface->actionInterface();
    return actions != nullptr &&
           actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

void collect(QAccessibleInterface *iface, int depth, QList<Element> &out) {
    if (hidden(iface))
        return;
    // Qt's own parts of a scroll area are read as Qt makes them: its bars are left out, and
    // its viewport only holds what is scrolled.
    const QString own = iface->object() != nullptr ? iface->object()->objectName() : QString();
    if (own == QLatin1String("qt_scrollarea_hcontainer") ||
        own == QLatin1String("qt_scrollarea_vcontainer"))
        return;
    if (own == QLatin1String("qt_scrollarea_viewport")) {
        for (int i = 0; i < iface->childCount(); ++i)
            collect(iface->child(i), depth, out);
        return;
    }
    Element e;
    e.iface = iface;
    e.widget = qobject_cast<QWidget *>(iface->object());
    e.role = iface->role();
    e.name = iface->text(QAccessible::Name);
    e.description = iface->text(QAccessible::Description);
    e.depth = depth;
    out << e;
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), depth + 1, out);
}

QString className(const QObject *object) {
    return object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                             : QStringLiteral("?");
}

bool isTextField(QWidget *widget) {
    return qobject_cast<QLineEdit *>(widget) != nullptr ||
           qobject_cast<QPlainTextEdit *>(widget) != nullptr ||
           qobject_cast<QTextEdit *>(widget) != nullptr;
}

// Whether a widget draws anything of its own: a glyph, a mark, a text (an empty box or a
// spacer draws one colour at most).
bool showsSomething(QWidget *widget) {
    if (widget == nullptr || widget->width() <= 0 || widget->height() <= 0)
        return false;
    const QImage image = widget->grab().toImage();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

QString Element::describe() const {
    QString where = className(widget);
    if (widget != nullptr && !widget->objectName().isEmpty())
        where += QLatin1Char('#') + widget->objectName();
    return QStringLiteral("%1 [role %2] \"%3\"")
        .arg(where)
        .arg(static_cast<int>(role), 0, 16)
        .arg(name);
}

QList<Element> walk(QWidget *root) {
    QList<Element> out;
    collect(QAccessible::queryAccessibleInterface(root), 0, out);
    return out;
}

QStringList namesWithRole(QWidget *root, QAccessible::Role role) {
    QStringList names;
    for (const Element &e : walk(root)) {
        if (e.role == role)
            names << e.name;
    }
    return names;
}

Element find(QWidget *root, const QString &name) {
    for (const Element &e : walk(root)) {
        if (e.name == name)
            return e;
    }
    return {};
}

QStringList problems(QWidget *root) {
    QStringList found;
    const QList<Element> elements = walk(root);
    // What the controls already say beside their names: a text that says it again on its own
    // is read twice.
    QStringList descriptions;
    for (const Element &e : elements) {
        if ((isControlRole(e.role) || e.iface->state().focusable) && !e.description.isEmpty())
            descriptions << e.description;
    }
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const Element &e = elements[i];
        const bool control =
            isControlRole(e.role) || pressable(e.iface) || e.iface->state().focusable;
        // A dialog window is named by its title.
        if (qobject_cast<QDialog *>(e.widget) != nullptr && e.name.trimmed().isEmpty())
            found << QStringLiteral("unnamed dialog: ") + e.describe();
        // A combo box is named by the label it stands under, not by its current choice.
        if (e.role == QAccessible::ComboBox && e.widget != nullptr &&
            !e.widget->accessibleName().isEmpty() && e.name != e.widget->accessibleName())
            found << QStringLiteral("combo box named by its value: ") + e.describe();
        if (!control && !e.name.isEmpty() && descriptions.contains(e.name))
            found << QStringLiteral("read twice, as a control's description: ") + e.describe();
        if (control && e.name.trimmed().isEmpty())
            found << QStringLiteral("unnamed control: ") + e.describe();
        if (control && isPlainRole(e.role))
            found << QStringLiteral("control without a role: ") + e.describe();
        if (!control && e.iface->childCount() == 0 && e.name.trimmed().isEmpty() &&
            showsSomething(e.widget))
            found << QStringLiteral("shown but read as an empty element: ") + e.describe();
        if (!e.name.isEmpty() && !hasWords(e.name))
            found << QStringLiteral("glyph read aloud: ") + e.describe();
        if (!readsAsOne(e.role) || e.name.isEmpty())
            continue;
        for (qsizetype j = i + 1; j < elements.size() && elements[j].depth > e.depth; ++j) {
            const Element &inner = elements[j];
            if (inner.name.isEmpty())
                continue;
            if (e.name.contains(inner.name) || e.description.contains(inner.name))
                found << QStringLiteral("read twice: ") + inner.describe() +
                             QStringLiteral(" inside ") + e.describe();
        }
    }
    return found;
}

QList<QWidget *> focusStops(QWidget *root) {
    QList<QWidget *> stops;
    const auto consider = [&](QWidget *w) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->focusProxy() == nullptr)
            stops << w;
    };
    consider(root);
    for (QWidget *w : root->findChildren<QWidget *>())
        consider(w);
    return stops;
}

QStringList tabOrder(QWidget *window, QWidget *first) {
    QStringList names;
    first->setFocus(Qt::TabFocusReason);
    settle();
    QWidget *start = QApplication::focusWidget();
    for (QWidget *w = start; w != nullptr && names.size() < 300;) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        names << (iface != nullptr ? iface->text(QAccessible::Name) : QString());
        QTest::keyClick(w, Qt::Key_Tab);
        settle();
        QWidget *next = QApplication::focusWidget();
        if (next == w) {
            // A lone control keeps the focus; anywhere else Tab is caught.
            if (w != start)
                names << QStringLiteral("(Tab stays)");
            break;
        }
        if (next == start || next == nullptr || !(window == next || window->isAncestorOf(next)))
            break;
        w = next;
    }
    return names;
}

QStringList readingOrderProblems(QWidget *window) {
    QStringList found;
    // From the stop a reader meets first: the leftmost on the top line, where a line is every
    // stop that overlaps the topmost one vertically (controls of one row differ in height).
    // Stops scrolled out of their area's view are not on the screen a reader starts from.
    QList<QWidget *> stops;
    for (QWidget *stop : focusStops(window))
        if (!stop->visibleRegion().isEmpty())
            stops << stop;
    QWidget *top = nullptr;
    QRect topRect;
    for (QWidget *stop : stops) {
        const QRect at(stop->mapTo(window, QPoint(0, 0)), stop->size());
        if (top == nullptr || at.top() < topRect.top()) {
            top = stop;
            topRect = at;
        }
    }
    QWidget *first = top;
    QRect best = topRect;
    for (QWidget *stop : stops) {
        const QRect at(stop->mapTo(window, QPoint(0, 0)), stop->size());
        if (at.top() < topRect.bottom() && at.bottom() > topRect.top() && at.left() < best.left()) {
            first = stop;
            best = at;
        }
    }
    if (first == nullptr)
        return found;
    first->setFocus(Qt::TabFocusReason);
    settle();
    QWidget *start = QApplication::focusWidget();
    QWidget *w = start;
    for (int i = 0; w != nullptr && i < 300; ++i) {
        QTest::keyClick(w, Qt::Key_Tab);
        settle();
        QWidget *next = QApplication::focusWidget();
        if (next == nullptr || next == w || next == start ||
            !(window == next || window->isAncestorOf(next)))
            break;
        const QRect a(w->mapTo(window, QPoint(0, 0)), w->size());
        const QRect b(next->mapTo(window, QPoint(0, 0)), next->size());
        // The next stop lies below, or on the same line further along.
        const bool below = b.top() >= a.bottom();
        const bool along = b.top() < a.bottom() && b.bottom() > a.top() && b.left() >= a.right();
        // Into a region (a list that scrolls) is onward too.
        if (!below && !along && !w->isAncestorOf(next)) {
            QAccessibleInterface *from = QAccessible::queryAccessibleInterface(w);
            QAccessibleInterface *to = QAccessible::queryAccessibleInterface(next);
            found << QStringLiteral("Tab goes back from \"%1\" to \"%2\"")
                         .arg(from ? from->text(QAccessible::Name) : QString(),
                              to ? to->text(QAccessible::Name) : QString());
        }
        w = next;
    }
    return found;
}

QStringList focusRingProblems(QWidget *root) {
    QStringList found;
    for (QWidget *w : focusStops(root)) {
        if (isTextField(w))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        const QString name = className(w) + QStringLiteral(" \"") +
                             (iface != nullptr ? iface->text(QAccessible::Name) : QString()) +
                             QLatin1Char('"');
        if (QApplication::focusWidget() == w)
            w->clearFocus();
        settle();
        const QImage plain = w->grab().toImage();
        // As Tab itself does: the window now shows where the keyboard is.
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
        w->setFocus(Qt::TabFocusReason);
        settle();
        if (!w->hasFocus()) {
            found << QStringLiteral("takes no focus: ") + name;
            continue;
        }
        if (w->grab().toImage() == plain)
            found << QStringLiteral("no focus ring from the keyboard: ") + name;
        w->clearFocus();
        // Qt's own styles keep drawing focus frames once the window has seen a Tab; that is
        // the platform's look for its standard controls, not this app's to change.
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        w->setFocus(Qt::MouseFocusReason);
        settle();
        if (w->grab().toImage() != plain)
            found << QStringLiteral("focus ring after a click: ") + name;
        w->clearFocus();
        settle();
    }
    return found;
}

} // namespace a11ytest
