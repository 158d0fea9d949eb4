#pragma once

// One HTTP request of the assistant and what came back. The response carries no headers: the
// kind of body is told from the body itself.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

namespace overbrow {

// Header names with their values.
using AssistantHeaders = QMap<QString, QString>;

struct AssistantHTTPExchange {
    QString method; // "POST" or "GET"
    QUrl url;
    AssistantHeaders headers;
    QByteArray body; // empty for a GET

    bool operator==(const AssistantHTTPExchange &) const = default;
};

struct AssistantHTTPResponse {
    int status = 0;
    // Possibly cut short by the transport.
    QByteArray body;

    // Whether the body reads as an event stream: the first non-empty line of its first 64
    // bytes begins with "data:" or "event:" (after blanks).
    bool contentTypeIsEventStream() const;

    bool operator==(const AssistantHTTPResponse &) const = default;
};

} // namespace overbrow
