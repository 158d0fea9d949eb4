#pragma once

// What both wire codecs share: request bodies in canonical JSON, the reading of reply bodies
// and event streams, and the step that sends an exchange and turns a failure status into an
// error.

#include "Overbrow/Assistant/AssistantChat.h"
#include "Overbrow/Assistant/AssistantTransport.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

namespace overbrow::AssistantWire {

// The object's JSON with sorted keys and no white space.
QByteArray body(const tarnwick::JSONObject &object);
// {"content": …, "role": …} per turn, in order.
tarnwick::JSONValue messages(const QList<AssistantTurn> &turns);

// Spaces, tabs and the other Unicode space separators trimmed from both ends (line breaks
// stay).
std::string_view trimmedHorizontal(std::string_view text);

// A reply body or event payload as JSON: well-formed UTF-8 as it stands, other bytes read
// with replacement characters (as the body decoded leniently would read).
std::optional<tarnwick::JSONValue> parseJSON(std::string_view bytes);

// Calls visit(payload) with each "data:" line's payload of an event stream, in order; a
// visit that returns false stops the walk.
template <typename Visit> void forEachData(std::string_view body, Visit &&visit) {
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view line = trimmedHorizontal(body.substr(start, end - start));
        if (line.starts_with("data:") && !visit(trimmedHorizontal(line.substr(5))))
            return;
        start = end + 1;
    }
}

// A non-empty string member as text.
std::optional<QString> nonEmptyString(const tarnwick::JSONValue &object, std::string_view key);
QString text(const std::string &utf8);

// Sends the exchange; a failure of the transport passes through unchanged, a status outside
// 200 to 299 becomes httpStatus with the body's excerpt.
QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
run(std::shared_ptr<AssistantTransport> transport, AssistantHTTPExchange exchange);

} // namespace overbrow::AssistantWire
