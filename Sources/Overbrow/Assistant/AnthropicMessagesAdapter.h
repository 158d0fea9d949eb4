#pragma once

// The Messages protocol: a POST of {"max_tokens", "messages", "model", "stream"} to
// <base>/messages with the key in "x-api-key", read as JSON or, when the body is an event
// stream, as one.

#include "Overbrow/Assistant/AssistantChat.h"
#include "Overbrow/Assistant/AssistantHTTP.h"
#include "Overbrow/Assistant/AssistantProviderError.h"

#include <QCoroTask>
#include <QString>

#include <expected>
#include <memory>

namespace overbrow {

class AssistantTransport;

class AnthropicMessagesAdapter {
public:
    static constexpr int defaultMaxTokens = 1024;
    static QString anthropicVersion(); // "2023-06-01"

    AnthropicMessagesAdapter(QString baseURL, std::shared_ptr<AssistantTransport> transport);

    const QString &baseURL() const { return baseURL_; }

    QCoro::Task<std::expected<AssistantReply, AssistantFailure>>
    send(AssistantChatRequest request, QString apiKey, int maxTokens) const;

    // "Content-Type", "x-api-key" and "anthropic-version".
    static AssistantHeaders headers(const QString &apiKey);

    static std::expected<AssistantReply, AssistantProviderError>
    parseJSON(const QByteArray &body, const QString &requestedModel);
    static std::expected<AssistantReply, AssistantProviderError>
    parseSSE(const QByteArray &body, const QString &requestedModel);

private:
    QString baseURL_;
    std::shared_ptr<AssistantTransport> transport_;
};

} // namespace overbrow
