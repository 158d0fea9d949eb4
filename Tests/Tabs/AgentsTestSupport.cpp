#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Intake/SessionGrant.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

using namespace overbrow;

namespace agentstest {

Desk::Desk(double wait)
    : running(wait), center(*running.feed, (folder.path() / "ledger").string(),
                            [this] { return distinctReviewer; }),
      queue(folder.path().string(), (folder.path() / "ledger").string()) {
    running.sink->setPolicyProvider([this] { return policy; });
    queue.attach(*running.sink);
}

Desk::~Desk() = default;

void Desk::givePolicy(std::optional<tarnwick::PolicyEffect> effect, const std::string &rule,
                      std::optional<std::string> reason) {
    policy = effect ? std::optional(intaketest::policyGiving(*effect, rule, std::move(reason)))
                    : std::nullopt;
}

ApprovalRecord Desk::hold(const std::string &command, const intaketest::FrameFields &from) {
    clients.push_back(std::make_unique<intaketest::HookClient>(running.path));
    const auto request = running.hold(*clients.back(), intaketest::bashPermission(command), from);
    EXPECT_TRUE(request) << "the sink did not hold " << command;
    if (!request)
        return {};
    const auto record = center.record(request->id);
    EXPECT_TRUE(record);
    return record.value_or(ApprovalRecord{});
}

std::optional<std::string> Desk::reply(std::size_t client, int limitMs) {
    // The sink writes the reply from its own thread.
    return clients.at(client)->readToEnd(limitMs);
}

bool Desk::settled(const QUuid &id) {
    return intaketest::waitUntil([&] {
        const auto record = center.record(id);
        return record && !record->isPending();
    });
}

std::string allowReply() {
    return tarnwick::HookDecision::allow().reply() + "\n";
}

std::string denyReply(const std::optional<std::string> &message) {
    return tarnwick::HookDecision::deny(message).reply() + "\n";
}

std::string sessionRuleReply(const std::string &tool, const std::string &command) {
    return SessionGrant{tool, command}.replyLine() + "\n";
}

void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget *receiver = QApplication::focusWidget();
    if (!receiver || receiver->window() != window)
        receiver = window;
    QTest::keyClick(receiver, key, modifiers);
    settle();
}

bool showActive(QWidget *widget, QSize size) {
    widget->resize(size);
    widget->show();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

IntakeTime at(double seconds) {
    return IntakeTime(
        std::chrono::duration_cast<IntakeTime::duration>(std::chrono::duration<double>(seconds)));
}

HookFeedEntry entry(const RegistrySessionKey &key, tarnwick::HookEventKind kind, double seconds,
                    std::string summary, std::string payload) {
    HookFeedEntry row;
    row.id = QUuid::createUuid();
    row.timestamp = at(seconds);
    row.agent = key.agent;
    row.pid = key.pid;
    row.tty = key.tty;
    row.kind = kind;
    row.summary = std::move(summary);
    row.payloadJSON = std::move(payload);
    return row;
}

} // namespace agentstest
