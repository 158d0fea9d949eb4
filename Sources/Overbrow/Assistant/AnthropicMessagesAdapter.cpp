/*
 * Posts a conversation to a Messages endpoint and turns the answer into one reply or a failure.
 * The send step normalizes the base URL, builds the body, waits for the transport and then hands
 * the response to one of two static parsers. Both parsers work on a body that has already arrived
 * whole, so even an event stream yields a single finished reply. Both insist on some text and fall
 * back to the requested model when the answer names none.
 */
#include "Overbrow/Assistant/AnthropicMessagesAdapter.h"

#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Assistant/AssistantWire.h"
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"

namespace overbrow {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// Borrows the bytes without copying them, so the array has to outlive the view.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Null stands for a missing key as well as for a value that is not a string, so callers need a
// single test.
const std::string *stringMember(const JSONValue &object, std::string_view key) {
    const JSONValue *member = object[key];
    return member ? member->stringValue() : nullptr;
}

// Accepts a null object, so the result of another lookup can be passed straight in, as the usage
// reads below do.
std::optional<qint64> intMember(const JSONValue *object, std::string_view key) {
    if (!object || !object->objectValue())
        return std::nullopt;
    const JSONValue *member = (*object)[key];
    return member ? member->intValue() : std::nullopt;
}

} // namespace

QString AnthropicMessagesAdapter::anthropicVersion() {
    return QStringLiteral("2023-06-01");
}

AnthropicMessagesAdapter::AnthropicMessagesAdapter(QString baseURL,
                                                   std::shared_ptr<AssistantTransport> transport)
    : baseURL_(std::move(baseURL)), transport_(std::move(transport)) {}

AssistantHeaders AnthropicMessagesAdapter::headers(const QString &apiKey) {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("x-api-key"), apiKey},
            {QStringLiteral("anthropic-version"), anthropicVersion()}};
}

// The request is taken by value because its model is read again after the await, when the caller's
// own copy may be gone.
QCoro::Task<std::expected<AssistantReply, AssistantFailure>>
AnthropicMessagesAdapter::send(AssistantChatRequest request, QString apiKey, int maxTokens) const {
    // A base URL that cannot be normalized ends the send here, before the key is put into any
    // header.
    auto base = OpenAICompatibleAdapter::normalizedBase(baseURL_);
    if (!base)
        co_return std::unexpected(base.error());
    JSONObject body;
    body.set("max_tokens", maxTokens);
    body.set("messages", AssistantWire::messages(request.turns));
    body.set("model", request.model.toStdString());
    body.set("stream", request.stream);
    AssistantHTTPExchange exchange{QStringLiteral("POST"),
                                   OpenAICompatibleAdapter::appending(*base, u"messages"),
                                   headers(apiKey), AssistantWire::body(body)};
    auto response = co_await AssistantWire::run(transport_, std::move(exchange));
    if (!response)
        co_return std::unexpected(response.error());
    // The response's content type decides, not the stream flag of the request, so plain JSON sent
    // in answer to a streaming request is still read as JSON.
    auto reply = response->contentTypeIsEventStream() ? parseSSE(response->body, request.model)
                                                      : parseJSON(response->body, request.model);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return std::move(*reply);
}

std::expected<AssistantReply, AssistantProviderError>
AnthropicMessagesAdapter::parseJSON(const QByteArray &body, const QString &requestedModel) {
    const std::optional<JSONValue> document = AssistantWire::parseJSON(view(body));
    if (!document || !document->objectValue())
        return std::unexpected(
            AssistantProviderError::invalidResponse(QStringLiteral("body is not JSON")));
    // Checked before the content, so the provider's own message reaches the caller instead of the
    // vaguer complaint about a missing array.
    if (const JSONValue *error = (*document)["error"]; error && error->objectValue()) {
        const std::string *message = stringMember(*error, "message");
        return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("Messages error: ") +
            (message ? AssistantWire::text(*message) : QStringLiteral("unknown Messages error"))));
    }
    const JSONValue *content = (*document)["content"];
    const JSONArray *blocks = content ? content->arrayValue() : nullptr;
    // Stays true only for a non-empty array made up entirely of objects. A missing content, an
    // empty array and an array such as [{}, 3] therefore fail alike.
    bool objects = blocks && !blocks->empty();
    for (std::size_t i = 0; objects && i < blocks->size(); ++i)
        objects = (*blocks)[i].objectValue() != nullptr;
    if (!objects)
        return std::unexpected(
            AssistantProviderError::invalidResponse(QStringLiteral("no content array")));
    std::string text;
    for (const JSONValue &block : *blocks) {
        const std::string *type = stringMember(block, "type");
        const std::string *piece = stringMember(block, "text");
        // Text blocks are joined in order with nothing between them, so "Hel" and "lo" give
        // "Hello"; blocks of other types are skipped.
        if (type && *type == "text" && piece)
            text += *piece;
    }
    if (text.empty())
        return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("content array has no text blocks")));
    std::optional<AssistantUsage> usage;
    const JSONValue *counts = (*document)["usage"];
    const auto input = intMember(counts, "input_tokens");
    const auto output = intMember(counts, "output_tokens");
    // Both counts are required here; with only one of them the usage stays unset, whereas the
    // stream parser fills the gap with 0.
    if (input && output)
        usage = AssistantUsage{*input, *output};
    return AssistantReply(
        AssistantWire::text(text),
        AssistantWire::nonEmptyString(*document, "model").value_or(requestedModel), usage);
}

// Gathers text, model and counts over all the events and judges them only after the loop. The
// callback returns false for an error event and true otherwise, including for payloads it cannot
// use.
std::expected<AssistantReply, AssistantProviderError>
AnthropicMessagesAdapter::parseSSE(const QByteArray &body, const QString &requestedModel) {
    std::string text;
    std::optional<QString> model;
    // Optional, so that a count never reported stays distinct from a reported 0.
    std::optional<qint64> inputTokens;
    qint64 outputTokens = 0;
    std::optional<AssistantProviderError> failure;
    AssistantWire::forEachData(view(body), [&](std::string_view payload) {
        const std::optional<JSONValue> event = AssistantWire::parseJSON(payload);
        if (!event || !event->objectValue())
            return true;
        const std::string *type = stringMember(*event, "type");
        if (!type)
            return true;
        if (*type == "message_start") {
            const JSONValue *message = (*event)["message"];
            if (message && message->objectValue()) {
                if (const std::string *named = stringMember(*message, "model"))
                    model = AssistantWire::text(*named);
                if (auto input = intMember((*message)["usage"], "input_tokens"))
                    inputTokens = input;
            }
        } else if (*type == "content_block_delta") {
            const JSONValue *delta = (*event)["delta"];
            if (delta && delta->objectValue()) {
                const std::string *kind = stringMember(*delta, "type");
                const std::string *piece = stringMember(*delta, "text");
                if (kind && *kind == "text_delta" && piece)
                    text += *piece;
            }
        } else if (*type == "message_delta") {
            // Replaces the earlier count rather than adding to it: events reporting 5 and then 12
            // leave 12.
            if (auto output = intMember((*event)["usage"], "output_tokens"))
                outputTokens = *output;
        } else if (*type == "error") {
            const JSONValue *error = (*event)["error"];
            const std::string *message =
                error && error->objectValue() ? stringMember(*error, "message") : nullptr;
            failure = AssistantProviderError::invalidResponse(
                QStringLiteral("Messages stream error: ") +
                (message ? AssistantWire::text(*message) : QStringLiteral("unknown")));
            return false;
        }
        return true;
    });
    // An error outranks the text gathered before it, so a stream that broke off midway is not
    // passed on as a reply.
    if (failure)
        return std::unexpected(*failure);
    if (text.empty())
        return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("SSE stream contained no content_block_delta text")));
    std::optional<AssistantUsage> usage;
    // Any reported input count is enough, even 0, but an output count must be above 0. An input of
    // 12 with no output count gives {12, 0}; with neither, the usage stays unset.
    if (inputTokens || outputTokens > 0)
        usage = AssistantUsage{inputTokens.value_or(0), outputTokens};
    return AssistantReply(AssistantWire::text(text), model.value_or(requestedModel), usage);
}

} // namespace overbrow
