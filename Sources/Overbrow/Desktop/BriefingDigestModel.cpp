/*
 * Boils sessions, outcome codes and two counts down to a short list of headline lines. It works on
 * its arguments alone and reads no store, so the caller must gather everything first. Lines come
 * out in a fixed order, and one whose count is zero is left out; with nothing to tell the list is
 * empty, which the page can answer with the empty title and description kept here.
 */
#include "Overbrow/Desktop/BriefingDigestModel.h"

#include <QSet>

namespace overbrow {

namespace {
using State = RegistrySession::State;
} // namespace

const std::set<std::string> &BriefingDigestModel::allowedCodes() {
    static const std::set<std::string> codes{"allowed", "allowedAlways(session)"};
    return codes;
}

const std::set<std::string> &BriefingDigestModel::deniedCodes() {
    static const std::set<std::string> codes{"denied"};
    return codes;
}

const QString &BriefingDigestModel::emptyTitle() {
    static const QString text = QStringLiteral("Nothing recorded in the last 7 days");
    return text;
}

const QString &BriefingDigestModel::emptyDescription() {
    static const QString text = QStringLiteral(
        u"This digest reads the durable local history the hook sink records. Install the hook "
        u"entries from the notch's Agents tab and run a session — its events and decisions "
        u"land here.");
    return text;
}

// Zero takes the plural too: 0 gives "0 approvals", 1 gives "1 approval". The noun must be one
// that forms its plural with a plain "s".
QString BriefingDigestModel::counted(std::int64_t count, const QString &noun) {
    return QString::number(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}

std::vector<BriefingDigestModel::Line>
BriefingDigestModel::summarize(const std::vector<RegistrySession> &sessions,
                               const std::vector<std::string> &outcomes,
                               std::int64_t pendingApprovals, std::int64_t queuedPrompts) {
    std::vector<Line> lines;
    // A set, so sessions that share a picker key count once in the "ran" line. The finished and
    // working counts below go by session instead.
    QSet<QString> keys;
    std::int64_t finished = 0, working = 0;
    for (const RegistrySession &session : sessions) {
        keys.insert(QString::fromStdString(session.key.pickerKey()));
        // The comparison adds 1 or 0. A session in some other state, such as waitingApproval,
        // shows up in the "ran" count alone.
        finished += session.state == State::finished;
        working += session.state == State::working;
    }
    if (!keys.isEmpty())
        lines.push_back(
            {QStringLiteral("ran"),
             counted(keys.size(), QStringLiteral("agent session")) + QStringLiteral(" ran"),
             {}});
    const QString stillRunning = QString::number(working) + QStringLiteral(" still running");
    // Finished and running share one line: 2 finished and 1 working give "2 finished" with the
    // detail "1 still running". The "running" line appears only when nothing has finished, so the
    // two ids never occur together.
    if (finished >= 1)
        lines.push_back({QStringLiteral("finished"),
                         QString::number(finished) + QStringLiteral(" finished"),
                         working >= 1 ? stillRunning : QString()});
    else if (working >= 1)
        lines.push_back({QStringLiteral("running"), stillRunning, {}});

    std::int64_t allowed = 0, denied = 0;
    // Repeats count each time, and a code in neither set, such as "expired", adds nothing. The
    // codes allowed, allowedAlways(session), denied, expired give "Decisions: 2 allowed, 1
    // denied".
    for (const std::string &code : outcomes) {
        allowed += allowedCodes().contains(code);
        denied += deniedCodes().contains(code);
    }
    if (allowed >= 1 || denied >= 1) {
        QStringList parts;
        if (allowed >= 1)
            parts << QString::number(allowed) + QStringLiteral(" allowed");
        if (denied >= 1)
            parts << QString::number(denied) + QStringLiteral(" denied");
        lines.push_back({QStringLiteral("decisions"),
                         QStringLiteral("Decisions: ") + parts.join(QStringLiteral(", ")),
                         QStringLiteral("receipts in the local ledger")});
    }
    if (pendingApprovals > 0)
        lines.push_back({QStringLiteral("waiting"),
                         counted(pendingApprovals, QStringLiteral("approval")) +
                             QStringLiteral(" waiting on you"),
                         {}});
    if (queuedPrompts > 0)
        lines.push_back(
            {QStringLiteral("queued"),
             counted(queuedPrompts, QStringLiteral("follow-up")) + QStringLiteral(" queued"),
             {}});
    return lines;
}

} // namespace overbrow
