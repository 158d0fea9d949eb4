/*
 * Connects the sample views to the window and its dialogs by filling in factory functions. Nothing
 * is built here: each lambda creates a widget when it is called and hands over the callbacks it
 * was given. The window's factories remember the shared WorkUI, while the dialog factories receive
 * it with each call.
 */
#include "Overbrow/Work/Sample/WorkSampleInstall.h"

#include "Overbrow/Work/Sample/WorkAppUseSheet.h"
#include "Overbrow/Work/Sample/WorkComposer.h"
#include "Overbrow/Work/Sample/WorkReadingSheet.h"
#include "Overbrow/Work/Sample/WorkSampleConversation.h"
#include "Overbrow/Work/Sample/WorkSampleDetails.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkSheetView.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"

namespace overbrow {

// The lambdas store the address of ui, so it must live for as long as these services, and the
// views they make, are in use.
void installWorkSample(WorkWindowServices &services, WorkUI &ui) {
    WorkUI *state = &ui;
    services.makeSampleConversation = [state](const QString &itemID,
                                              std::function<void(WorkReading)> read) -> QWidget * {
        return new WorkSampleConversation(itemID, *state, std::move(read));
    };
    services.makeComposer = [state](const QString &placeholder, std::function<QString()> draft,
                                    std::function<void(const QString &)> setDraft,
                                    std::function<void()> addContext,
                                    std::function<void()> send) -> QWidget * {
        // The last callback is supplied here and not by the window, so in the sample this action
        // of the composer ends in a notice.
        return new WorkComposer(
            placeholder, std::move(draft), std::move(setDraft), std::move(addContext),
            std::move(send), [state] { state->sampleOnly(QStringLiteral("Hex was not opened.")); });
    };
    services.makeSampleDetails = [state](const WorkItem &item,
                                         std::function<void(WorkReading)> read,
                                         std::function<void(WorkSheet)> open) -> QWidget * {
        return new WorkSampleDetails(item, *state, std::move(read), std::move(open));
    };
    // Captures nothing, because the sheet's texts are fixed and do not depend on the shared state.
    services.makeReadingSheet = [](WorkReading reading, std::function<void()> close,
                                   std::function<void()> decide) -> QWidget * {
        return new WorkReadingSheet(reading, std::move(close), std::move(decide));
    };
}

// The draft is passed on by reference, so it stays the caller's.
void addWorkSampleDialogs(WorkSheetFactories &factories) {
    factories.appUse = [](WorkUI &ui, WorkSheetDraft &draft) -> QWidget * {
        return new WorkAppUseSheet(ui, draft);
    };
    // One factory serves several dialogs: the sheet value goes through unchanged, and
    // WorkSheetSample has to tell them apart.
    factories.sample = [](WorkSheet sheet, const std::optional<QString> &subject, WorkUI &ui,
                          WorkSheetDraft &draft) -> QWidget * {
        return new WorkSheetSample(sheet, subject, ui, draft);
    };
}

} // namespace overbrow
