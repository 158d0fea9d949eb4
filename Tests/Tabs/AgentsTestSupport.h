#pragma once

// What the Agents tab's tests share: a running hook sink with an approval centre and a prompt
// queue over it in temporary folders, with the saved policy the test gives; held requests sent
// over the real socket; key presses as the window's focus widget receives them; feed entries
// built by hand.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionRegistry.h"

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

// A feed row of the session (agent, pid, tty), of the kind, at a time (seconds since 1970).
overbrow::HookFeedEntry entry(const overbrow::RegistrySessionKey &key, tarnwick::HookEventKind kind,
                              double seconds, std::string summary = {}, std::string payload = "{}");
overbrow::IntakeTime at(double seconds);

} // namespace agentstest
