#include "Overbrow/Shell/NotchShell.h"

#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessPresentation.h"
#include "Overbrow/Awareness/AwarenessPresentationCoordinator.h"
#include "Overbrow/Awareness/StatusItemController.h"
#include "Overbrow/Awareness/StoreAwarenessHost.h"
#include "Overbrow/Desktop/FirstRunGate.h"
#include "Overbrow/Desktop/MainWindowController.h"
#include "Overbrow/Desktop/OnboardingPresenter.h"
#include "Overbrow/Foundation/ChildProcess.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Platform/DesktopNotifications.h"
#include "Overbrow/Shell/Legacy/ClosedStripView.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/Legacy/PeekStripView.h"
#include "Overbrow/Shell/NotchContentMode.h"
#include "Overbrow/Shell/ShellTrace.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/GlobalHotkeys.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Work/Glance/WorkSettingsKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

namespace overbrow {

bool NotchShell::isOn(bool commandLine, const QMap<QString, QString> &environment,
                      const UserDefaults &defaults) {
    return commandLine || NotchContentModes::isLegacy(NotchContentModes::live(environment)) ||
           WorkSettingsKeys::notchShell.get(defaults);
}

bool NotchShell::processIsOn() {
    return isOn(QCoreApplication::arguments().contains(commandLineOption), currentEnvironment(),
                UserDefaults::standard());
}

NotchShell::NotchShell(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults) {}

NotchShell::~NotchShell() = default;

void NotchShell::startIntake() {
    if (store_)
        return;
    AppStore &store = AppStore::shared();
    store_ = &store;
    // The centre records every held request and the queue answers stop frames, so both are
    // there before the first frame can arrive.
    (void)ApprovalCenter::shared();
    (void)PromptQueue::shared();
    recording_ = HistoryStore::attach(HistoryStore::shared(), store.hookFeed());
    ShellTrace::note("notch shell: history attached");

    HookFeed &feed = store.hookFeed();
    connect(&feed, &HookFeed::listeningStateChanged, this, &NotchShell::traceSink);
    store.enableSinkControls(defaults_);
    if (store.sinkEnabled()) {
        store.startSink();
        if (feed.sink().isHeldElsewhere(feed.listeningState()))
            tellSocketHeldElsewhere();
    } else {
        ShellTrace::note("notch shell: hook sink off at launch");
    }
    store.installShutdownHandling();
    GlobalHotkeys &hotkeys = GlobalHotkeys::shared();
    hotkeys.install();
    ShellTrace::note(hotkeys.registeredIDs().size() == RecoveredHotkeyTable::wired().size()
                         ? "notch shell: global hot keys registered"
                         : "notch shell: global hot keys not all registered");
    ShellTrace::note("notch shell: intake started");
}

void NotchShell::traceSink() {
    switch (store_->hookFeed().listeningState().kind) {
    case HookSinkState::Kind::listening:
        ShellTrace::note("notch shell: hook sink listening");
        break;
    case HookSinkState::Kind::failed:
        ShellTrace::note("notch shell: hook sink failed");
        break;
    case HookSinkState::Kind::stopped:
        ShellTrace::note("notch shell: hook sink stopped");
        break;
    case HookSinkState::Kind::idle:
        break;
    }
}

void NotchShell::tellSocketHeldElsewhere() {
    const QString text =
        HookSinkCopy::heldElsewhere(QString::fromStdString(store_->hookFeed().shortSocketPath()));
    heldElsewhere_ = text;
    // Said where a launch from a terminal reads it and where a launch from the desktop sees
    // it; the Agents tab shows the failure with its Retry.
    std::fprintf(stderr, "overbrow: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    detach(DesktopNotifications::session()->show(
        DesktopNotification{QStringLiteral("Tarnwick"), text, false}));
}

LegacyNotchContent NotchShell::content() {
    return [](OverbrowModel &model, CaughtStore &caught) {
        LegacyNotchViews views;
        views.closed = new ClosedStripView(model, caught);
        views.peek = new PeekStripView(model);
        views.open = new OpenPanelView(model, caught);
        return views;
    };
}

void NotchShell::attach(PanelController &panel) {
    if (panel_ || !store_)
        return;
    panel_ = &panel;
    QPointer<PanelController> shown(&panel);
    // The hot keys, the onboarding and the desktop pages open the notch through the store; a
    // peeking notch opens too, so that "Show approval" reaches a request the peek shows.
    store_->registerNotchOpenHandler([shown] {
        if (shown && !shown->openFromSharedEntryPoint())
            shown->openFromPeek();
    });

    // A request that is newly held peeks at once (or as soon as the open notch closes); once
    // none is held, the approval peek ends.
    HookFeed &feed = store_->hookFeed();
    connect(&feed, &HookFeed::pendingApprovalsChanged, this, [this, &feed] {
        if (!panel_)
            return;
        QSet<QUuid> held;
        bool fresh = false;
        for (const HookPendingRequest &request : feed.pendingApprovals()) {
            held.insert(request.id);
            fresh = fresh || !peeked_.contains(request.id);
        }
        peeked_ = held;
        if (held.isEmpty())
            panel_->endPeeks(PeekKind::approval);
        else if (fresh)
            ShellTrace::note(panel_->requestPeek(PeekKind::approval, true)
                                 ? "notch shell: approval peek shown"
                                 : "notch shell: approval peek queued");
    });

    installMainWindowSeams();
    host_ = StoreAwarenessHost::of(*store_);
    // The panel draws its notch at the top of the primary screen whether or not the screen has
    // a camera housing, so every screen counts as notched here: the automatic choice shows
    // the notch beside the tray item.
    AwarenessPresentationSetting::liveProbe() = [] {
        return !QGuiApplication::screens().isEmpty();
    };
    std::shared_ptr<AwarenessHost> host = host_;
    AwarenessTray *tray = &tray_;
    coordinator_ = new AwarenessPresentationCoordinator(
        AwarenessPresentationSetting::live(),
        [host, tray]() -> std::shared_ptr<AwarenessStatusItemLifecycle> {
            if (!host)
                return nullptr;
            return std::make_shared<StatusItemController>(host, *tray);
        },
        [shown](bool visible) {
            if (!shown)
                return;
            if (visible)
                shown->show();
            else
                shown->hide();
        },
        NotificationHub::shared(), this);
    coordinator_->apply();
    ShellTrace::note("notch shell: awareness placed");

    if (FirstRunGate::claimAutoPresentation(defaults_)) {
        OnboardingPresenter::shared().present();
        ShellTrace::note("notch shell: onboarding presented");
    }
}

} // namespace overbrow
