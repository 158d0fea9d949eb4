#pragma once

// Shared pieces of the shell's tests: a workspace store over canned replies and the services
// the panel and the window need, each private to the test.

#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "Support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <map>
#include <memory>

namespace shelltest {

// Answers the workspace service's calls from canned envelopes by method, and counts them.
struct FakeService {
    std::map<std::string, tarnwick::JSONValue> replies;
    std::shared_ptr<std::map<std::string, int>> calls =
        std::make_shared<std::map<std::string, int>>();

    overbrow::TarnwickViewerClient client() const;
    int count(const std::string &method) const;
    // A workspace "Desktop app" with the given number of items that need the user.
    void serveWorkspace(int needsYou);
};

// The agent connector over operations that find no tool and no agent, and record lookups.
struct QuietAgentIO {
    std::shared_ptr<int> lookups = std::make_shared<int>(0);
    overbrow::TarnwickAgentIO io() const;
};

// A panel's surroundings that never change: one 1440 × 900 screen, the pointer far below the
// notch, and the clock at 100 s.
overbrow::PanelEnvironment stillPanelEnvironment();

// Runs the event loop until `done` holds or 10 s pass; true when it held.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 10000) {
    return testsupport::waitUntil(done, limitMs);
}
void settle();

} // namespace shelltest
