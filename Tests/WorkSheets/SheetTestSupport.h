#pragma once

// Shared pieces of the Work dialog tests: operations whose end a test decides, waits on the
// event loop, screenshots and a look at what a dialog shows.

#include "Overbrow/Work/Sheets/WorkFailure.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace sheettest {

// An operation that stays suspended until the test opens the gate.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    void open() {
        open_ = true;
        emit opened();
    }
    int started = 0;

signals:
    void opened();

private:
    bool open_ = false;
};

// A write that counts its starts and ends with `result` once the gate opens.
overbrow::WorkWriteOperation gatedWrite(std::shared_ptr<Gate> gate,
                                        overbrow::WorkWriteResult result);
// A write that ends at once with `result`.
overbrow::WorkWriteOperation immediateWrite(overbrow::WorkWriteResult result,
                                            int *starts = nullptr);
// A refresh that ends once the gate opens.
std::function<QCoro::Task<>()> gatedRefresh(std::shared_ptr<Gate> gate);

// Runs the event loop until `done` holds; false when `limitMs` passed first (a guard against a
// test that would otherwise hang, not a measure of speed).
bool waitUntil(const std::function<bool()> &done, int limitMs = 20000);
// Lets queued calls and deferred deletions run.
void settle();

// Every text shown under `root` that a user can see: labels, buttons, editors, fields.
QStringList shownTexts(QWidget *root);
// The visible button under `root` whose text (or accessible name) is `title`.
QWidget *findButton(QWidget *root, const QString &title);
// Clicks the visible, enabled button with that title; false when there is none.
bool click(QWidget *root, const QString &title);
bool isEnabledButton(QWidget *root, const QString &title);

// Saves a picture of the widget into the build folder's screenshots.
void saveShot(QWidget *widget, const QString &name);

} // namespace sheettest
