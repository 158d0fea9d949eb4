/*
 * Builds the assistant's errors and turns them into the text the user reads. The factories fill
 * only the fields that belong to their kind, and message() relies on that when it picks text, or
 * status and body. failureText() sits on top and lets an error of another kind show under the
 * caller's prefix.
 */
#include "Overbrow/Assistant/AssistantProviderError.h"

namespace overbrow {

AssistantProviderError AssistantProviderError::notConfigured(QString text) {
    return {Kind::notConfigured, std::move(text), 0, {}};
}

AssistantProviderError AssistantProviderError::network(QString text) {
    return {Kind::network, std::move(text), 0, {}};
}

AssistantProviderError AssistantProviderError::httpStatus(int status, QString body) {
    return {Kind::httpStatus, {}, status, std::move(body)};
}

AssistantProviderError AssistantProviderError::invalidResponse(QString text) {
    return {Kind::invalidResponse, std::move(text), 0, {}};
}

// The first switch settles the three kinds that carry a text; httpStatus breaks out of it and is
// worded by its code in the second.
QString AssistantProviderError::message() const {
    switch (kind) {
    case Kind::notConfigured:
        return QStringLiteral(u"Not configured — ") + text;
    case Kind::network:
        return QStringLiteral(u"Network error — ") + text;
    case Kind::invalidResponse:
        return QStringLiteral(u"Unexpected response shape — ") + text;
    case Kind::httpStatus:
        break;
    }
    switch (status) {
    case 401:
        return QStringLiteral(u"Rejected (HTTP 401) — the API key was not accepted. Check the "
                              u"key in Settings › Assistant.");
    case 403:
        return QStringLiteral(
            u"Rejected (HTTP 403) — the key does not have access to this model or endpoint.");
    case 404:
        return QStringLiteral(u"Not found (HTTP 404) — the base URL or model id is wrong. Check "
                              u"the provider's base URL and model.");
    // The three codes above drop the body in favour of advice; other codes show it. Status 500
    // with body "busy" gives "Endpoint returned HTTP 500: busy", and with no body "Endpoint
    // returned HTTP 500."
    default:
        return QStringLiteral("Endpoint returned HTTP ") + QString::number(status) +
               (body.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + body);
    }
}

// The prefix goes only before a foreign description, since message() already opens with its own.
QString failureText(const AssistantFailure &failure, const QString &prefix) {
    if (const auto *own = std::get_if<AssistantProviderError>(&failure))
        return own->message();
    return prefix + std::get<AssistantForeignError>(failure).description;
}

} // namespace overbrow
