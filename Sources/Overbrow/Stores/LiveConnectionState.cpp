/*
 * Reduces the state of the hook socket and the install status of the agents to one connection
 * state, and supplies the wording shown for it. The sink is judged first, and agents matter only
 * while it listens. Texts that never vary are built once and returned by reference, while those
 * that contain the socket path are built on each call. Nothing here starts a sink or installs a
 * hook.
 */
#include "Overbrow/Stores/LiveConnectionState.h"

#include <algorithm>

namespace overbrow {

namespace HookInstallerCopy {

const QString &notIncludedLabel() {
    static const QString text = QStringLiteral("Hook installer not included in this build");
    return text;
}

// Also serves as the second half of listeningNoAgentCopy(), so it has to read well after another
// sentence. The path goes in unchanged at the very end, with no full stop that could be mistaken
// for part of it.
QString notIncludedNote(const QString &socketPath) {
    return QStringLiteral("This build does not include the hook installer, so it cannot connect "
                          "your agents for you and never writes to your agents' config files. "
                          "To connect an agent, add the hooks yourself, following that agent's "
                          "hook documentation, and point them at this ") +
           QStringLiteral("app's hook socket: ") + socketPath;
}

} // namespace HookInstallerCopy

namespace HookSinkCopy {

const QString &notStartedNote() {
    static const QString text = QStringLiteral(
        u"This build does not start or stop the hook sink from here — it keeps the state shown.");
    return text;
}

const QString &startNote() {
    static const QString text = QStringLiteral("Press to start the hook sink.");
    return text;
}

const QString &retryNote() {
    static const QString text = QStringLiteral("Tries to start the hook sink again.");
    return text;
}

const QString &liveSwitchNote() {
    static const QString text =
        QStringLiteral(u"Live switch — stops/starts the real socket (state shown above).");
    return text;
}

QString heldElsewhere(const QString &socketPath) {
    return QStringLiteral("Another copy of Tarnwick is already listening on the hook socket ") +
           socketPath +
           QStringLiteral(u", so this one takes none of your agents’ requests. Quit the other "
                          u"copy, then press Retry in the Agents tab.");
}

} // namespace HookSinkCopy

namespace LiveConnectionStates {

// A failed sink gives sinkFailed even if agents have their hooks installed, since nothing can
// reach them through it. Idle and stopped are treated alike.
LiveConnectionState resolve(const HookSinkState &sink,
                            const std::vector<HookInstallStatus> &statuses) {
    switch (sink.kind) {
    case HookSinkState::Kind::failed:
        return LiveConnectionState::sinkFailed;
    case HookSinkState::Kind::idle:
    case HookSinkState::Kind::stopped:
        return LiveConnectionState::sinkOff;
    case HookSinkState::Kind::listening:
        break;
    }
    // One agent with its entries present is enough: one out of three gives connectedClear. An
    // empty list gives listeningNoAgent.
    const bool connected = std::any_of(statuses.begin(), statuses.end(),
                                       [](const HookInstallStatus &s) { return s.entriesPresent; });
    return connected ? LiveConnectionState::connectedClear : LiveConnectionState::listeningNoAgent;
}

const QString &listeningNoAgentTitle() {
    static const QString text = QStringLiteral(u"Listening — no agent connected yet");
    return text;
}

namespace {
// Shared opening of both versions of the description. The space at the end separates it from the
// sentence appended to it.
const QString &socketUpSentence() {
    static const QString text =
        QStringLiteral("The hook socket is up, but none of your agents has our hooks installed, "
                       "so nothing can reach it. ");
    return text;
}
} // namespace

// The joined text is made on the first call and kept; it suits only a build whose installer can be
// opened.
const QString &listeningNoAgentDescription() {
    static const QString text =
        socketUpSentence() + QStringLiteral(u"Open the hook installer to preview, back up and "
                                            u"install them — nothing is written until you "
                                            u"confirm.");
    return text;
}

const QString &listeningNoAgentAction() {
    static const QString text = QStringLiteral("Open the hook installer");
    return text;
}

const QString &connectedClearTitle() {
    static const QString text = QStringLiteral("Nobody is waiting on you");
    return text;
}

const QString &connectedClearDescription() {
    static const QString text =
        QStringLiteral(u"Connected and clear. The moment an agent holds a PermissionRequest — or "
                       u"any session event lands — it appears here.");
    return text;
}

// The socket path is used only without the installer, where the user has to enter it by hand. With
// the installer the fixed description is returned and the path is ignored.
QString listeningNoAgentCopy(bool installerEnabled, const QString &socketPath) {
    if (installerEnabled)
        return listeningNoAgentDescription();
    return socketUpSentence() + HookInstallerCopy::notIncludedNote(socketPath);
}

// Pass the same flag as to listeningNoAgentCopy(), or the text and the action would disagree.
// Without the installer there is no label, as there is nothing to open.
std::optional<QString> listeningNoAgentActionLabel(bool installerEnabled) {
    if (!installerEnabled)
        return std::nullopt;
    return listeningNoAgentAction();
}

} // namespace LiveConnectionStates

} // namespace overbrow
