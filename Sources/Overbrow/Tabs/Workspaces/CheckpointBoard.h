#pragma once

// Checkpoints of a worktree: a new ref under "refs/tarnwick-shell/checkpoint/" that keeps the
// worktree's current commit reachable, so that the tab can later reset the worktree to it.
// Runs git only after a confirmation, only through the runner it is given, and only in a
// folder inside the allowed root. Keeps no state.

#include "Overbrow/Tabs/Workspaces/WorktreeBoard.h"

#include <QString>

#include <optional>

namespace overbrow::CheckpointBoard {

// The trimmed text when it is 7 to 64 lower-case hexadecimal digits.
std::optional<QString> commitSHA(const QString &text);
// "refs/tarnwick-shell/checkpoint/" and 12 fresh random hexadecimal digits.
QString newRefName();
// Without confirmation the preview text, and nothing runs. Otherwise the folder's head commit
// gets a new checkpoint ref; the outcome carries the commit.
GitOutcome save(bool confirm, const QString &directory, const QString &allowedRoot,
                const GitRunner &git);

} // namespace overbrow::CheckpointBoard
