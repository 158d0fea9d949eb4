#pragma once

#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <set>

namespace overbrow {

struct TarnwickWorkspaceContext;
struct TarnwickObservedSession;

// The state of the connection to the workspace.
struct WorkPhase {
    enum class Kind { unreachable, connecting, noWork, loaded };
    Kind kind = Kind::connecting;
    // The store's error message, for unreachable only.
    QString message;

    static WorkPhase unreachable(QString message) {
        return {Kind::unreachable, std::move(message)};
    }
    static WorkPhase connecting() { return {Kind::connecting, {}}; }
    static WorkPhase noWork() { return {Kind::noWork, {}}; }
    static WorkPhase loaded() { return {Kind::loaded, {}}; }

    bool operator==(const WorkPhase &) const = default;
};

// One item that needs the user, with a one-line question.
struct WorkAttention {
    QString id;
    QString title;
    QString question;
    bool operator==(const WorkAttention &) const = default;
};

// One piece of work.
struct WorkItem {
    enum class Status { needsInput, working, ready, paused, open };

    QString id;
    QString title;
    QString subtitle;
    Status status = Status::open;
    QString statusText;
    bool pinned = false;

    // The display word of a status, and the status of a display word.
    static QString statusWord(Status status);
    static std::optional<Status> statusFromWord(const QString &word);

    bool operator==(const WorkItem &) const = default;
};

// One coding agent, or one of its sessions, on this computer.
struct WorkAgentRow {
    QString id;
    QString title;
    QString status;
    bool working = false;

    // What a row needs of one agent session found on this computer.
    struct Observed {
        QString id;
        QString harness;
        QString title;
        bool working = false;
    };
    // One row per observed session of each harness, in harness order; an installed harness
    // without sessions gets one row that says whether it is connected.
    static QList<WorkAgentRow> make(const std::set<TarnwickHarnessID> &installed,
                                    const std::set<TarnwickHarnessID> &connected,
                                    const std::set<TarnwickHarnessID> &failed,
                                    const QList<Observed> &sessions);

    bool operator==(const WorkAgentRow &) const = default;
};

// The summary of the current workspace that every compact surface draws from.
struct WorkBoard {
    WorkPhase phase;
    bool isSample = false;
    QString workspaceName;
    QList<WorkAttention> attention;
    bool attentionComplete = false;
    QList<WorkItem> items;
    bool isWorkspaceKnown = false;
    bool itemsComplete = true;

    static WorkBoard live(const TarnwickWorkspaceContext *context, bool isLoading,
                          const std::optional<QString> &errorMessage, bool hasWorkspaces,
                          bool hasLoaded, const std::optional<QString> &selectedWorkspaceName);
    // The fixed board of sample mode.
    static const WorkBoard &sample();

    std::optional<QString> moreAttentionLink() const;
    QList<WorkItem> glanceItems() const;
    std::optional<QString> moreWorkLink() const;
    QString unreachableText() const;
    QString statusItemAccessibilityLabel() const;

    bool operator==(const WorkBoard &) const = default;
};

namespace WorkBoardText {
// The question shown for a needs-you reason.
QString question(const QString &reason);
// A task status as the board shows it: "Open" when empty, else words capitalised.
QString statusText(const QString &status);
// First letter of each blank-separated word upper case, the rest lower case.
QString capitalizedWords(const QString &text);
} // namespace WorkBoardText

} // namespace overbrow
