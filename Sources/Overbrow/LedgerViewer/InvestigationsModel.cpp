/*
 * Holds the page's state as two independent phases, list and detail, that share one counter.
 * Beginning a read replaces the phase with a loading one and returns its number; finishing
 * replaces it again only if that same loading phase is still there, and returns false otherwise.
 * Beginning list read 1, detail read 2 and list read 3 means answer 1 is dropped while 2 and 3
 * both land.
 */
#include "Overbrow/LedgerViewer/InvestigationsModel.h"

#include "Overbrow/LedgerViewer/LedgerReadLines.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

namespace overbrow {

int InvestigationsModel::beginList() {
    list = ListLoading{++counter};
    return counter;
}

bool InvestigationsModel::finishList(int read,
                                     const LedgerResult<QList<LedgerInvestigation>> &result) {
    const auto *loading = std::get_if<ListLoading>(&list);
    if (!loading || loading->read != read)
        return false;
    // A full page is the only hint that more exist, so a ledger holding exactly the limit is also
    // marked as possibly having more.
    if (result)
        list = ListLoaded{read, *result, result->size() >= LedgerViewerClient::listPageLimit};
    else
        list = ListFailed{read, result.error()};
    return true;
}

int InvestigationsModel::openDetail(const QString &id) {
    detail = DetailLoading{id, ++counter};
    return counter;
}

bool InvestigationsModel::finishDetail(int read, const QString &id,
                                       const LedgerResult<InvestigationDetail> &result) {
    const auto *loading = std::get_if<DetailLoading>(&detail);
    // Closing the detail also ends the wait: the phase is then no longer loading, and a late
    // answer does not reopen it.
    if (!loading || loading->read != read || loading->id != id)
        return false;
    // A newly landed detail starts with every finding collapsed, even when the same investigation
    // was read again.
    if (result)
        detail = DetailLoaded{id, read, *result, {}};
    else
        detail = DetailFailed{id, read, result.error()};
    return true;
}

void InvestigationsModel::closeDetail() {
    detail = DetailClosed{};
}

void InvestigationsModel::toggleFinding(const QString &findingId) {
    auto *loaded = std::get_if<DetailLoaded>(&detail);
    if (!loaded)
        return;
    // The other findings keep their order: expanding A, then B, then toggling A leaves only B.
    if (loaded->expanded.contains(findingId))
        loaded->expanded.removeAll(findingId);
    else
        loaded->expanded.push_back(findingId);
}

std::optional<QString> InvestigationsModel::openId() const {
    if (const auto *p = std::get_if<DetailLoading>(&detail))
        return p->id;
    if (const auto *p = std::get_if<DetailLoaded>(&detail))
        return p->id;
    if (const auto *p = std::get_if<DetailFailed>(&detail))
        return p->id;
    return std::nullopt;
}

bool InvestigationsModel::isLoading() const {
    return std::holds_alternative<ListLoading>(list) ||
           std::holds_alternative<DetailLoading>(detail);
}

// True only after a successful read without items; an idle, loading or failed list is not reported
// as an empty ledger.
bool InvestigationsModel::showsEmptyState() const {
    const auto *loaded = std::get_if<ListLoaded>(&list);
    return loaded && loaded->items.isEmpty();
}

QString InvestigationsModel::listLine(int count, bool mayHaveMore) {
    return ledgerShownLine(count, mayHaveMore, QStringLiteral("viewer's"));
}

QString InvestigationsModel::countsLine(const InvestigationDetail &detail) {
    return QString::number(detail.observations) + QStringLiteral(" observations, ") +
           QString::number(detail.tasks) + QStringLiteral(" tasks and ") +
           QString::number(detail.contributions) +
           QStringLiteral(" contributions (newest 20) are counted here, not listed.");
}

// With 12 shown of 15 the line reads "Shown 12 of 15 · more remain."; with 12 of 12 there is none.
std::optional<QString> InvestigationsModel::moreLine(int shown, int total) {
    if (shown >= total)
        return std::nullopt;
    return QStringLiteral("Shown ") + QString::number(shown) + QStringLiteral(" of ") +
           QString::number(total) + QStringLiteral(" \u00B7 more remain.");
}

} // namespace overbrow
