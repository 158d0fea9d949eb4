#pragma once

// What the handoff tests share: a signing key of fixed bytes, packets signed with it, git
// repositories made in a temporary folder, one agent stand-in installed as claude, codex and
// gemini on a temporary search path, and a launcher that only records.

#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffLauncher.h"

#include "Support/TempDir.h"

#include "TarnwickProtocol/Handoff/HandoffPacket.h"
#include "TarnwickProtocol/Handoff/HandoffSigner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace handofftest {

// A moment in whole seconds.
overbrow::IntakeTime at(double seconds);
inline constexpr double kNow = 1750000000;

// The key of 32 bytes of 7, and one of 32 bytes of 9.
const tarnwick::HandoffSigner &signer();
const tarnwick::HandoffSigner &otherSigner();
// The sample packet, created an hour before `now` and expiring `remaining` seconds after it.
tarnwick::HandoffPacket livePacket(double now = kNow, double remaining = 3600);
tarnwick::HandoffPacket signedPacket(double now = kNow, double remaining = 3600);

// `git` in a folder; its output, trimmed.
std::string git(const std::filesystem::path &folder, const QStringList &arguments);
// A repository in `folder` (made if missing) with one empty commit unless `commit` is false;
// the commit's id, or empty.
std::string makeRepository(const std::filesystem::path &folder, bool commit = true);

// A session of `agent` working in `folder`.
overbrow::RegistrySession session(std::string agent, std::optional<std::string> folder,
                                  std::optional<std::string> title = std::string("Fix the parser"));
overbrow::HandoffComposeRequest
request(overbrow::RegistrySession session, std::vector<std::string> summaries = {"Bash: make test"},
        std::vector<tarnwick::HookEventKind> kinds = {tarnwick::HookEventKind::preToolUse});
// Hands the request over and waits until the store has composed it (or failed).
bool compose(overbrow::HandoffComposeStore &store, overbrow::HandoffComposeRequest request);

// The agent stand-in on a search path of its own, for the life of the object.
class AgentStandIn {
public:
    AgentStandIn();
    ~AgentStandIn();

    struct Call {
        QString tool;
        QStringList args;
        QString cwd;
    };
    // The stand-in's rules for one tool (see the stand-in's own description).
    void rules(const QString &tool, const QString &json) const;
    QList<Call> calls() const;
    bool exists(const QString &name) const;

private:
    testsupport::TempDir dir_;
    QByteArray savedPath_;
    QByteArray savedState_;
};

// A launcher that starts nothing: it keeps the commands and their exit handlers.
class RecordingLauncher : public overbrow::HandoffAgentLaunching {
public:
    std::expected<void, QString> run(const overbrow::HandoffLaunch::Command &command,
                                     std::stop_token stop, ExitHandler onExit) override;
    std::vector<overbrow::HandoffLaunch::Command> commands;
    std::vector<ExitHandler> handlers;
    std::vector<std::stop_token> stops;
    std::optional<QString> refuseWith;
};

} // namespace handofftest
