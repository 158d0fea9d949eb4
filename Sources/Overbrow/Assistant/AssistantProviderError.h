#pragma once

// Why an operation of the assistant failed, with the text the user reads; and the failure
// of any operation, which is either one of these or an error of another kind (a transport or
// key store of another make) that shows under a fixed prefix with its own description.

#include <QString>

#include <variant>

namespace overbrow {

struct AssistantProviderError {
    enum class Kind { notConfigured, network, httpStatus, invalidResponse };

    Kind kind = Kind::invalidResponse;
    // The detail of notConfigured, network and invalidResponse.
    QString text;
    // httpStatus: the code and the excerpt of the body.
    int status = 0;
    QString body;

    static AssistantProviderError notConfigured(QString text);
    static AssistantProviderError network(QString text);
    static AssistantProviderError httpStatus(int status, QString body);
    static AssistantProviderError invalidResponse(QString text);

    // The user text: "Not configured — …", "Rejected (HTTP 401) — …" and the rest.
    QString message() const;

    bool operator==(const AssistantProviderError &) const = default;
};

// An error that is not the assistant's own, by its description.
struct AssistantForeignError {
    QString description;
    bool operator==(const AssistantForeignError &) const = default;
};

using AssistantFailure = std::variant<AssistantProviderError, AssistantForeignError>;

// The assistant's own message, or `prefix` followed by the other error's description.
QString failureText(const AssistantFailure &failure, const QString &prefix);

} // namespace overbrow
