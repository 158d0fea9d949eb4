#pragma once

// What the surfaces that talk about connecting agents share: the build's feature switch for
// the hook installer, the texts for a build without it, and the four states of the live connection
// between the agents and the hook sink with the rule that resolves them and their texts.

#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/HookSinkRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace overbrow {

namespace AppFeatures {
// The hook installer is part of the system: callers offer its Install and Remove controls and
// the texts that speak of them.
inline constexpr bool hookInstallerEnabled = true;
} // namespace AppFeatures

namespace HookInstallerCopy {
const QString &notIncludedLabel();
// The note with the socket path inserted as given, nothing after it.
QString notIncludedNote(const QString &socketPath);
} // namespace HookInstallerCopy

namespace HookSinkCopy {
// The line beside every control that would start or stop the hook sink while the controls are
// not live (the flag they write is stored false and drives nothing).
const QString &notStartedNote();
// Where the controls are live: the sink chip's invitation, Retry's help and the caption of the
// "Hook sink on at launch" switch.
const QString &startNote();
const QString &retryNote();
const QString &liveSwitchNote();
// Said at launch when another program (another copy of this app, another build) already
// listens on the hook socket.
QString heldElsewhere(const QString &socketPath);
} // namespace HookSinkCopy

enum class LiveConnectionState { sinkFailed, sinkOff, listeningNoAgent, connectedClear };

namespace LiveConnectionStates {

// A failed sink first, then an idle or stopped one; a listening sink is connected exactly
// when some status has the hook entries in place.
LiveConnectionState resolve(const HookSinkState &sink,
                            const std::vector<HookInstallStatus> &statuses);

const QString &listeningNoAgentTitle();
const QString &listeningNoAgentDescription();
const QString &listeningNoAgentAction();
const QString &connectedClearTitle();
const QString &connectedClearDescription();

// With the installer, the installer's description; without it, the sentence about the socket
// followed by the not-included note for the path.
QString listeningNoAgentCopy(bool installerEnabled, const QString &socketPath);
// The action's label with the installer; none without it.
std::optional<QString> listeningNoAgentActionLabel(bool installerEnabled);

} // namespace LiveConnectionStates

} // namespace overbrow
