/*
 * Runs the recall search as a small state machine: begin cleans the query and moves to Searching,
 * the caller does the read, and finish turns the answer into Results or Failed. The number and
 * query that begin returns must be handed back to finish unchanged, since both are compared. The
 * remaining methods read the phase or make display lines.
 */
#include "Overbrow/LedgerViewer/RecallModel.h"

#include "Overbrow/LedgerViewer/LedgerParsing.h"
#include "Overbrow/LedgerViewer/LedgerReadLines.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

namespace overbrow {

std::optional<std::pair<int, QString>> RecallModel::begin(const QString &query) {
    QString cleaned = LedgerParsing::cleanText(query);
    if (cleaned.isEmpty())
        return std::nullopt;
    // The counter goes up before use, so the first read is 1, and a new search makes an earlier
    // one's answer fail the test in finish.
    phase = Searching{++counter, cleaned};
    return std::pair(counter, std::move(cleaned));
}

bool RecallModel::finish(int read, const QString &query,
                         const LedgerResult<QList<RecallHit>> &result) {
    const auto *searching = std::get_if<Searching>(&phase);
    if (!searching || searching->read != read || searching->query != query)
        return false;
    // A list that reaches the limit may be cut short, so it counts as possibly having more even
    // when it holds every match.
    if (result)
        phase = Results{read, query, *result, result->size() >= LedgerViewerClient::recallLimit};
    else
        phase = Failed{read, query, result.error()};
    return true;
}

std::optional<QString> RecallModel::refreshQuery() const {
    if (const auto *p = std::get_if<Results>(&phase))
        return p->query;
    if (const auto *p = std::get_if<Failed>(&phase))
        return p->query;
    return std::nullopt;
}

bool RecallModel::isSearching() const {
    return std::holds_alternative<Searching>(phase);
}

bool RecallModel::showsNoMatches() const {
    const auto *results = std::get_if<Results>(&phase);
    return results && results->hits.isEmpty();
}

QString RecallModel::noMatchesLine(const QString &query) {
    return QStringLiteral("No matches for \u201C") + query + QStringLiteral("\u201D.");
}

QString RecallModel::resultsLine(int count, bool mayHaveMore) {
    return ledgerShownLine(count, mayHaveMore, QStringLiteral("result"));
}

QString RecallModel::currentLine(const RecallHit &hit) {
    return hit.current
               ? QStringLiteral("current revision")
               : QStringLiteral("not the current revision (superseded, withdrawn or retired)");
}

} // namespace overbrow
