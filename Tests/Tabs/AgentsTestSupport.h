#pragma once

// What the Agents tab's tests share: a running hook sink with an approval centre and a prompt
// queue over it in temporary folders, with the saved policy the test gives; held requests sent
// over the real socket; key presses as the window's focus widget receives them; feed entries
// built by hand.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Platform/LoginItem.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/Agents/AgentsView.h"

#include "Support/TempDir.h"

#include "TarnwickProtocol/Policy/Policy.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace agentstest {

// A sink that listens in a temporary folder, the centre and the queue over it.
struct Desk {
    explicit Desk(double wait = 30);
    ~Desk();

    std::optional<tarnwick::PolicyDocument> policy;
    bool distinctReviewer = false;
    intaketest::RunningSink running;
    testsupport::TempDir folder;
    overbrow::ApprovalCenter center;
    overbrow::PromptQueue queue;

    // No verdict without an effect.
    void givePolicy(std::optional<tarnwick::PolicyEffect> effect, const std::string &rule = "r1",
                    std::optional<std::string> reason = std::nullopt);
    // Holds a Bash permission request of the sender on a new connection; the client stays
    // connected in `clients` so that the reply can be read.
    overbrow::ApprovalRecord hold(const std::string &command,
                                  const intaketest::FrameFields &from = {});
    // What the sink wrote back on the request's connection ("" when it closed without a reply).
    std::optional<std::string> reply(std::size_t client, int limitMs = 5000);
    bool settled(const QUuid &id);

    std::vector<std::unique_ptr<intaketest::HookClient>> clients;
};

// A notch store of its own over a sink in a temporary folder (closed until `listen`), with the
// centre, queue, handoff stores, history, defaults and login item the Agents page uses.
struct PageRig {
    explicit PageRig(bool installedApp = false, const std::string &socketName = "hook.sock");
    ~PageRig();

    testsupport::TempDir dir;
    overbrow::AutostartLoginItem loginItem;
    overbrow::HistoryStore history;
    std::optional<tarnwick::PolicyDocument> policy;
    overbrow::AppStore store;
    overbrow::ApprovalCenter center;
    overbrow::PromptQueue queue;
    overbrow::HandoffDraftStore handoffs;
    overbrow::HandoffComposeStore compose;
    overbrow::UserDefaults defaults;
    overbrow::ReceiptsStore receipts;
    std::vector<std::unique_ptr<intaketest::HookClient>> clients;

    overbrow::AgentsView::Stores stores();
    overbrow::HookFeed &feed() { return store.hookFeed(); }
    bool listen();
    // A frame of the session's agent, pid and terminal, taken in as the sink takes it.
    void event(const overbrow::RegistrySessionKey &key, const std::string &name,
               tarnwick::JSONValue extra = tarnwick::JSONValue::object());
    // A Bash permission request held on the listening sink.
    std::optional<overbrow::HookPendingRequest> hold(const std::string &command,
                                                     const overbrow::RegistrySessionKey &key);
};

// The reply lines of the sink.
std::string allowReply();
std::string denyReply(const std::optional<std::string> &message = std::nullopt);
std::string sessionRuleReply(const std::string &tool, const std::string &command);

// Presses a key in the window as the platform delivers it: to the focus widget, or to the
// window itself when nothing has the focus.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Shows the widget as an active window of the size and waits until it is.
bool showActive(QWidget *widget, QSize size = {480, 480});
void settle();

// Saves a picture of the widget at its natural height on the notch page's ground, into the
// build folder's screenshots.
void saveShot(QWidget *widget, const QString &name, int width = 560);

// A feed row of the session (agent, pid, tty), of the kind, at a time (seconds since 1970).
overbrow::HookFeedEntry entry(const overbrow::RegistrySessionKey &key, tarnwick::HookEventKind kind,
                              double seconds, std::string summary = {}, std::string payload = "{}");
overbrow::IntakeTime at(double seconds);

} // namespace agentstest
