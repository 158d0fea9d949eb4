/*
 * Turns raw states and ids into the texts and rows that the Work surfaces show. It maps statuses
 * to words and back, words reasons and task states, builds the sample board, works out the "more"
 * links from a board's lists and turns harness and session data into agent rows. Apart from the
 * sample board, which is built once and shared, the functions keep no state and depend on their
 * arguments or the board they are called on.
 */
#include "Overbrow/Work/WorkBoard.h"

namespace overbrow {

QString WorkItem::statusWord(Status status) {
    switch (status) {
    case Status::needsInput:
        return QStringLiteral("Needs your input");
    case Status::working:
        return QStringLiteral("Working");
    case Status::ready:
        return QStringLiteral("Ready");
    case Status::paused:
        return QStringLiteral("Paused");
    case Status::open:
        return QStringLiteral("Open");
    }
    return {};
}

// Tries each status and compares its display word, so statusWord stays the one place where the
// words are kept. The match is exact: "Ready" gives ready, while "ready" gives nullopt. A new
// status must also be added to this list to be found.
std::optional<WorkItem::Status> WorkItem::statusFromWord(const QString &word) {
    for (Status s :
         {Status::needsInput, Status::working, Status::ready, Status::paused, Status::open}) {
        if (statusWord(s) == word)
            return s;
    }
    return std::nullopt;
}

QString WorkBoardText::question(const QString &reason) {
    if (reason == QLatin1String("proposed_decision_actionable"))
        return QStringLiteral("A proposed decision is waiting for you.");
    if (reason == QLatin1String("assigned_blocked_task"))
        return QStringLiteral("A task assigned to you is blocked.");
    if (reason == QLatin1String("assigned_open_task"))
        return QStringLiteral("A task assigned to you is open.");
    // An unknown reason is still shown, with underscores as blanks and the case unchanged:
    // "needs_review" becomes "needs review".
    QString text = reason;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}

QString WorkBoardText::capitalizedWords(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (QChar ch : text) {
        // Only white space starts a new word, so "re-open NOW" becomes "Re-open Now", and runs of
        // blanks are kept as they are.
        if (ch.isSpace()) {
            out += ch;
            wordStart = true;
        } else {
            out += wordStart ? ch.toUpper() : ch.toLower();
            wordStart = false;
        }
    }
    return out;
}

QString WorkBoardText::statusText(const QString &status) {
    if (status.isEmpty())
        return QStringLiteral("Open");
    // Underscores become blanks first, because capitalizedWords would otherwise take the whole
    // status as one word: "in_progress" becomes "In Progress".
    QString text = status;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return capitalizedWords(text);
}

const WorkBoard &WorkBoard::sample() {
    static const WorkBoard board = [] {
        WorkBoard b;
        b.phase = WorkPhase::loaded();
        b.isSample = true;
        b.workspaceName = QStringLiteral("tarnwick-desktop");
        // The id is the same as that of the "restore" item below, which ties this question to a
        // piece of work on the board.
        b.attention = {{QStringLiteral("restore"), QStringLiteral("Restore agent sessions"),
                        QStringLiteral("There are two approaches to reconnecting. Which "
                                       "direction should we take?")}};
        b.attentionComplete = true;
        using S = WorkItem::Status;
        b.items = {
            {QStringLiteral("login"), QStringLiteral("Login session timeout"),
             QStringLiteral("Testing the fix · 2 min ago"), S::working, QStringLiteral("Working"),
             true},
            {QStringLiteral("onboarding"), QStringLiteral("Onboarding refresh"),
             QStringLiteral("Plan ready to review · 18 min ago"), S::ready, QStringLiteral("Ready"),
             true},
            {QStringLiteral("restore"), QStringLiteral("Restore agent sessions"),
             QStringLiteral("Research · Tarnwick desktop"), S::paused, QStringLiteral("Paused"),
             true},
            {QStringLiteral("release"), QStringLiteral("Release checklist"),
             QStringLiteral("Last week"), S::paused, QStringLiteral("Paused"), false},
        };
        b.isWorkspaceKnown = true;
        b.itemsComplete = true;
        return b;
    }();
    return board;
}

std::optional<QString> WorkBoard::moreAttentionLink() const {
    // The link allows for two items shown elsewhere, so it starts at the third: three items give
    // "1 more in the window". For an incomplete list of three or more the text leaves out the
    // number, since the true total is unknown.
    if (attention.size() < 3)
        return std::nullopt;
    if (!attentionComplete)
        return QStringLiteral("More in the window");
    return QString::number(attention.size() - 2) + QStringLiteral(" more in the window");
}

QList<WorkItem> WorkBoard::glanceItems() const {
    QList<WorkItem> pinned;
    for (const auto &item : items) {
        if (item.pinned)
            pinned.append(item);
    }
    return pinned;
}

std::optional<QString> WorkBoard::moreWorkLink() const {
    // Tested before counting, so a cut-off list gets the link even with few or no pinned items.
    if (!itemsComplete)
        return QStringLiteral("More in the window");
    const auto pinned = glanceItems().size();
    if (pinned < 4)
        return std::nullopt;
    // Three pinned items are taken as already shown, so five give "2 more in the window". Items
    // that are not pinned are not counted.
    return QString::number(pinned - 3) + QStringLiteral(" more in the window");
}

QList<WorkAgentRow> WorkAgentRow::make(const std::set<TarnwickHarnessID> &installed,
                                       const std::set<TarnwickHarnessID> &connected,
                                       const std::set<TarnwickHarnessID> &failed,
                                       const QList<Observed> &sessions) {
    QList<WorkAgentRow> rows;
    // The outer loop runs over the harnesses, which groups the rows by harness and keeps the order
    // of the sessions within each group.
    for (const TarnwickHarnessID harness : TarnwickHarnessID::allCases()) {
        bool any = false;
        for (const auto &session : sessions) {
            const auto match = TarnwickHarnessID::matching(session.harness);
            // A session whose harness name matches no known harness fails this test on every pass
            // and so gets no row.
            if (!match || *match != harness)
                continue;
            any = true;
            rows.append({session.id, session.title,
                         session.working ? QStringLiteral("Working") : QStringLiteral("Idle"),
                         session.working});
        }
        // Sessions are listed even if their harness is not in installed; that set matters only for
        // the single row of a harness without sessions.
        if (any || !installed.contains(harness))
            continue;
        QString status = QStringLiteral("Checking…");
        // Connected wins if a harness is in both sets, and one in neither keeps "Checking…". The
        // failed text is the one WorkAgentRowView compares with to offer its link.
        if (connected.contains(harness))
            status = QStringLiteral("No session");
        else if (failed.contains(harness))
            status = QStringLiteral("Not connected");
        rows.append({harness.rawValue(), harness.label(), status, false});
    }
    return rows;
}

} // namespace overbrow
