#include "Overbrow/Work/WorkAccessibility.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QMenu>
#include <QMetaObject>

#include <mutex>

namespace overbrow {

namespace {

const char *const headingProperty = "workHeading";
const char *const decorativeProperty = "workDecorative";
const char *const regionProperty = "workRegion";
const char *const combinedProperty = "workCombined";
const char *const textProperty = "workText";
const char *const choiceProperty = "workChoice";
const char *const windowProperty = "workWindow";

// Whether a text inside `widget` is read by something between them: an element of its own (a
// control, a combined card), or decoration that is not read at all.
bool readElsewhere(const QWidget *label, const QWidget *widget) {
    for (const QWidget *w = label; w != nullptr && w != widget; w = w->parentWidget()) {
        if (w->property(decorativeProperty).toBool())
            return true;
        if (w != label &&
            ((w->focusPolicy() & Qt::TabFocus) || w->property(combinedProperty).toBool()))
            return true;
    }
    return false;
}

// The visible texts inside a widget, in the order of its children.
QStringList textsInside(const QWidget *widget) {
    QStringList texts;
    for (const auto *label : widget->findChildren<WorkLabel *>()) {
        if (label->isVisibleTo(widget) && !label->fullText().isEmpty() &&
            !readElsewhere(label, widget))
            texts << label->fullText();
    }
    return texts;
}

// A text as it is spoken: without the signs and blanks that lead some labels ("●  Working").
QString spoken(const QString &text) {
    qsizetype start = 0;
    while (start < text.size() && !text.at(start).isLetterOrNumber())
        ++start;
    return text.mid(start);
}

// What a widget says beside its name: its own description unless that only repeats the name,
// else the texts inside it that the name does not already say.
QString descriptionBeside(const QWidget *widget, const QString &name) {
    const QString own = widget->accessibleDescription();
    if (!own.isEmpty() && own != name)
        return own;
    QStringList rest;
    for (const QString &text : textsInside(widget)) {
        const QString said = spoken(text);
        if (!said.isEmpty() && !name.contains(said))
            rest << text;
    }
    return rest.join(QStringLiteral(", "));
}

// A pressable frame is one button; any other frame is a plain group of its children.
class FrameInterface : public QAccessibleWidget {
public:
    explicit FrameInterface(WorkFrame *frame) : QAccessibleWidget(frame) {}

    WorkFrame *frame() const { return static_cast<WorkFrame *>(widget()); }

    QAccessible::Role role() const override {
        return frame()->isPressable() ? QAccessible::PushButton : QAccessible::Grouping;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (frame()->property("workSelected").toBool()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (!frame()->isPressable() || (t != QAccessible::Name && t != QAccessible::Description))
            return QAccessibleWidget::text(t);
        // The row reads as one element: its name (else its first text), then what else it
        // says (its count, its question), never its tooltip's markup.
        const QString name = frame()->accessibleName().isEmpty() ? textsInside(frame()).value(0)
                                                                 : frame()->accessibleName();
        return t == QAccessible::Name ? name : descriptionBeside(frame(), name);
    }

    int childCount() const override {
        return frame()->isPressable() ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface *child(int index) const override {
        return frame()->isPressable() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return frame()->isPressable() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (frame()->isPressable() && frame()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override {
        if (action == pressAction())
            frame()->press();
        else
            QAccessibleWidget::doAction(action);
    }
};

// A menu button, whose open menu is its child.
class MenuButtonInterface : public QAccessibleWidget {
public:
    explicit MenuButtonInterface(WorkMenuButton *button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    WorkMenuButton *button() const { return static_cast<WorkMenuButton *>(widget()); }
    QMenu *openMenu() const {
        QMenu *menu = button()->menu();
        return menu != nullptr && menu->isVisible() ? menu : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = openMenu() != nullptr;
        return s;
    }

    int childCount() const override { return openMenu() != nullptr ? 1 : 0; }
    QAccessibleInterface *child(int index) const override {
        QMenu *menu = openMenu();
        return index == 0 && menu != nullptr ? QAccessible::queryAccessibleInterface(menu)
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        QMenu *menu = openMenu();
        return menu != nullptr && child != nullptr && child->object() == menu ? 0 : -1;
    }

    QStringList actionNames() const override {
        if (!button()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == showMenuAction() || action == pressAction()) {
            // The menu runs its own loop: it opens once the caller has its answer.
            if (button()->isEnabled())
                QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// One element with the heading role, read by its name or its text.
class HeadingInterface : public QAccessibleWidget {
public:
    explicit HeadingInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            if (const auto *label = qobject_cast<const WorkLabel *>(widget()))
                text = label->fullText();
            else
                text = textsInside(widget()).join(QLatin1Char(' '));
        }
        return text;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// Several texts read as one element by the widget's name; only the controls inside it stay
// elements of their own, so that they can still be reached and pressed.
class CombinedInterface : public QAccessibleWidget {
public:
    explicit CombinedInterface(QWidget *widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        return controls().isEmpty() ? QAccessible::StaticText : QAccessible::Grouping;
    }
    // A highlighted card is the selected one, as a highlighted row is.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property("workSelected").toBool()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return descriptionBeside(widget(), widget()->accessibleName());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(controls().size()); }
    QAccessibleInterface *child(int index) const override {
        const auto list = controls();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child != nullptr ? static_cast<int>(controls().indexOf(child->object())) : -1;
    }

private:
    // The controls inside, and the combined elements inside (a card in a message) with the
    // controls they hold themselves.
    QList<QObject *> controls() const {
        QList<QObject *> list;
        collect(widget(), list);
        return list;
    }
    void collect(const QWidget *parent, QList<QObject *> &list) const {
        for (QObject *object : parent->children()) {
            auto *w = qobject_cast<QWidget *>(object);
            if (w == nullptr || !w->isVisibleTo(widget()) ||
                w->property(decorativeProperty).toBool())
                continue;
            if ((w->focusPolicy() & Qt::TabFocus) || w->property(combinedProperty).toBool())
                list << w;
            else
                collect(w, list);
        }
    }
};

// A text the widget paints itself: one static text read by its name.
class TextInterface : public QAccessibleWidget {
public:
    explicit TextInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// One choice among several, read as a radio button. Qt reads a checkable button as a check
// box whose toggle action flips the check without choosing anything; here every action
// chooses, as a click does.
class ChoiceInterface : public QAccessibleWidget {
public:
    explicit ChoiceInterface(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names = QStringList{pressAction(), toggleAction()} + names;
        return names;
    }
    void doAction(const QString &action) override {
        if (action == pressAction() || action == toggleAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A combo box read by its name, the label it stands under ("Assignee"), with its choice as its
// value. Qt names a combo box by its current text on this platform.
class ComboInterface : public QAccessibleWidget {
public:
    explicit ComboInterface(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return combo()->currentText();
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = combo()->currentText();
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.hasPopup = true;
        s.expanded = combo()->view() != nullptr && combo()->view()->isVisible();
        return s;
    }
    // The list of choices, while it is open.
    int childCount() const override { return openList() != nullptr ? 1 : 0; }
    QAccessibleInterface *child(int index) const override {
        QWidget *list = openList();
        return index == 0 && list != nullptr ? QAccessible::queryAccessibleInterface(list)
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        QWidget *list = openList();
        return list != nullptr && child != nullptr && child->object() == list ? 0 : -1;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (combo()->isEnabled())
            names = QStringList{showMenuAction(), pressAction()} + names;
        return names;
    }
    void doAction(const QString &action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->isEnabled())
                QMetaObject::invokeMethod(combo(), &QComboBox::showPopup, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QWidget *openList() const {
        QWidget *list = combo()->view();
        return list != nullptr && list->isVisible() ? list : nullptr;
    }
};

// Decoration, which assistive technologies pass over.
class DecorativeInterface : public QAccessibleWidget {
public:
    explicit DecorativeInterface(QWidget *widget) : QAccessibleWidget(widget) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *workInterface(const QString &className, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    // Judged once, for the object's own class; its base classes are asked after it.
    if (widget == nullptr || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Every widget is asked as it is made and shown, and most carry no mark: a property asked
    // by name is looked for among the properties of each of its classes first.
    const bool anyMark = !widget->dynamicPropertyNames().isEmpty();
    const auto marked = [widget, anyMark](const char *name) {
        return anyMark && widget->property(name).toBool();
    };
    if (marked(decorativeProperty))
        return new DecorativeInterface(widget);
    if (marked(headingProperty))
        return new HeadingInterface(widget);
    if (marked(textProperty))
        return new TextInterface(widget);
    if (marked(regionProperty))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (marked(windowProperty))
        return new QAccessibleWidget(widget, QAccessible::Window);
    // A card that became pressable reads as the button it now is.
    const auto *frame = qobject_cast<WorkFrame *>(widget);
    if (marked(combinedProperty) && (frame == nullptr || !frame->isPressable()))
        return new CombinedInterface(widget);
    if (auto *frame = qobject_cast<WorkFrame *>(widget))
        return new FrameInterface(frame);
    if (auto *button = qobject_cast<WorkMenuButton *>(widget))
        return new MenuButtonInterface(button);
    if (auto *choice = qobject_cast<QAbstractButton *>(widget);
        choice != nullptr && marked(choiceProperty))
        return new ChoiceInterface(choice);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return new ComboInterface(combo);
    return nullptr;
}

} // namespace

void WorkAccessibility::install() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&workInterface); });
}

namespace {

// Qt makes a widget's interface as soon as something about the widget changes, often while it
// is being built; one made before the mark would not know of it, so it is made again.
void mark(QWidget *widget, const char *property) {
    WorkAccessibility::install();
    if (widget->property(property).toBool())
        return;
    widget->setProperty(property, true);
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void WorkAccessibility::markHeading(QWidget *widget) {
    mark(widget, headingProperty);
}

void WorkAccessibility::markDecorative(QWidget *widget) {
    mark(widget, decorativeProperty);
}

void WorkAccessibility::markRegion(QWidget *widget) {
    mark(widget, regionProperty);
}

void WorkAccessibility::markWindow(QWidget *widget) {
    mark(widget, windowProperty);
}

void WorkAccessibility::markCombined(QWidget *widget) {
    mark(widget, combinedProperty);
}

void WorkAccessibility::markText(QWidget *widget) {
    mark(widget, textProperty);
}

void WorkAccessibility::markChoice(QAbstractButton *button) {
    mark(button, choiceProperty);
}

void WorkAccessibility::chainFocus(QWidget *before, const QList<QWidget *> &views) {
    // Tab order is kept among widgets that take the focus: the chain starts at the last such
    // widget at or before `before`.
    QWidget *last = before;
    while (last != nullptr && !(last->focusPolicy() & Qt::TabFocus)) {
        last = last->previousInFocusChain();
        if (last == before)
            last = nullptr;
    }
    const auto follow = [&last](QWidget *widget) {
        if (!(widget->focusPolicy() & Qt::TabFocus))
            return;
        if (last != nullptr)
            QWidget::setTabOrder(last, widget);
        last = widget;
    };
    for (QWidget *view : views) {
        if (view == nullptr)
            continue;
        follow(view);
        for (QWidget *inner : view->findChildren<QWidget *>())
            follow(inner);
    }
}

} // namespace overbrow
