#pragma once

#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace sampletest {

// Lets deferred rebuilds and queued calls run.
inline void settle(int turns = 4) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The texts a user sees under root: labels, paragraphs, message bodies and button titles.
inline QStringList texts(const QWidget *root) {
    QStringList shown;
    for (auto *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            shown << label->text();
        else if (auto *paragraph = qobject_cast<overbrow::WorkParagraph *>(w))
            shown << paragraph->text();
        else if (auto *edit = qobject_cast<QTextEdit *>(w))
            shown << edit->toPlainText();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            shown << button->text();
        else if (qobject_cast<overbrow::WorkPill *>(w))
            shown << w->accessibleName();
        else if (auto *hint = qobject_cast<overbrow::WorkSheetHint *>(w))
            shown << hint->text();
    }
    return shown;
}

// The visible child of that type and object name under root (a redraw leaves the old
// content hidden until the loop deletes it).
template <typename T> T *visible(const QWidget *root, const QString &name = QString()) {
    for (auto *w : root->findChildren<T *>(name)) {
        if (w->isVisibleTo(root))
            return w;
    }
    return nullptr;
}

template <typename T> QList<T *> allVisible(const QWidget *root, const QString &name = QString()) {
    QList<T *> found;
    for (auto *w : root->findChildren<T *>(name)) {
        if (w->isVisibleTo(root))
            found << w;
    }
    return found;
}

// The visible button under root whose accessible name or title is the text.
inline QAbstractButton *button(const QWidget *root, const QString &name) {
    for (auto *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && (b->accessibleName() == name || b->text() == name))
            return b;
    }
    return nullptr;
}

// Clicks the visible, enabled button; false when there is none. `press` also lets what the
// click started run.
inline bool click(const QWidget *root, const QString &name) {
    QAbstractButton *b = button(root, name);
    if (b == nullptr || !b->isEnabled())
        return false;
    b->click();
    return true;
}

inline bool press(const QWidget *root, const QString &name) {
    const bool clicked = click(root, name);
    settle();
    return clicked;
}

inline bool isEnabled(const QWidget *root, const QString &name) {
    QAbstractButton *b = button(root, name);
    return b != nullptr && b->isEnabled();
}

// The entries of the menu of the menu button with that object name: their titles, and
// triggering one of them.
inline QMenu *menuOf(const QWidget *root, const QString &objectName) {
    for (auto *b : root->findChildren<QToolButton *>(objectName)) {
        if (b->isVisibleTo(root))
            return b->menu();
    }
    return nullptr;
}

inline QStringList entries(QMenu *menu) {
    QStringList titles;
    if (menu == nullptr)
        return titles;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            titles << action->text();
    }
    return titles;
}

inline bool choose(QMenu *menu, const QString &title) {
    if (menu == nullptr)
        return false;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->text() == title) {
            action->trigger();
            settle();
            return true;
        }
    }
    return false;
}

// Saves a picture of the widget into the build folder's screenshots.
inline void saveShot(QWidget *widget, const QString &name) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    if (widget->isWindow() && !widget->testAttribute(Qt::WA_Resized))
        widget->resize(widget->sizeHint());
    widget->grab().save(folder + QStringLiteral("/work-sample-") + name + QStringLiteral(".png"));
}

} // namespace sampletest
