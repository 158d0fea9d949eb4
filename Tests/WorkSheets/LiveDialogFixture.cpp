/*
 * Builds a Work window over a fake service, opens dialogs by setting the sheet of the WorkUI, and
 * finds them again among the application's top-level widgets. build() must come before open(),
 * which uses the `ui` made there. Writes go to the Recorder, so a test can read their arguments
 * and choose how they end.
 */
#include "LiveDialogFixture.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"

#include <QApplication>

namespace sheettest {

using namespace overbrow;

namespace {
// Arguments are noted before the wait, and the result is read after it, so a test can decide the
// outcome while the write is pending.
QCoro::Task<WorkWriteResult> recorded(Recorder *r, QStringList arguments) {
    r->seen << arguments;
    if (r->gate && !r->gate->isOpen())
        co_await qCoro(r->gate.get(), &Gate::opened);
    co_return r->result;
}
} // namespace

WorkWrites Recorder::writes() {
    WorkWrites w;
    w.run = [this](QStringList arguments) { return recorded(this, std::move(arguments)); };
    return w;
}

void LiveDialogTest::build(bool sample, WorkSheetFactories factories, bool sampleViews) {
    store = std::make_unique<TarnwickViewerStore>(service.client(), UserDefaults::standard());
    ui = std::make_unique<WorkUI>(sample);
    WorkWindowServices services;
    if (sampleViews)
        installWorkSample(services, *ui);
    installWorkSheets(services, *ui, *store, nullptr, std::move(factories), drafts,
                      recorder.writes());
    window = std::make_unique<WorkWindowView>(
        *store, *ui, [] {}, [] {}, WorkMessagesClient(), services);
    // Waits for the refresh to end, so the window first appears with the service's data loaded.
    if (!sample)
        QCoro::waitFor(store->refresh());
    window->resize(1180, 780);
    window->show();
    settle();
}

WorkSheetView *LiveDialogTest::open(WorkSheet sheet) {
    ui->setSheet(sheet);
    settleDialog();
    return shown();
}

WorkSheetView *LiveDialogTest::shown() const {
    // A dialog is a top-level widget of its own; hidden ones are passed over.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *view = qobject_cast<WorkSheetView *>(top); view && view->isVisible())
            return view;
    }
    return nullptr;
}

QStringList LiveDialogTest::texts() const {
    WorkSheetView *view = shown();
    return view ? shownTexts(view) : QStringList();
}

void LiveDialogTest::settleDialog() {
    settle();
    settle();
}

} // namespace sheettest
