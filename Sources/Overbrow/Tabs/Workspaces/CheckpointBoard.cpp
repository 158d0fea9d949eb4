/*
 * Saves a worktree's current commit under a fresh ref in two git steps: read HEAD, then point the
 * new ref at it. Each step runs only if the one before succeeded, and a git failure goes back to
 * the caller unchanged.
 */
#include "Overbrow/Tabs/Workspaces/CheckpointBoard.h"

#include "Overbrow/Foundation/Text.h"

#include <QUuid>

namespace overbrow {

std::optional<QString> CheckpointBoard::commitSHA(const QString &text) {
    const QString trimmed = Text::trimmed(text);
    const QList<uint> scalars = trimmed.toUcs4();
    if (scalars.size() < 7 || scalars.size() > 64)
        return std::nullopt;
    // Capitals are refused, not converted: "3f2a9c1" passes, "3F2A9C1" does not.
    for (const uint scalar : scalars)
        if (!((scalar >= U'0' && scalar <= U'9') || (scalar >= U'a' && scalar <= U'f')))
            return std::nullopt;
    return trimmed;
}

QString CheckpointBoard::newRefName() {
    const QString digits =
        QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').toLower();
    // Without its hyphens the UUID has 32 digits; the first 12 stop just short of the fixed
    // version digit.
    return QStringLiteral("refs/tarnwick-shell/checkpoint/") + digits.left(12);
}

GitOutcome CheckpointBoard::save(bool confirm, const QString &directory, const QString &allowedRoot,
                                 const GitRunner &git) {
    // Tested before the folder, so even a folder outside the root gets the preview, which counts
    // as a success.
    if (!confirm)
        return GitOutcome(QStringLiteral("Preview only. Nothing is saved."));
    if (!WorktreeBoard::isInsideAllowedRoot(directory, allowedRoot))
        return GitOutcome(std::unexpect,
                          QStringLiteral("Refused: directory is outside the allowed root"));
    const GitOutcome head = git(directory, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    if (!head)
        return head;
    const std::optional<QString> commit = commitSHA(*head);
    if (!commit)
        return GitOutcome(std::unexpect, QStringLiteral("git rev-parse returned no commit"));
    const GitOutcome updated =
        git(directory, {QStringLiteral("update-ref"), newRefName(), *commit});
    if (!updated)
        return updated;
    return GitOutcome(*commit);
}

} // namespace overbrow
