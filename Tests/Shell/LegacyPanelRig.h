#pragma once

// The open panel of the notch shell's tabbed content over a notch store of its own (an idle
// sink in a temporary folder, its own history), with the feed's rows and held requests handed
// over as the sink hands them; and the panel controller hosting the legacy content.

#include "ShellTestSupport.h"

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include "Support/TempDir.h"

#include <QTest>

#include <memory>
#include <string>

namespace legacytest {

struct PanelRig {
    testsupport::TempDir dir;
    overbrow::HistoryStore history{dir / "history"};
    overbrow::AppStore store{overbrow::AppStore::Parts{
        std::make_shared<overbrow::HookSink>((dir / "hook.sock").string()),
        dir.path().string(),
        nullptr,
        nullptr,
        [this]() -> overbrow::HistoryStore & { return history; },
        {}}};
    overbrow::OverbrowModel model;
    overbrow::CaughtStore caught;
    std::unique_ptr<overbrow::OpenPanelView> panel;

    PanelRig() {
        model.contentMode = overbrow::NotchContentMode::legacy;
        panel = std::make_unique<overbrow::OpenPanelView>(model, caught, store);
        panel->setReduceMotion(true);
    }

    // As a window of its own, active, so that its shortcuts and Tab work.
    bool show() {
        panel->resize(560, 400);
        panel->show();
        panel->activateWindow();
        return QTest::qWaitForWindowActive(panel.get());
    }
    // A row of the session's latest event.
    void event(const overbrow::RegistrySessionKey &key, const std::string &name) {
        using tarnwick::JSONValue;
        const JSONValue event =
            JSONValue::object({{"hook_event_name", name}, {"session_id", key.agent}});
        store.hookFeed().ingest(
            overbrow::HookFrame{overbrow::HookEventSource{key.agent, key.pid, key.tty},
                                *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                                event.canonical(),
                                {}});
    }
    // A permission request of the session, held by the sink.
    void held(const overbrow::RegistrySessionKey &key) {
        event(key, "PermissionRequest");
        overbrow::HookPendingRequest request;
        request.id = QUuid::createUuid();
        request.agent = key.agent;
        request.pid = key.pid;
        request.tty = key.tty;
        store.hookFeed().sink().pendingHandler(request);
    }
    bool settled() {
        return shelltest::waitUntil([&] { return !panel->isAnimating(); });
    }
    QAbstractButton *tab(overbrow::NotchTab tab) { return panel->pill(tab); }
};

// The real panel controller over a 1440 x 900 screen without a notch, the pointer away from
// the notch and the clock still, with the workspace side it needs (which the legacy content
// does not read).
struct LegacyPanelHost {
    shelltest::FakeService service;
    overbrow::TarnwickViewerStore viewer{service.client(), overbrow::UserDefaults::standard()};
    overbrow::TarnwickAgentService agents{overbrow::UserDefaults::standard(),
                                          shelltest::QuietAgentIO().io()};
    overbrow::WorkUI ui{false};

    // With legacy content, the legacy content mode; without, the shipped workspace stages.
    std::unique_ptr<overbrow::PanelController> make(overbrow::LegacyNotchContent content) {
        using namespace overbrow;
        PanelEnvironment env = shelltest::stillPanelEnvironment();
        auto panel = std::make_unique<PanelController>(
            viewer, agents, ui, [] {}, TarnwickNotchOpenServices{}, std::move(env),
            std::move(content));
        panel->setReduceMotion(true);
        return panel;
    }
};

} // namespace legacytest
