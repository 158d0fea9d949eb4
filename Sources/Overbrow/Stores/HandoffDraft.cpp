/*
 * Checks pasted handoff packets and supplies the composing side with a commit and an agent kind.
 * accept decodes the text through HandoffInspector, then refuses on secret markers, expiry and
 * signature in that order, so the first obstacle is the one reported; message turns the resulting
 * Failure into display text. headCommit asks git for HEAD without blocking the awaiting thread and
 * yields nothing when git fails or prints something else. The functions share no mutable state.
 */
#include "Overbrow/Stores/HandoffDraft.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Stores/HandoffInspector.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Handoff/HandoffSigner.h"

namespace overbrow::HandoffDraft {

namespace {

using tarnwick::HandoffPacketError;

// Narrows decoding errors to what the user is told. The armour stage is settled first, so
// decodeError is read only for a failure past it; armour failures and the four grouped cases all
// end as badSignature.
Failure fromDecode(const HandoffInspectError &error) {
    if (error.stage == HandoffInspectError::Stage::armor)
        return Failure::badSignature;
    switch (error.decodeError) {
    case HandoffPacketError::tooLarge:
        return Failure::tooLarge;
    case HandoffPacketError::secretsFound:
        return Failure::secretMarker;
    case HandoffPacketError::expired:
        return Failure::expired;
    case HandoffPacketError::unsupportedVersion:
    case HandoffPacketError::badSignature:
    case HandoffPacketError::wrongRecipient:
    case HandoffPacketError::crossTeam:
        break;
    }
    return Failure::badSignature;
}

} // namespace

// badSignature leaves the switch for the return at the end, so its text also serves a value
// outside the enum.
QString message(Failure failure) {
    switch (failure) {
    case Failure::noWorkingDirectory:
        return QStringLiteral("No working directory yet");
    case Failure::noCommit:
        return QStringLiteral("No commit");
    case Failure::tooLarge:
        return QStringLiteral("Packet is too large");
    case Failure::secretMarker:
        return QStringLiteral("Refused: the text contains a secret marker");
    case Failure::expired:
        return QStringLiteral("Packet is expired");
    case Failure::badSignature:
        break;
    case Failure::unsignedPacket:
        return QStringLiteral("Refused: the packet is unsigned, and a sender key is expected");
    case Failure::unknownSender:
        return QStringLiteral("Refused: the packet is signed by another key than the expected "
                              "sender key");
    }
    return QStringLiteral("Bad signature");
}

// Plain substring search, so ordinary words can match too: "task-list" contains the first marker
// and yields true.
bool containsSecretMarker(std::string_view text) {
    // Spelled in two pieces so that no scanner of this source mistakes the markers for secrets.
    static const std::string keyPrefix = std::string("sk") + "-";
    static const std::string pemBoundary = std::string("-----") + "BEGIN";
    return text.find(keyPrefix) != std::string_view::npos ||
           text.find(pemBoundary) != std::string_view::npos;
}

std::expected<tarnwick::HandoffPacket, Failure>
accept(std::string_view armoredText, IntakeTime now,
       const std::optional<std::string> &expectedKey) {
    auto decoded = HandoffInspector::decode(armoredText);
    if (!decoded)
        return std::unexpected(fromDecode(decoded.error()));
    tarnwick::HandoffPacket &packet = decoded->packet;
    if (containsSecretMarker(packet.task) || containsSecretMarker(packet.receivingInstructions))
        return std::unexpected(Failure::secretMarker);
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    if (seconds > packet.expiresAt)
        return std::unexpected(Failure::expired);
    switch (HandoffInspector::verification(packet, expectedKey)) {
    case tarnwick::HandoffVerification::badSignature:
        return std::unexpected(Failure::badSignature);
    case tarnwick::HandoffVerification::unknownSender:
        return std::unexpected(Failure::unknownSender);
    case tarnwick::HandoffVerification::unsigned_: {
        // An unsigned packet passes when no key is expected; a key of blanks counts as none,
        // matching the trimming in HandoffInspector::verification.
        const bool expecting =
            expectedKey && !tarnwick::text::trimmedWhitespaceAndNewlines(*expectedKey).empty();
        if (expecting)
            return std::unexpected(Failure::unsignedPacket);
        break;
    }
    case tarnwick::HandoffVerification::valid:
        break;
    }
    // packet is a reference into decoded, so without the move it would be copied.
    return std::move(packet);
}

// An unknown word, such as "Codex" with a capital, falls through to other and is not an error.
tarnwick::AgentKind agentKind(std::string_view agentWord) {
    using tarnwick::AgentKind;
    if (agentWord == "claude-code")
        return AgentKind::claudeCode;
    if (agentWord == "codex")
        return AgentKind::codex;
    if (agentWord == "gemini")
        return AgentKind::gemini;
    if (agentWord == "cursor")
        return AgentKind::cursor;
    if (agentWord == "copilot")
        return AgentKind::copilot;
    return AgentKind::other;
}

// Takes its strings by value because they must live across the suspension.
QCoro::Task<std::optional<std::string>> headCommit(QString directory, QString git) {
    CommandRequest request;
    request.launch.executable = git;
    request.launch.arguments = {QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    request.launch.workingDirectory = directory;
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(headCommitDeadline);
    const TarnwickCommandResult result = co_await CommandRunner::run(std::move(request));
    if (result.exitCode != 0)
        co_return std::nullopt;
    const std::string commit = Text::trimmed(result.standardOutput).toStdString();
    // A zero exit is not enough: the text goes on into a packet as baseCommit, so what remains
    // after trimming the line break must have the form of a commit id.
    if (!tarnwick::HandoffCaps::isCommit(commit))
        co_return std::nullopt;
    co_return commit;
}

} // namespace overbrow::HandoffDraft
