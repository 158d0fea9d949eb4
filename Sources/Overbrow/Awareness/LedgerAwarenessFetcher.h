#pragma once

// The ledger viewer as the awareness controller's source of summaries.

#include "Overbrow/Awareness/AwarenessSeams.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

namespace overbrow {

class LedgerAwarenessFetcher : public AwarenessFetching {
public:
    // Every caller asks for the top 5 rows of each list over the last 24 hours.
    static constexpr int top = 5;
    static constexpr int sinceHours = 24;

    explicit LedgerAwarenessFetcher(LedgerViewerClient client) : client_(std::move(client)) {}

    // "awareness_summary" with the params of `AwarenessParsing::params`, read strictly; a
    // failure of the call passes through unchanged.
    static QCoro::Task<AwarenessFetch> awarenessSummary(const LedgerViewerClient &client, int top,
                                                        int sinceHours,
                                                        std::optional<QString> ifCursor,
                                                        std::stop_token stop = {});

    QCoro::Task<AwarenessFetch> awarenessSummary(std::optional<QString> ifCursor,
                                                 std::stop_token stop) override;

    const LedgerViewerClient &client() const { return client_; }

private:
    LedgerViewerClient client_;
};

} // namespace overbrow
