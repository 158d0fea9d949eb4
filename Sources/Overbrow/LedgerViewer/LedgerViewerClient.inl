#pragma once

#include "Overbrow/Agents/AgentTasks.h"

namespace overbrow {

template <typename T>
QCoro::Task<LedgerCall<T>> LedgerViewerClient::read(QString method, tarnwick::JSONObject params,
                                                    Parser<T> parse, std::stop_token stop) const {
    return readOn<T>(*this, std::move(method), std::move(params), std::move(parse),
                     std::move(stop));
}

template <typename T>
QCoro::Task<LedgerCall<T>> LedgerViewerClient::readOn(LedgerViewerClient self, QString method,
                                                      tarnwick::JSONObject params, Parser<T> parse,
                                                      std::stop_token stop) {
    // Each step is started in a statement of its own and awaited after it, so that no
    // temporary of the call lives across the suspension.
    auto asking = postCall(std::move(self), std::move(method), std::move(params), stop);
    LedgerCall<LedgerHTTPResponse> answer = co_await asking;
    // A call stopped before it went out (while its token was read, say) has no outcome either.
    if (!answer || stop.stop_requested())
        co_return std::nullopt;
    if (!*answer)
        co_return LedgerResult<T>(std::unexpected(answer->error()));
    // A reply of up to a mebibyte: its reading stays off the caller's thread.
    auto reading = AgentTasks::offThread<LedgerResult<T>>(
        [response = std::move(**answer), parse = std::move(parse)]() -> LedgerResult<T> {
            LedgerResult<tarnwick::JSONValue> result = unwrap(response);
            if (!result)
                return std::unexpected(result.error());
            return parse(*result);
        });
    LedgerResult<T> records = co_await reading;
    if (stop.stop_requested())
        co_return std::nullopt;
    co_return records;
}

} // namespace overbrow
