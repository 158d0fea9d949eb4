#pragma once

#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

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
    }
    return shown;
}

// The visible button under root whose accessible name or title is the text.
inline QAbstractButton *button(const QWidget *root, const QString &name) {
    for (auto *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && (b->accessibleName() == name || b->text() == name))
            return b;
    }
    return nullptr;
}

inline bool press(const QWidget *root, const QString &name) {
    QAbstractButton *b = button(root, name);
    if (b == nullptr || !b->isEnabled())
        return false;
    b->click();
    settle();
    return true;
}

// Saves a picture of the widget into the build folder's screenshots.
inline void saveShot(QWidget *widget, const QString &name) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    if (widget->isWindow() && !widget->testAttribute(Qt::WA_Resized))
        widget->adjustSize();
    widget->grab().save(folder + QStringLiteral("/work-sample-") + name + QStringLiteral(".png"));
}

} // namespace sampletest
