/*
 * Requests awareness summaries from the ledger viewer. The member overload supplies the stored
 * client and the fixed limits, and the static one makes the call, with AwarenessParsing both
 * building the params and reading the reply. The stop token travels on to the client.
 */
#include "Overbrow/Awareness/LedgerAwarenessFetcher.h"

#include "Overbrow/Awareness/AwarenessParsing.h"

namespace overbrow {

QCoro::Task<AwarenessFetch>
LedgerAwarenessFetcher::awarenessSummary(const LedgerViewerClient &client, int top, int sinceHours,
                                         std::optional<QString> ifCursor, std::stop_token stop) {
    return client.read<AwarenessResult>(QStringLiteral("awareness_summary"),
                                        AwarenessParsing::params(top, sinceHours, ifCursor),
                                        &AwarenessParsing::parse, std::move(stop));
}

QCoro::Task<AwarenessFetch>
LedgerAwarenessFetcher::awarenessSummary(std::optional<QString> ifCursor, std::stop_token stop) {
    return awarenessSummary(client_, top, sinceHours, std::move(ifCursor), std::move(stop));
}

} // namespace overbrow
