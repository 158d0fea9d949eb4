#include "SheetTestSupport.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

namespace sheettest {

using namespace overbrow;

namespace {

QCoro::Task<WorkWriteResult> awaitGate(std::shared_ptr<Gate> gate, WorkWriteResult result) {
    ++gate->started;
    if (!gate->isOpen())
        co_await qCoro(gate.get(), &Gate::opened);
    co_return result;
}

QCoro::Task<> awaitRefresh(std::shared_ptr<Gate> gate) {
    ++gate->started;
    if (!gate->isOpen())
        co_await qCoro(gate.get(), &Gate::opened);
}

QCoro::Task<WorkWriteResult> immediately(WorkWriteResult result, int *starts) {
    if (starts != nullptr)
        ++*starts;
    co_return result;
}

} // namespace

WorkWriteOperation gatedWrite(std::shared_ptr<Gate> gate, WorkWriteResult result) {
    return [gate, result] { return awaitGate(gate, result); };
}

WorkWriteOperation immediateWrite(WorkWriteResult result, int *starts) {
    return [result, starts] { return immediately(result, starts); };
}

std::function<QCoro::Task<>()> gatedRefresh(std::shared_ptr<Gate> gate) {
    return [gate] { return awaitRefresh(gate); };
}

bool waitUntil(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QStringList shownTexts(QWidget *root) {
    QStringList texts;
    for (auto *label : root->findChildren<WorkLabel *>()) {
        if (label->isVisibleTo(root) && !label->fullText().isEmpty())
            texts << label->fullText();
    }
    for (auto *label : root->findChildren<QLabel *>()) {
        if (qobject_cast<WorkLabel *>(label) == nullptr && label->isVisibleTo(root) &&
            !label->text().isEmpty())
            texts << label->text();
    }
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    }
    return texts;
}

QWidget *findButton(QWidget *root, const QString &title) {
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        if (button->text() == title || button->accessibleName() == title)
            return button;
    }
    return nullptr;
}

bool click(QWidget *root, const QString &title) {
    auto *button = qobject_cast<QAbstractButton *>(findButton(root, title));
    if (button == nullptr || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool isEnabledButton(QWidget *root, const QString &title) {
    QWidget *button = findButton(root, title);
    return button != nullptr && button->isEnabled();
}

void saveShot(QWidget *widget, const QString &name) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QStringLiteral("/sheets-") + name + QStringLiteral(".png"));
}

} // namespace sheettest
