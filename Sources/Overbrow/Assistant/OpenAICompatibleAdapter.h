#pragma once

// The chat-completions protocol: a POST of {"messages", "model", "stream"} to
// <base>/chat/completions with a bearer key, read as one JSON reply. Also the base-URL rule
// and the error excerpt that the Messages codec and the probe share.

#include "Overbrow/Assistant/AssistantChat.h"
#include "Overbrow/Assistant/AssistantHTTP.h"
#include "Overbrow/Assistant/AssistantProviderError.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <expected>
#include <memory>

namespace overbrow {

class AssistantTransport;

class OpenAICompatibleAdapter {
public:
    // The base URL is kept trimmed of white space and line breaks.
    OpenAICompatibleAdapter(QString baseURL, std::shared_ptr<AssistantTransport> transport,
                            AssistantHeaders extraHeaders = {});

    const QString &baseURL() const { return baseURL_; }
    const AssistantHeaders &extraHeaders() const { return extraHeaders_; }

    // Sends the request and reads the JSON reply. Extra headers never replace the content
    // type or the key.
    QCoro::Task<std::expected<AssistantReply, AssistantFailure>> send(AssistantChatRequest request,
                                                                      QString apiKey) const;

    // The exchange send would make, without extra headers and without sending it.
    static std::expected<AssistantHTTPExchange, AssistantProviderError>
    exchange(const QString &baseURL, const AssistantChatRequest &request, const QString &apiKey);

    // The text trimmed of blanks and of "/" at both ends, as an https URL (plain http only to
    // this machine), to which request paths are appended.
    static std::expected<QUrl, AssistantProviderError> normalizedBase(const QString &baseURL);
    // The base with one more path component.
    static QUrl appending(const QUrl &base, QStringView path);

    static std::expected<AssistantReply, AssistantProviderError>
    parse(const QByteArray &body, const QString &requestedModel);
    static std::expected<AssistantReply, AssistantProviderError>
    parseSSE(const QByteArray &body, const QString &requestedModel);

    // The first 300 bytes, decoded leniently and trimmed.
    static QString boundedErrorBody(const QByteArray &body);

private:
    QString baseURL_;
    std::shared_ptr<AssistantTransport> transport_;
    AssistantHeaders extraHeaders_;
};

} // namespace overbrow
