#pragma once

// The receiving side of a handoff on this Mac, and two small steps that the composing side
// shares: which agent kind an agent word names, and the commit at HEAD of a working folder.
// Accepting checks a pasted packet (armoured or bare JSON) and launches nothing.

#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace overbrow::HandoffDraft {

enum class Failure {
    noWorkingDirectory,
    noCommit,
    tooLarge,
    secretMarker,
    expired,
    badSignature,
    // With a sender key expected: the packet carries no signature.
    unsignedPacket,
    // With a sender key expected: a valid signature by another key.
    unknownSender,
};
// "No working directory yet", "No commit", "Packet is too large", …
QString message(Failure failure);

// Whether the text holds either secret marker anywhere (also inside a longer word): the
// prefix of OpenAI-style secret keys, or the opening of a PEM boundary.
bool containsSecretMarker(std::string_view text);

// Decodes and checks a packet; no side effects. With an expected sender key (trimmed; empty
// counts as none) only a packet validly signed by that key passes.
std::expected<tarnwick::HandoffPacket, Failure>
accept(std::string_view armoredText, IntakeTime now,
       const std::optional<std::string> &expectedKey = std::nullopt);

// "claude-code", "codex", "gemini", "cursor", "copilot" (exact, case-sensitive); anything
// else is `other`.
tarnwick::AgentKind agentKind(std::string_view agentWord);

// How long git may take to name the commit.
inline constexpr std::chrono::seconds headCommitDeadline{10};
// `/usr/bin/git rev-parse HEAD` in the folder, on the runner's pool: the 40 lower-case hex
// digits it prints, or nothing (git missing, not a repository, no commit yet, other output,
// past the deadline). The awaiting coroutine resumes on its own thread.
QCoro::Task<std::optional<std::string>> headCommit(QString directory,
                                                   QString git = QStringLiteral("/usr/bin/git"));

} // namespace overbrow::HandoffDraft
