#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkConversation.h"
#include "Overbrow/Work/WorkMessagesModel.h"
#include "Overbrow/Work/WorkRoute.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace overbrow {

class TarnwickAgentService;
class TarnwickViewerStore;
class WorkAlertWatch;
class WorkCentreView;
class WorkDetailsView;
class WorkPendingSync;
class WorkSidebarView;
class WorkToast;
class WorkUI;
struct WorkWindowParts;

// The readings of the sample thread that its reading sheet shows.
enum class WorkReading { brief, taskContext };

// What the window needs of the agent connector: the harnesses found, which are connected or
// failed, and the sessions seen on this computer.
struct WorkAgentsInput {
    std::set<TarnwickHarnessID> installed;
    std::set<TarnwickHarnessID> connected;
    std::set<TarnwickHarnessID> failed;
    QList<WorkAgentRow::Observed> sessions;
};

// The parts of the Work area that the window presents or calls but that other parts of the
// application provide: the dialogs, the sample views, the window controller, the application.
// Each may be left empty; the window then does without it.
struct WorkWindowServices {
    // A Work dialog about the subject; the window shows it modally and clears the open
    // dialog when it closes.
    std::function<QWidget *(WorkSheet sheet, std::optional<QString> subject)> makeSheet;
    std::function<QWidget *(const TarnwickWorkspace &workspace)> makeInviteSheet;
    // The sample reading sheet, with its close and decide actions.
    std::function<QWidget *(WorkReading reading, std::function<void()> close,
                            std::function<void()> decide)>
        makeReadingSheet;
    // The sample conversation of one item; `read` opens a reading.
    std::function<QWidget *(const QString &itemID, std::function<void(WorkReading)> read)>
        makeSampleConversation;
    // The composer of a sample thread over one draft.
    std::function<QWidget *(const QString &placeholder, std::function<QString()> draft,
                            std::function<void(const QString &)> setDraft,
                            std::function<void()> addContext, std::function<void()> send)>
        makeComposer;
    // The sample details of an item; `read` opens a reading, `open` a dialog about the item.
    std::function<QWidget *(const WorkItem &item, std::function<void(WorkReading)> read,
                            std::function<void(WorkSheet)> open)>
        makeSampleDetails;
    // Shows the Work window on the route with the dialog (the window controller's open).
    std::function<void(std::optional<WorkRoute> route, std::optional<WorkSheet> sheet)> openWindow;
    // Chooses the tab the settings dialog opens on: "general" or "agents".
    std::function<void(const QString &tab)> setSettingsTab;
    std::function<void()> quit;
};

// The root of the Work window: sidebar, centre and details columns, the toasts, and the
// dialogs it presents. It owns the messages model and the alert watch for its lifetime.
class WorkWindowView : public QWidget {
    Q_OBJECT
public:
    WorkWindowView(TarnwickViewerStore &store, WorkUI &ui, std::function<void()> openSettings,
                   std::function<void()> openAgentSettings,
                   WorkMessagesClient messagesClient = WorkMessagesClient(),
                   WorkWindowServices services = {}, QWidget *parent = nullptr);
    // The same over the agent connector, whose harnesses and sessions fill the agents rows.
    WorkWindowView(TarnwickViewerStore &store, TarnwickAgentService &agents, WorkUI &ui,
                   std::function<void()> openSettings, std::function<void()> openAgentSettings,
                   WorkMessagesClient messagesClient = WorkMessagesClient(),
                   WorkWindowServices services = {}, QWidget *parent = nullptr);
    ~WorkWindowView() override;

    // What the agent rows read of the connector: connected and failed harnesses by their state.
    static WorkAgentsInput agentsInput(const TarnwickAgentService &agents);

    // The width from which the details column is shown beside a selected piece of work.
    static constexpr int detailsMinimumWindowWidth = 940;
    static constexpr int sidebarWidth = 215;
    static constexpr int detailsWidth = 245;

    // Where the agent rows come from; `agentsChanged` re-reads them.
    void setAgents(std::function<WorkAgentsInput()> agents);
    void agentsChanged();

    // The alert watch attaches when the window first shows; tests may give their own.
    void setAlertWatch(std::unique_ptr<WorkAlertWatch> watch);

    WorkBoard board() const;
    std::optional<WorkItem> selectedItem() const;
    bool isUntouched() const { return untouched_; }
    bool showsDetails() const;
    WorkMessagesModel &messages() { return *messages_; }
    // Refreshes the store, except in sample mode.
    void refresh();
    // Brings every column up to date now (they otherwise follow on the next turn of the loop
    // after a change).
    void rebuildNow();

    QList<WorkAgentRow> agentRows() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class WorkScrollBarStyling;
    // The thin scroll bars in the Work line colour: on every scroll bar of the window, also
    // those that come later.
    void applyScrollStyle();
    void styleScrollBar(QWidget *bar) const;
    // The details column and the toast, which follow the route, the workspace and the width.
    void syncWindow();
    void syncDetails();
    void syncToast();
    void placeToast();
    bool showsReadyToast() const;
    // Shows the settings dialog on a tab through the window controller.
    void openSettingsOn(const QString &tab);

    // Dialogs
    void presentSheet();
    void presentReading();
    void presentInvite();

    TarnwickViewerStore &store_;
    WorkUI &ui_;
    std::function<void()> openSettings_;
    std::function<void()> openAgentSettings_;
    WorkWindowServices services_;
    std::function<WorkAgentsInput()> agents_;

    QHash<QString, QString> drafts_;
    std::optional<WorkReading> reading_;
    std::optional<WorkSheet> sheetAfterReading_;
    bool readyToastDismissed_ = false;
    bool untouched_;
    std::optional<TarnwickWorkspace> invitingWorkspace_;
    WorkMessagesModel *messages_;
    WorkConversationLoader *loader_;
    std::unique_ptr<WorkAlertWatch> alerts_;
    bool alertsAttached_ = false;
    QString scrollStyleColor_;
    QString scrollStyle_;

    std::unique_ptr<WorkWindowParts> parts_;
    std::unique_ptr<WorkPendingSync> pending_;
    WorkSidebarView *sidebar_ = nullptr;
    WorkCentreView *centre_ = nullptr;
    QWidget *detailsDivider_ = nullptr;
    QWidget *detailsHost_ = nullptr;
    WorkDetailsView *details_ = nullptr;
    WorkToast *toast_ = nullptr;
    QPointer<QWidget> sheetWidget_;
    std::optional<WorkSheet> presentedSheet_;
    QPointer<QWidget> readingWidget_;
    QPointer<QWidget> inviteWidget_;
};

} // namespace overbrow
