#pragma once

// The values a Work dialog keeps about its one action: the phase of the write, the outcome a
// sample dialog is told to simulate, the state of the guided app-use concept, and a file
// attached in a dialog.

#include <QList>
#include <QString>

#include <optional>

namespace overbrow {

// Where a dialog's action stands. `failed` means the write did not happen; `unknown` that it
// may have happened. Both carry the words the user is shown.
class WorkActionPhase {
public:
    enum class Kind { idle, pending, done, permissionNeeded, failed, unknown };

    static WorkActionPhase idle() { return WorkActionPhase(Kind::idle); }
    static WorkActionPhase pending() { return WorkActionPhase(Kind::pending); }
    static WorkActionPhase done() { return WorkActionPhase(Kind::done); }
    static WorkActionPhase permissionNeeded() { return WorkActionPhase(Kind::permissionNeeded); }
    static WorkActionPhase failed(QString text) {
        return WorkActionPhase(Kind::failed, std::move(text));
    }
    static WorkActionPhase unknown(QString text) {
        return WorkActionPhase(Kind::unknown, std::move(text));
    }

    Kind kind() const { return kind_; }
    // The words of `failed` and `unknown`; empty for the other kinds.
    const QString &text() const { return text_; }

    bool isPending() const { return kind_ == Kind::pending; }
    bool isDone() const { return kind_ == Kind::done; }
    bool isFailed() const { return kind_ == Kind::failed; }
    bool isUnknown() const { return kind_ == Kind::unknown; }

    bool operator==(const WorkActionPhase &) const = default;

private:
    explicit WorkActionPhase(Kind kind, QString text = {}) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    QString text_;
};

// What the next simulated action of a sample dialog ends in.
enum class WorkSampleOutcome { succeeds, fails };
QList<WorkSampleOutcome> allWorkSampleOutcomes();
// The label the sample controls show, which is also the raw value.
QString workSampleOutcomeTitle(WorkSampleOutcome outcome);

// The state that the guided app-use concept dialog shows.
enum class WorkAppUseState { running, stopped, failed, permission };
QList<WorkAppUseState> allWorkAppUseStates();
QString workAppUseStateRawValue(WorkAppUseState state);
std::optional<WorkAppUseState> workAppUseStateFromRawValue(const QString &raw);

// A file attached in a dialog: its display name, a line under it, and where it is (absent for
// the sample screenshot).
struct WorkAttachment {
    QString name;
    QString detail;
    std::optional<QString> path;
    bool operator==(const WorkAttachment &) const = default;
};

} // namespace overbrow
