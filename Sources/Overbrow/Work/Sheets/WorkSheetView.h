#pragma once

// The dialog router of the Work window: for one dialog kind it fixes the subject, fetches the
// dialog's draft, shows the view that implements the kind, and hands the draft back to the
// draft store when the dialog goes away. The settings, app-use and sample dialogs belong to
// other parts of the Work area; the application hands them in as factories.

#include "Overbrow/Work/Sheets/WorkWrites.h"
#include "Overbrow/Work/WorkRoute.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace overbrow {

class TarnwickAgentService;
class TarnwickViewerStore;
class WorkDrafts;
class WorkSheetDraft;
class WorkUI;

// The dialogs of other parts of the Work area that the router shows. A factory left empty
// shows nothing for its kind. Each returns a new widget, which the router owns.
struct WorkSheetFactories {
    // The settings dialog (`settings`, both modes), over the Work state and the agent
    // connector (null when the application has none).
    std::function<QWidget *(WorkUI &ui, TarnwickAgentService *agents)> settings;
    // The concept dialog of guided app use (`appUse`, both modes), over its draft.
    std::function<QWidget *(WorkUI &ui, WorkSheetDraft &draft)> appUse;
    // The sample version of a work dialog (`newWork`, `decide`, `review`, `sessionState`,
    // `addContext` in sample mode), over the kind, the subject, the Work state and the draft.
    std::function<QWidget *(WorkSheet sheet, const std::optional<QString> &subject, WorkUI &ui,
                            WorkSheetDraft &draft)>
        sample;
};

class WorkSheetView : public QDialog {
    Q_OBJECT
public:
    WorkSheetView(WorkSheet sheet, WorkUI &ui, TarnwickViewerStore &store,
                  TarnwickAgentService *agents, WorkDrafts &drafts, WorkWrites writes,
                  std::optional<QString> subject, WorkSheetFactories factories = {},
                  QWidget *parent = nullptr);
    ~WorkSheetView() override;

    // The subject of a dialog of this kind opened now: the Work state's subject; else, in
    // sample mode or for Add context and Review, the open thread; else none.
    static std::optional<QString> subject(WorkSheet sheet, const WorkUI &ui);
    // Whether there is a view for this kind in this mode.
    static bool shows(WorkSheet sheet, bool isSample, const WorkSheetFactories &factories);

    WorkSheet sheet() const { return sheet_; }
    const std::optional<QString> &presentedSubject() const { return subject_; }
    QWidget *content() const { return content_; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyInk();
    QWidget *makeContent(TarnwickViewerStore &store, TarnwickAgentService *agents,
                         WorkWrites writes, const WorkSheetFactories &factories);
    void fitToContent();
    void nameByTitle();
    void release();

    const WorkSheet sheet_;
    WorkUI &ui_;
    WorkDrafts &drafts_;
    const std::optional<QString> subject_;
    std::shared_ptr<WorkSheetDraft> draft_;
    QPointer<QWidget> content_;
    bool released_ = false;
};

} // namespace overbrow
