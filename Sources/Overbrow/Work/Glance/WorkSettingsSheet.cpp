/*
 * Runs the settings dialog, which draws its visible page from the shared route, the user defaults,
 * the agent service and answers that arrive later. A change is stored in a member and followed by
 * scheduleRebuild(), which folds the requests of one event loop turn into a single rebuild() that
 * makes a new page. A change of section comes from the route's signal to selectTab(), which
 * rebuilds at once and then lets sectionShown() start the reads that section needs.
 */
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/ApplicationPackage.h"
#include "Overbrow/Platform/SystemSettings.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/Glance/WorkSettingsFrame.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/Sheets/WorkHexMeetings.h"
#include "Overbrow/Work/Sheets/WorkHexPermissions.h"
#include "Overbrow/Work/Sheets/WorkHexSettings.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

WorkSettingsServices WorkSettingsServices::standard() {
    // The members are only filled with callables here; nothing is read or started until the dialog
    // calls them.
    WorkSettingsServices s;
    s.reportedVersion = [] { return TarnwickActions::reportedVersion(); };
    s.run = [](QStringList arguments) { return TarnwickActions::run(std::move(arguments)); };
    s.openPage = [](const QUrl &url) {
        // A launcher without an openURL function counts as a page that did not open.
        const auto &open = WorkOpener::launcher().openURL;
        return open ? open(url) : false;
    };
    s.screenCaptureAllowed = &SystemSettings::screenCaptureAllowed;
    s.accessibilityTrusted = &SystemSettings::accessibilityTrusted;
    s.hexSettings = []() -> QWidget * { return new WorkHexSettings(); };
    s.hexPermissions = [](int reread, std::function<void()> manage) -> QWidget * {
        return new WorkHexPermissions(reread, std::move(manage));
    };
    s.runsInstalled = &ApplicationPackage::runsInstalled;
    return s;
}

WorkSettingsSheet::WorkSettingsSheet(WorkUI &ui, TarnwickAgentService &agents,
                                     UserDefaults &defaults, WorkNotifier &notifier,
                                     WorkSettingsServices services, QWidget *parent)
    : QWidget(parent), ui_(ui), agents_(agents), defaults_(defaults), notifier_(notifier),
      services_(std::move(services)), shownTab_(WorkSettingsRoute::shared().tab()) {
    setAccessibleName(QStringLiteral("Settings"));
    auto *column = WorkLayout::column(this, 0);
    // The frame's section callback only sets the route; the page changes when tabChanged comes
    // back to selectTab(), so the dialog's own choice and one made elsewhere take the same path.
    // The other callback closes the dialog by clearing the sheet.
    frame_ = new WorkSettingsFrame(
        shownTab_, [](WorkSettingsTab tab) { WorkSettingsRoute::shared().setTab(tab); },
        [this] { ui_.setSheet(std::nullopt); });
    column->addWidget(frame_);
    setFixedSize(frame_->size());

    // The route outlives the dialog, so the connection is tied to this and ends with it.
    connect(&WorkSettingsRoute::shared(), &WorkSettingsRoute::tabChanged, this,
            [this] { selectTab(WorkSettingsRoute::shared().tab()); });
    // Each consumer reads its key when it needs it; the page only redraws what it shows.
    connect(&defaults_, &UserDefaults::changed, this, [this] { scheduleRebuild(); });
    // One list can hold these signals because they share a single member function type. Several
    // firing together still cost one rebuild.
    for (auto signal :
         {&TarnwickAgentService::needsConsentChanged, &TarnwickAgentService::listsSessionsChanged,
          &TarnwickAgentService::prepareFinishedChanged,
          &TarnwickAgentService::startupFailureChanged, &TarnwickAgentService::installedChanged,
          &TarnwickAgentService::statesChanged, &TarnwickAgentService::connectingChanged,
          &TarnwickAgentService::disconnectingChanged, &TarnwickAgentService::upInProgressChanged})
        connect(&agents_, signal, this, [this] { scheduleRebuild(); });
    // Coming back to the app (from the system's settings, say) reads the permissions again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    bumpPermissionRead();
            });

    // The first page is built directly, so the dialog has content before the event loop turns; the
    // two calls after it may only ask for a redraw.
    rebuild(true);
    sectionShown();
    readStatus();
}

WorkSettingsSheet::WorkSettingsSheet(WorkUI &ui, TarnwickAgentService &agents, QWidget *parent)
    : WorkSettingsSheet(ui, agents, UserDefaults::standard(), WorkNotifier::shared(),
                        WorkSettingsServices::standard(), parent) {}

QWidget *WorkSettingsSheet::make(WorkUI &ui, TarnwickAgentService &agents) {
    return new WorkSettingsSheet(ui, agents);
}

QWidget *WorkSettingsSheet::page() const {
    return frame_->content();
}

void WorkSettingsSheet::selectTab(WorkSettingsTab tab) {
    // The same section keeps its page and its problem banner. For a new one, shownTab_ and
    // problem_ must be set before rebuild(), which draws from both.
    if (tab == shownTab_)
        return;
    shownTab_ = tab;
    // A failure never follows the user to another page.
    problem_.reset();
    frame_->setTab(tab);
    rebuild(true);
    sectionShown();
}

void WorkSettingsSheet::sectionShown() {
    switch (shownTab_) {
    case WorkSettingsTab::general:
        // Looked up each time the section is shown, so an editor installed meanwhile turns up on
        // the next visit. The page was already built with the old list, hence the redraw.
        editors_ = WorkOpener::installedEditors();
        scheduleRebuild();
        break;
    case WorkSettingsTab::about:
        readVersion();
        break;
    // The search is started without waiting for it; the service's change signals redraw the page.
    // An empty runsInstalled counts as not installed.
    case WorkSettingsTab::agents:
        // Sample mode's start-up does not prepare the agents; an installed application looks
        // for them here, a build run from its folder leaves them unchecked.
        if (ui_.isSample() && services_.runsInstalled && services_.runsInstalled())
            detach(agents_.detect());
        break;
    // Showing these starts no read: the notification status is read when the dialog opens and
    // whenever the app becomes active.
    case WorkSettingsTab::notifications:
    case WorkSettingsTab::permissions:
        break;
    }
}

void WorkSettingsSheet::setProblem(std::optional<QString> problem) {
    if (problem == problem_)
        return;
    problem_ = std::move(problem);
    scheduleRebuild();
}

// Redraws in any case, because readStatus() does so only when the notification status differs, and
// another permission may have changed instead.
void WorkSettingsSheet::bumpPermissionRead() {
    ++permissionRead_;
    readStatus();
    scheduleRebuild();
}

// The reads below run off the dialog: each answer reaches the dialog only while it is still
// open, and the running read holds nothing of the dialog's own.

void WorkSettingsSheet::readStatus() {
    // A newer read supersedes this one.
    const int read = ++statusRead_;
    QCoro::connect(notifier_.status(), this,
                   [this, read](const std::optional<NotificationAuthorization> &status) {
                       // With reads 1 and 2 under way, the answer to 2 is stored even if it comes
                       // first; the answer to 1 then finds statusRead_ at 2 and is dropped. An
                       // unchanged status needs no redraw.
                       if (read != statusRead_ || status == notificationStatus_)
                           return;
                       notificationStatus_ = status;
                       scheduleRebuild();
                   });
}

void WorkSettingsSheet::readVersion() {
    const auto shown = [this](const std::optional<QString> &version) {
        cliVersion_ = version ? QStringLiteral("Tarnwick ") + *version
                              : DesktopWords::reword(u"Tarnwick was not found on this Mac");
        scheduleRebuild();
    };
    // Without a version reader the page says at once that the tool was not found.
    if (!services_.reportedVersion) {
        shown(std::nullopt);
        return;
    }
    QCoro::connect(services_.reportedVersion(), this, shown);
}

void WorkSettingsSheet::checkForUpdate() {
    checkingUpdate_ = true;
    scheduleRebuild();
    const auto checked = [this](const std::optional<WorkUpdateSummary> &summary) {
        // A check without a usable summary is stored as a failure, so update_ holds a value after
        // every finished check. Until then it keeps the previous answer.
        update_ = summary ? *summary : WorkUpdateSummary{WorkUpdateCheck::failure, std::nullopt};
        checkingUpdate_ = false;
        scheduleRebuild();
    };
    // The failure is stored before the scheduled rebuild runs, so the page goes straight to it and
    // never shows the checking state.
    if (!services_.run) {
        checked(std::nullopt);
        return;
    }
    QStringList arguments;
    arguments << QStringLiteral("update") << QStringLiteral("--check") << QStringLiteral("--output")
              << QStringLiteral("json");
    QCoro::connect(
        services_.run(std::move(arguments)), this,
        [checked](const std::expected<TarnwickActions::Result, TarnwickActions::RunError> &result) {
            // Stays empty when the run itself failed, which checked() turns into the failure
            // summary.
            std::optional<WorkUpdateSummary> summary;
            if (result)
                summary = WorkUpdateCheck::summary(*result);
            checked(summary);
        });
}

void WorkSettingsSheet::scheduleRebuild() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // The zero timer waits until the current handler is done, so three changes made in it give one
    // rebuild. The flag is tested again because a direct rebuild() in between has cleared it and
    // already drawn the newest state.
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_)
            rebuild(false);
    });
}

void WorkSettingsSheet::rebuildNow() {
    rebuild(false);
}

void WorkSettingsSheet::rebuild(bool newSection) {
    // Cleared first, so a request made while the page is being built gets a rebuild of its own.
    rebuildPending_ = false;
    // The control that had the keyboard gets it back on the new page.
    QString focused;
    // The old widgets are replaced, so the focused one is remembered by its accessible name. Focus
    // outside the page is left alone.
    if (QWidget *f = QApplication::focusWidget();
        f != nullptr && page() != nullptr && page()->isAncestorOf(f))
        focused = f->accessibleName();

    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 0);
    if (problem_) {
        column->addSpacing(8);
        column->addWidget(new WorkBanner(*problem_));
    }
    switch (shownTab_) {
    case WorkSettingsTab::general:
        column->addWidget(general());
        break;
    case WorkSettingsTab::agents:
        column->addWidget(agentRows());
        break;
    case WorkSettingsTab::notifications:
        column->addWidget(notifications());
        break;
    case WorkSettingsTab::permissions:
        column->addWidget(permissions());
        break;
    case WorkSettingsTab::about:
        column->addWidget(about());
        break;
    }
    // The second argument is true for a redraw of the same section and false for a new one. The
    // page has to be in the frame before one of its controls can take the window's focus.
    frame_->setContent(content, !newSection);
    if (!focused.isEmpty()) {
        // A toggle row and its switch carry the same name, and the row is found first; the focus
        // policy test passes over the row, which takes no focus, and reaches the switch.
        for (auto *w : content->findChildren<QWidget *>()) {
            if (w->accessibleName() == focused && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus();
                break;
            }
        }
    }
    emit pageRebuilt();
}

void WorkSettingsSheet::changeEvent(QEvent *event) {
    // The page's views were made for the old appearance.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}

QWidget *WorkSettingsSheet::toggle(const QString &title, const QString &text, bool on,
                                   std::function<void(bool)> changed, bool enabled) {
    // The title names both the row and the switch, which rebuild() relies on to find the control
    // again. Disabling the row disables the switch inside it, which then paints itself dimmed.
    auto *row =
        new WorkSettingsRow(title, text, new WorkSettingsSwitch(title, on, std::move(changed)));
    row->setEnabled(enabled);
    return row;
}

} // namespace overbrow
