/*
 * Builds chat-completions requests and turns the body that comes back into an AssistantReply or an
 * AssistantProviderError. send runs the whole path: exchange checks the base URL and makes the
 * POST, addMissing adds the configured headers, AssistantWire::run carries it over the transport,
 * and parse reads the JSON. parseSSE is a second reader, for a body that holds a whole event
 * stream; send does not call it. The static methods use no adapter state, so they can be called
 * without an adapter.
 */
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"

#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Assistant/AssistantWire.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerNetwork.h"

namespace overbrow {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// Borrows the bytes without copying, so the array must outlive the view and stay unchanged
// meanwhile.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Adds the extra headers whose names (in any letter case) are not there yet.
void addMissing(AssistantHeaders &headers, const AssistantHeaders &extra) {
    // Headers inserted by this loop count as present too: of two extra names that differ only in
    // letter case, just the first one reached goes in.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        bool present = false;
        for (auto have = headers.cbegin(); have != headers.cend() && !present; ++have)
            present = have.key().compare(it.key(), Qt::CaseInsensitive) == 0;
        if (!present)
            headers.insert(it.key(), it.value());
    }
}

} // namespace

// Only trims the URL. Whether it is usable is decided when exchange calls normalizedBase, so a bad
// URL shows up as a failed send, not at construction.
OpenAICompatibleAdapter::OpenAICompatibleAdapter(QString baseURL,
                                                 std::shared_ptr<AssistantTransport> transport,
                                                 AssistantHeaders extraHeaders)
    : baseURL_(Text::trimmed(baseURL)), transport_(std::move(transport)),
      extraHeaders_(std::move(extraHeaders)) {}

std::expected<QUrl, AssistantProviderError>
OpenAICompatibleAdapter::normalizedBase(const QString &baseURL) {
    QString text = Text::trimmed(baseURL);
    qsizetype begin = 0;
    qsizetype end = text.size();
    // With "///" this loop takes begin to 3, equal to end, so the next loop stops at once and the
    // text is empty: slashes alone give the same error as a blank URL.
    while (begin < end && text.at(begin) == u'/')
        ++begin;
    while (end > begin && text.at(end - 1) == u'/')
        --end;
    text = text.mid(begin, end - begin);
    if (text.isEmpty())
        return std::unexpected(AssistantProviderError::notConfigured(
            QStringLiteral("base URL is required (this provider needs your own endpoint URL)")));
    // Strict mode refuses malformed text, where Qt's default tolerant mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(AssistantProviderError::notConfigured(
            QStringLiteral("base URL is not a valid URL: ") + text));
    // The key goes with every request: never in clear beyond this machine.
    if (!LedgerNetwork::permitsBase(url))
        return std::unexpected(AssistantProviderError::notConfigured(
            QStringLiteral("base URL must use https (plain http only to this machine)")));
    return url;
}

// Joins with exactly one slash: "/v1/" and "chat/completions" give "/v1/chat/completions", and an
// empty base path gives "/chat/completions". Only the path is replaced; a query in the base stays.
QUrl OpenAICompatibleAdapter::appending(const QUrl &base, QStringView path) {
    QUrl url = base;
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + u'/' + path.toString());
    return url;
}

std::expected<AssistantHTTPExchange, AssistantProviderError>
OpenAICompatibleAdapter::exchange(const QString &baseURL, const AssistantChatRequest &request,
                                  const QString &apiKey) {
    auto base = normalizedBase(baseURL);
    if (!base)
        return std::unexpected(base.error());
    // The order of the set calls has no effect on the bytes sent, since AssistantWire::body sorts
    // the keys.
    JSONObject body;
    body.set("messages", AssistantWire::messages(request.turns));
    body.set("model", request.model.toStdString());
    body.set("stream", request.stream);
    return AssistantHTTPExchange{
        QStringLiteral("POST"),
        appending(*base, u"chat/completions"),
        {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
         {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + apiKey}},
        AssistantWire::body(body)};
}

// Takes its arguments by value because the coroutine outlives the call expression, and references
// could dangle across the co_await. After that point it uses only its own frame and the static
// parse, none of the adapter's members.
QCoro::Task<std::expected<AssistantReply, AssistantFailure>>
OpenAICompatibleAdapter::send(AssistantChatRequest request, QString apiKey) const {
    auto made = exchange(baseURL_, request, apiKey);
    if (!made)
        co_return std::unexpected(made.error());
    // Must follow exchange: the content type and key are then already there, and addMissing leaves
    // them alone.
    addMissing(made->headers, extraHeaders_);
    auto response = co_await AssistantWire::run(transport_, std::move(*made));
    if (!response)
        co_return std::unexpected(response.error());
    // Reached only for statuses 200 to 299; run has turned other ones into errors.
    auto reply = parse(response->body, request.model);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return std::move(*reply);
}

// Reads the first choice's message. Each missing or wrongly typed step on the way to the text is
// an error, but an empty content string is accepted as a reply.
std::expected<AssistantReply, AssistantProviderError>
OpenAICompatibleAdapter::parse(const QByteArray &body, const QString &requestedModel) {
    const std::optional<JSONValue> document = AssistantWire::parseJSON(view(body));
    if (!document || !document->objectValue())
        return std::unexpected(
            AssistantProviderError::invalidResponse(QStringLiteral("body is not JSON")));
    const JSONValue *choices = (*document)["choices"];
    const tarnwick::JSONArray *list = choices ? choices->arrayValue() : nullptr;
    // Stops at the first entry that is not an object: [{}, 3] fails at i = 1, although only entry
    // 0 is read below. A missing, empty or non-array "choices" ends in the same error.
    bool objects = list && !list->empty();
    for (std::size_t i = 0; objects && i < list->size(); ++i)
        objects = (*list)[i].objectValue() != nullptr;
    if (!objects)
        return std::unexpected(
            AssistantProviderError::invalidResponse(QStringLiteral("no choices array")));
    const JSONValue *message = list->front()["message"];
    const JSONValue *content = message && message->objectValue() ? (*message)["content"] : nullptr;
    if (!content || !content->stringValue())
        return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("choices[0].message.content is not a string")));

    // Usage is optional and all or nothing: unless both counts are integers it stays empty, and
    // the reply still succeeds.
    std::optional<AssistantUsage> usage;
    if (const JSONValue *counts = (*document)["usage"]; counts && counts->objectValue()) {
        const JSONValue *prompt = (*counts)["prompt_tokens"];
        const JSONValue *completion = (*counts)["completion_tokens"];
        if (prompt && completion && prompt->intValue() && completion->intValue())
            usage = AssistantUsage{*prompt->intValue(), *completion->intValue()};
    }
    return AssistantReply(
        AssistantWire::text(*content->stringValue()),
        AssistantWire::nonEmptyString(*document, "model").value_or(requestedModel), usage);
}

// Joins the first choice's content deltas in order, so "Hel" and "lo" give "Hello". Unlike parse
// it passes over payloads it cannot use, and fails only if no text was gathered in the end.
std::expected<AssistantReply, AssistantProviderError>
OpenAICompatibleAdapter::parseSSE(const QByteArray &body, const QString &requestedModel) {
    std::string text;
    // Kept as the bytes came: every chunk names the model, and only the last one counts.
    std::string model;
    // Each path returns true, so the walk reads the body to its end; "[DONE]" is skipped as a
    // payload that is not JSON and does not end the walk.
    AssistantWire::forEachData(view(body), [&](std::string_view payload) {
        if (payload == "[DONE]")
            return true;
        const std::optional<JSONValue> chunk = AssistantWire::parseJSON(payload);
        if (!chunk || !chunk->objectValue())
            return true;
        // Read before the choices are checked, so a chunk without usable choices can still name
        // the model.
        if (const JSONValue *named = (*chunk)["model"];
            named && named->stringValue() && !named->stringValue()->empty())
            model = *named->stringValue();
        const JSONValue *choices = (*chunk)["choices"];
        const tarnwick::JSONArray *list = choices ? choices->arrayValue() : nullptr;
        if (!list || list->empty())
            return true;
        // One entry that is not an object drops the text of the whole chunk; the return leaves the
        // visitor, and the walk goes on with the next line.
        for (const JSONValue &choice : *list)
            if (!choice.objectValue())
                return true;
        const JSONValue *delta = list->front()["delta"];
        const JSONValue *content = delta && delta->objectValue() ? (*delta)["content"] : nullptr;
        if (content && content->stringValue())
            text += *content->stringValue();
        return true;
    });
    // Deltas that are all empty strings end here as well.
    if (text.empty())
        return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("SSE stream contained no content deltas")));
    return AssistantReply(AssistantWire::text(text),
                          model.empty() ? requestedModel : AssistantWire::text(model),
                          std::nullopt);
}

// The cut comes before the decoding and can split a multi-byte character, which is why the
// decoding has to be lenient.
QString OpenAICompatibleAdapter::boundedErrorBody(const QByteArray &body) {
    return Text::trimmed(Text::fromUtf8Lossy(body.left(300)));
}

} // namespace overbrow
