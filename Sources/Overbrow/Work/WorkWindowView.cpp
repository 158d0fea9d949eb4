/*
 * Puts the Work window together from its sidebar, centre and details columns, and keeps the
 * details, toast and dialogs in step with the store and WorkUI. Changes in either request a sync
 * from pending_, which runs syncWindow(), while a change of sheet goes straight to presentSheet().
 * The columns reach the window only through the callbacks in parts_, which are filled before the
 * columns are built. Each dialog has a request value and a widget pointer, and both are cleared
 * when the dialog finishes, since that is what lets the next one open.
 */
#include "Overbrow/Work/WorkWindowView.h"

#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkAlertWatch.h"
#include "Overbrow/Work/WorkCentreView.h"
#include "Overbrow/Work/WorkDetailsView.h"
#include "Overbrow/Work/WorkPendingSync.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkSidebarView.h"
#include "Overbrow/Work/WorkToast.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowParts.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace overbrow {

// Gives each vertical scroll bar inside a Work window view the view's style sheet when it is
// first polished or shown. The sheet sits on the scroll bars alone: on the view it would restyle
// every widget of the window, which costs more than building them.
class WorkScrollBarStyling : public QObject {
public:
    // A function-local static, so the filter is installed once however many windows are made. The
    // application owns it.
    static void install() {
        static WorkScrollBarStyling *styling = [] {
            auto *s = new WorkScrollBarStyling(qApp);
            qApp->installEventFilter(s);
            return s;
        }();
        (void)styling;
    }

protected:
    // Sees the events of every object in the application, so it tests the event type before
    // anything dearer. It returns false on every path, because true would keep the event from its
    // receiver.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Show)
            return false;
        auto *bar = qobject_cast<QScrollBar *>(watched);
        if (bar == nullptr || bar->orientation() != Qt::Vertical)
            return false;
        // Climbs to the nearest Work window view. Scroll bars elsewhere in the application find
        // none and stay as they are; a bar in a dialog whose parent is the view is reached too, as
        // parentWidget() crosses window borders.
        for (QWidget *up = bar->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto *view = qobject_cast<WorkWindowView *>(up)) {
                view->styleScrollBar(bar);
                break;
            }
        }
        return false;
    }

private:
    using QObject::QObject;
};

// Computed again on each call, so callers that need a consistent picture should keep the result.
WorkBoard WorkWindowParts::board() const {
    return ui.board(store);
}

// Empty when the route shows no thread, and also when the thread's id is not on the board, so a
// route alone does not prove that there is an item.
std::optional<WorkItem> WorkWindowParts::selectedItem() const {
    const auto id = ui.route().threadID();
    if (!id)
        return std::nullopt;
    // The temporary board lives until the loop ends because the loop binds directly to its member.
    // The item is returned by value and so does not depend on it.
    for (const auto &item : board().items) {
        if (item.id == *id)
            return item;
    }
    return std::nullopt;
}

// The order matters: the parts and pending_ exist before the columns and connections that use
// them, and the first sync comes last because it touches the details and the toast.
WorkWindowView::WorkWindowView(TarnwickViewerStore &store, WorkUI &ui,
                               std::function<void()> openSettings,
                               std::function<void()> openAgentSettings,
                               WorkMessagesClient messagesClient, WorkWindowServices services,
                               QWidget *parent)
    : QWidget(parent), store_(store), ui_(ui), openSettings_(std::move(openSettings)),
      openAgentSettings_(std::move(openAgentSettings)), services_(std::move(services)),
      untouched_(!ui.isSample()), messages_(new WorkMessagesModel(std::move(messagesClient), this)),
      loader_(new WorkConversationLoader(*messages_, this)) {
    alerts_ = std::make_unique<WorkAlertWatch>(UserDefaults::standard());
    // Holds references to the window's own members, so it must not be used after the window. The
    // columns are given a reference to this one object.
    parts_ = std::make_unique<WorkWindowParts>(
        WorkWindowParts{store_, ui_, services_, *messages_, *loader_, drafts_});
    WorkWindowParts &parts = *parts_;
    parts.agentRows = [this] { return agentRows(); };
    parts.untouched = [this] { return untouched_; };
    parts.refresh = [this] { refresh(); };
    parts.openSettings = [this] {
        if (openSettings_)
            openSettings_();
    };
    parts.openAgentSettings = [this] {
        if (openAgentSettings_) {
            openAgentSettings_();
            return;
        }
        openSettingsOn(QStringLiteral("agents"));
    };
    parts.openSettingsOn = [this](const QString &tab) { openSettingsOn(tab); };
    // Copied as it is and possibly empty, unlike the wrapped callbacks around it, so it has to be
    // tested before a call.
    parts.quit = services_.quit;
    parts.read = [this](WorkReading reading) {
        reading_ = reading;
        presentReading();
    };
    parts.invite = [this](const TarnwickWorkspace &workspace) {
        invitingWorkspace_ = workspace;
        presentInvite();
    };
    // The route, notice and store handlers only request a sync here; the work itself is in
    // syncWindow().
    pending_ = std::make_unique<WorkPendingSync>(this, [this] { syncWindow(); });
    WorkScrollBarStyling::install();

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    sidebar_ = new WorkSidebarView(parts);
    sidebar_->setFixedWidth(sidebarWidth);
    columns->addWidget(sidebar_);
    columns->addWidget(new WorkDivider(Qt::Vertical));
    // The centre takes all the width that the two fixed columns leave.
    centre_ = new WorkCentreView(parts);
    columns->addWidget(centre_, 1);
    detailsDivider_ = new WorkDivider(Qt::Vertical);
    columns->addWidget(detailsDivider_);
    detailsHost_ = new WorkColumn(WorkColor::details);
    detailsHost_->setFixedWidth(detailsWidth);
    auto *detailsLayout = WorkLayout::column(detailsHost_, 0);
    auto *detailsScroll = new QScrollArea;
    detailsScroll->setAccessibleName(QStringLiteral("Work details"));
    WorkAccessibility::markRegion(detailsScroll);
    workShowKeyboardFocus(detailsScroll);
    detailsLayout->addWidget(detailsScroll);
    detailsScroll->setWidgetResizable(true);
    detailsScroll->setFrameShape(QFrame::NoFrame);
    detailsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailsScroll->viewport()->setAutoFillBackground(false);
    details_ = new WorkDetailsView(parts);
    // This call switches on the background fill of the widget, so the setting below has to follow
    // it.
    detailsScroll->setWidget(details_);
    // The column's own colour shows through the scrolled content.
    details_->setAutoFillBackground(false);
    columns->addWidget(detailsHost_);
    // Hidden at first; syncDetails() shows both together once there is an item and enough width.
    detailsDivider_->hide();
    detailsHost_->hide();

    // The first callback opens the review about the sample's restore thread, the second dismisses
    // the ready toast. Dismissing sets only a flag, so a sync is requested to take the toast away.
    toast_ = new WorkToast(
        [this] {
            ui_.setSubjectID(QStringLiteral("restore"));
            ui_.setSheet(WorkSheet::review);
        },
        [this] {
            readyToastDismissed_ = true;
            pending_->request();
        },
        this);

    const auto later = [this] { pending_->request(); };
    // One handler serves all these signals. They can share a list only because their member
    // pointer types are the same; a signal with other parameters needs its own connection.
    for (auto signal :
         {&TarnwickViewerStore::workspacesChanged, &TarnwickViewerStore::selectedWorkspaceIDChanged,
          &TarnwickViewerStore::contextChanged, &TarnwickViewerStore::isLoadingChanged,
          &TarnwickViewerStore::errorMessageChanged, &TarnwickViewerStore::lastUpdatedChanged})
        connect(&store_, signal, this, later);
    for (auto signal :
         {&WorkUI::routeChanged, &WorkUI::noticeChanged, &WorkUI::sampleHandoffChanged})
        connect(&ui_, signal, this, later);
    // The first route assigned ends the untouched state for good, and the centre is synced because
    // that state is offered to the columns. Later assignments do nothing here.
    connect(&ui_, &WorkUI::routeAssigned, this, [this] {
        if (untouched_) {
            untouched_ = false;
            centre_->scheduleSync();
        }
    });
    connect(&ui_, &WorkUI::sampleHandoffChanged, this, [this] { readyToastDismissed_ = false; });
    connect(&ui_, &WorkUI::sheetChanged, this, [this] { presentSheet(); });
    connect(&NotificationHub::shared(), &NotificationHub::posted, this,
            [this](const QString &name, const QVariant &) {
                // Either event can change what the store would load, so both ask for a refresh,
                // which does nothing in sample mode.
                if (name == QLatin1String("tarnwick.desktop.agentsDidConnect") ||
                    name == QLatin1String("tarnwick.desktop.deviceWorkspaceReady"))
                    refresh();
            });
    // Sets the sheet early, because the event filter gives each scroll bar whatever scrollStyle_
    // holds when the bar is polished.
    applyScrollStyle();
    syncWindow();
}

// Defined here because the unique_ptr members need complete types to delete what they hold.
WorkWindowView::~WorkWindowView() = default;

void WorkWindowView::setAgents(std::function<WorkAgentsInput()> agents) {
    agents_ = std::move(agents);
    sidebar_->scheduleSync();
}

void WorkWindowView::agentsChanged() {
    sidebar_->scheduleSync();
}

// Takes over the new watch and destroys the old one. A visible window attaches it at once, as its
// show event has passed; otherwise showEvent() does so, since the flag is cleared. A null watch is
// left unattached.
void WorkWindowView::setAlertWatch(std::unique_ptr<WorkAlertWatch> watch) {
    alerts_ = std::move(watch);
    alertsAttached_ = false;
    if (isVisible() && !ui_.isSample() && alerts_) {
        alerts_->attach(store_);
        alertsAttached_ = true;
    }
}

WorkBoard WorkWindowView::board() const {
    return parts_->board();
}

std::optional<WorkItem> WorkWindowView::selectedItem() const {
    return parts_->selectedItem();
}

bool WorkWindowView::showsDetails() const {
    return width() >= detailsMinimumWindowWidth && selectedItem().has_value();
}

void WorkWindowView::openSettingsOn(const QString &tab) {
    // The tab is chosen before anything opens, so that the settings come up on it.
    if (services_.setSettingsTab)
        services_.setSettingsTab(tab);
    if (services_.openWindow) {
        services_.openWindow(std::nullopt, WorkSheet::settings);
        return;
    }
    // Without a window controller the settings open here, unless another dialog is open.
    if (!ui_.sheet())
        ui_.setSheet(WorkSheet::settings);
}

// Does not wait for the store; what it loads reaches the window through the store's signals.
void WorkWindowView::refresh() {
    if (ui_.isSample())
        return;
    detach(store_.refresh());
}

QList<WorkAgentRow> WorkWindowView::agentRows() const {
    if (!agents_)
        return {};
    const WorkAgentsInput input = agents_();
    return WorkAgentRow::make(input.installed, input.connected, input.failed, input.sessions);
}

// Brings all columns up to date before it returns, instead of leaving them to a scheduled sync.
void WorkWindowView::rebuildNow() {
    sidebar_->sync();
    centre_->sync();
    pending_->runNow();
}

void WorkWindowView::syncWindow() {
    syncDetails();
    syncToast();
}

// Fills the details before showing them, so they never appear with the previous item. While hidden
// they are not updated, which is why they must be shown through this method only.
void WorkWindowView::syncDetails() {
    const auto item = selectedItem();
    const bool shown = width() >= detailsMinimumWindowWidth && item.has_value();
    if (shown)
        details_->sync(*item);
    detailsDivider_->setVisible(shown);
    detailsHost_->setVisible(shown);
    workScheduleFocusOrder(this);
}

void WorkWindowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
}

// Syncs the details only when the wanted state differs from the present one, not at each step of a
// drag. isVisibleTo() ignores whether the window itself is on screen, so the comparison also holds
// before it is shown. The toast depends on the size and is placed each time.
void WorkWindowView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wanted = width() >= detailsMinimumWindowWidth && selectedItem().has_value();
    if (wanted != detailsHost_->isVisibleTo(this))
        syncDetails();
    placeToast();
}

void WorkWindowView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The flag keeps a window that is hidden and shown again from attaching the watch twice.
    if (!alertsAttached_ && !ui_.isSample() && alerts_) {
        alerts_->attach(store_);
        alertsAttached_ = true;
    }
    placeToast();
}

void WorkWindowView::applyScrollStyle() {
    // The line colour stands for the whole sheet: a palette change that leaves it alone costs
    // nothing more than this comparison.
    const QString line = WorkColor::line.current().name();
    if (line == scrollStyleColor_)
        return;
    scrollStyleColor_ = line;
    // Thin scroll bars in the Work line colour, drawn over the column's own background.
    scrollStyle_ = LookScrollBars::thinVertical(QColor(line));
    // A scroll bar not yet polished takes the sheet when it is.
    for (QScrollBar *bar : findChildren<QScrollBar *>()) {
        if (bar->orientation() == Qt::Vertical && bar->testAttribute(Qt::WA_WState_Polished))
            styleScrollBar(bar);
    }
}

void WorkWindowView::styleScrollBar(QWidget *bar) const {
    // Polish and Show both lead here, and a bar may be shown many times, so an equal sheet is not
    // set again.
    if (bar->styleSheet() != scrollStyle_)
        bar->setStyleSheet(scrollStyle_);
}

void WorkWindowView::changeEvent(QEvent *event) {
    // A new application palette reaches the window as a change of its own palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyScrollStyle();
    QWidget::changeEvent(event);
}

// ---- Toasts

bool WorkWindowView::showsReadyToast() const {
    // Only for the implementation step of the sample's restore thread, and only until dismissed.
    return ui_.isSample() && ui_.sampleHandoff() &&
           ui_.route().isThread(QStringLiteral("restore")) && !readyToastDismissed_;
}

// A notice comes before the ready toast. Once it is cleared, the next sync brings the ready toast
// back if that still applies.
void WorkWindowView::syncToast() {
    if (const auto &notice = ui_.notice()) {
        toast_->showNotice(*notice);
    } else if (showsReadyToast()) {
        toast_->showReady();
    } else {
        toast_->hide();
        return;
    }
    // Shown before it is placed, because placeToast() leaves a hidden toast alone.
    toast_->show();
    toast_->raise();
    placeToast();
}

void WorkWindowView::placeToast() {
    if (toast_ == nullptr || toast_->isHidden())
        return;
    // The position is worked out from the toast's size, so the size has to fit the current text
    // first.
    toast_->adjustSize();
    // An open sample thread lifts the toast by a further 96 pixels. In a window of 1000 by 700, a
    // toast of 300 by 60 then sits at x 680 and y 524; without the lift, y is 620.
    const int bottom = 20 + ((ui_.isSample() && selectedItem()) ? 96 : 0);
    toast_->move(width() - 20 - toast_->width(), height() - bottom - toast_->height());
    toast_->raise();
}

// ---- Dialogs

namespace {

// Shows a dialog widget as a modal sheet over the window and calls `closed` once it goes.
QWidget *presentModally(QWidget *window, QWidget *content, std::function<void()> closed) {
    // Content that is a dialog already is used as it is; anything else is wrapped in one. Either
    // way the returned dialog deletes itself and its content on closing, so callers must drop
    // their pointer in `closed`.
    QDialog *dialog = qobject_cast<QDialog *>(content);
    if (dialog == nullptr) {
        dialog = new QDialog(window);
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    } else {
        // The flags are passed along because setParent() without them would clear the window flag
        // and embed the dialog in its parent.
        dialog->setParent(window, dialog->windowFlags() | Qt::Dialog);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, window, [closed] {
        if (closed)
            closed();
    });
    // Returns at once, without an event loop of its own, so whatever comes after the dialog
    // belongs in `closed`.
    dialog->open();
    return dialog;
}

} // namespace

// Brings the open dialog in line with the sheet WorkUI asks for. It runs again while a sheet is
// being cleared, so it returns early when nothing has to change.
void WorkWindowView::presentSheet() {
    const auto wanted = ui_.sheet();
    if (presentedSheet_ == wanted && (sheetWidget_ || !wanted))
        return;
    if (sheetWidget_) {
        QWidget *old = sheetWidget_;
        // Cleared before the close, so the old dialog's callback finds no match and leaves the
        // newly requested sheet alone.
        sheetWidget_ = nullptr;
        presentedSheet_.reset();
        old->close();
    }
    presentedSheet_ = wanted;
    if (!wanted || !services_.makeSheet)
        return;
    // The subject a dialog opens about: the window's subject, else the open thread for the
    // dialogs that are about a piece of work.
    std::optional<QString> subject = ui_.subjectID();
    if (!subject) {
        const auto thread = ui_.route().threadID();
        // In live mode, settings opened from a thread get no subject while a review gets the
        // thread's id. In sample mode every sheet gets it.
        const bool aboutThread =
            ui_.isSample() || *wanted == WorkSheet::addContext || *wanted == WorkSheet::review;
        if (thread && aboutThread)
            subject = thread;
    }
    QWidget *content = services_.makeSheet(*wanted, subject);
    if (content == nullptr)
        return;
    const WorkSheet shown = *wanted;
    sheetWidget_ = presentModally(window(), content, [this, shown] {
        // Reached when the user closes the dialog. Its own state goes first, because clearing the
        // sheet calls presentSheet() again, which then finds nothing wanted and nothing shown.
        if (ui_.sheet() == shown && presentedSheet_ == shown) {
            presentedSheet_.reset();
            sheetWidget_ = nullptr;
            ui_.setSheet(std::nullopt);
        }
    });
}

void WorkWindowView::presentReading() {
    // One reading at a time: a request made while one is open builds no second dialog.
    if (!reading_ || !services_.makeReadingSheet || readingWidget_)
        return;
    QWidget *content = services_.makeReadingSheet(
        *reading_,
        [this] {
            if (readingWidget_)
                readingWidget_->close();
        },
        [this] {
            // Noted before the close, since the callback below looks for it when the reading
            // finishes. The decision sheet thus opens after the reading has gone, not on top of
            // it.
            sheetAfterReading_ = WorkSheet::decide;
            if (readingWidget_)
                readingWidget_->close();
        });
    if (content == nullptr)
        return;
    readingWidget_ = presentModally(window(), content, [this] {
        reading_.reset();
        readingWidget_ = nullptr;
        if (sheetAfterReading_) {
            // Copied and reset before the sheet is set, so a later reading that is merely closed
            // does not open the decision again.
            const WorkSheet next = *sheetAfterReading_;
            sheetAfterReading_.reset();
            ui_.setSubjectID(QStringLiteral("restore"));
            ui_.setSheet(next);
        }
    });
}

void WorkWindowView::presentInvite() {
    if (!invitingWorkspace_ || !services_.makeInviteSheet || inviteWidget_)
        return;
    QWidget *content = services_.makeInviteSheet(*invitingWorkspace_);
    // Drops the request when no dialog comes of it; otherwise it is kept until the dialog
    // finishes.
    if (content == nullptr) {
        invitingWorkspace_.reset();
        return;
    }
    inviteWidget_ = presentModally(window(), content, [this] {
        invitingWorkspace_.reset();
        inviteWidget_ = nullptr;
    });
}

} // namespace overbrow
