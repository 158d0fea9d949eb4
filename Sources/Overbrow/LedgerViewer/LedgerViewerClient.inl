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
    LedgerCall<LedgerHTTPResponse> answer =
        co_await postCall(std::move(self), std::move(method), std::move(params), stop);
    if (!answer)
        co_return std::nullopt;
    if (!*answer)
        co_return LedgerResult<T>(std::unexpected(answer->error()));
    // A reply of up to a mebibyte: its reading stays off the caller's thread.
    LedgerResult<T> records = co_await AgentTasks::offThread<LedgerResult<T>>(
        [response = std::move(**answer), parse = std::move(parse)]() -> LedgerResult<T> {
            LedgerResult<tarnwick::JSONValue> result = unwrap(response);
            if (!result)
                return std::unexpected(result.error());
            return parse(*result);
        });
    if (stop.stop_requested())
        co_return std::nullopt;
    co_return records;
}

} // namespace overbrow
