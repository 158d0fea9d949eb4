// The readers of the tool's `up` and `connect` output and of the agents' `mcp list` output.

#include "Overbrow/Agents/TarnwickAgents.h"
#include "Overbrow/Workspace/TarnwickActions.h"

namespace overbrow::TarnwickAgents {

// A decoded result on standard output outranks the exit code: if it reports a listener, the
// outcome is listening even after a nonzero exit.
TarnwickUpOutcome interpretUp(std::optional<std::int32_t> exitCode, const QString &standardOutput,
                              const QString &standardError) {
    if (auto object = TarnwickActions::decodeResult(standardOutput.toUtf8())) {
        if (auto outcome = listeningOutcome(*object))
            return *outcome;
    }
    // A missing exit code is treated like a nonzero one. In both cases an address-in-use message
    // means that a listener already exists, though its link is unknown. After exit code 0 that
    // wording is not searched for.
    const bool exitedZero = exitCode && *exitCode == 0;
    if (!exitedZero &&
        (reportsExistingListener(standardOutput) || reportsExistingListener(standardError)))
        return TarnwickUpOutcome::listening(std::nullopt);
    return TarnwickUpOutcome::failed(startupFailure(standardOutput, standardError));
}

// Standard error is preferred, and text of spaces alone counts as empty. The fixed sentence
// appears only when both outputs are blank.
QString startupFailure(const QString &standardOutput, const QString &standardError) {
    if (!standardError.trimmed().isEmpty())
        return TarnwickActions::failureMessage(standardError);
    if (standardOutput.trimmed().isEmpty())
        return QStringLiteral("Tarnwick did not start.");
    return TarnwickActions::failureMessage(standardOutput);
}

TarnwickConnectOutcome interpretConnect(std::int32_t exitCode, const QString &standardOutput,
                                        const QString &standardError) {
    // Exit code 0 settles it; neither output is read.
    if (exitCode == 0)
        return TarnwickConnectOutcome::connected();
    const QString &text = standardError.trimmed().isEmpty() ? standardOutput : standardError;
    return TarnwickConnectOutcome::failed(TarnwickActions::failureMessage(text));
}

// The name must start the trimmed line and be followed by nothing, a colon or a space. "tarnwick:
// ready" matches, while "tarnwick-dev" and "my tarnwick" do not.
bool listIncludesTarnwick(const QString &listing) {
    for (const QString &line : TarnwickActions::splitLines(listing)) {
        const QString t = line.trimmed();
        if (t == QLatin1String("tarnwick") || t.startsWith(QLatin1String("tarnwick:")) ||
            t.startsWith(QLatin1String("tarnwick ")))
            return true;
    }
    return false;
}

bool piAlreadyListed(const QString &listing) {
    return listIncludesTarnwick(listing);
}
bool grokAlreadyListed(const QString &listing) {
    return piAlreadyListed(listing);
}

} // namespace overbrow::TarnwickAgents
