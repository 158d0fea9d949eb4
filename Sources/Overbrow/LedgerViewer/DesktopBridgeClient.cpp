/*
 * Sends one JSON call to the bridge as an authorised POST and reduces the outcome to success, a
 * typed failure or nothing when stopped. Both public calls build their parameters and hand them to
 * `performOn`, which checks the stop, the token, the body size and the address before the
 * transport is used. The reply counts as success only with status 200 and an envelope whose "ok"
 * is true. The token reader and the transport are passed in as functions, and `live` supplies the
 * real ones. Nothing is retried here; callers pass the request id, so they decide whether two
 * sends share one.
 */
#include "Overbrow/LedgerViewer/DesktopBridgeClient.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerReading.h"
#include "Overbrow/LedgerViewer/LedgerRequestID.h"
#include "Overbrow/LedgerViewer/OperatorWriteClient.h"

#include "TarnwickProtocol/Core/JSONSolidus.h"

namespace overbrow {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// The reply's envelope as far as the client reads it.
struct Envelope {
    // "ok" is the one member a reply must have; the two texts stay empty when they are absent or
    // null.
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> message;
};

// A member that may be absent or null, else must be a text; false when it is neither.
bool optionalText(const JSONObject &o, std::string_view key, std::optional<QString> &out) {
    const JSONValue *v = o.find(key);
    // `out` is left as it was, so the caller's default stands for an absent member.
    if (!v || v->isNull())
        return true;
    if (!v->stringValue())
        return false;
    out = ledgerreading::fromJSON(*v->stringValue());
    return true;
}

// The whole reply reads as an envelope, or it does not: a member of the wrong type makes it
// unreadable as a whole.
std::optional<Envelope> decodeEnvelope(const QByteArray &body) {
    auto parsed = JSONValue::parseBytes(std::string_view(body.constData(), body.size()));
    const JSONObject *o = parsed ? parsed->objectValue() : nullptr;
    if (!o)
        return std::nullopt;
    // A missing "ok" and one that is not a boolean are treated alike: the reply is no envelope.
    const JSONValue *ok = o->find("ok");
    if (!ok || !ok->boolValue())
        return std::nullopt;
    Envelope envelope{*ok->boolValue(), {}, {}};
    // The result's members are checked for their type and then dropped. {"ok":true,"result":[]} is
    // therefore unreadable, and `performOn` reports it as a failure even with status 200.
    if (const JSONValue *result = o->find("result"); result && !result->isNull()) {
        const JSONObject *r = result->objectValue();
        std::optional<QString> ignored;
        if (!r || !optionalText(*r, "id", ignored) || !optionalText(*r, "externalId", ignored) ||
            !optionalText(*r, "status", ignored))
            return std::nullopt;
    }
    if (!optionalText(*o, "error", envelope.error) ||
        !optionalText(*o, "message", envelope.message))
        return std::nullopt;
    return envelope;
}

// At most `limit` user-perceived characters, with an ellipsis when something was cut.
QString shortened(const QString &text, qsizetype limit) {
    // A text never has more graphemes than UTF-16 units, so the cheap size test settles short
    // texts and the costlier count runs only for long ones.
    if (text.size() <= limit || Text::graphemeCount(text) <= limit)
        return text;
    // The ellipsis comes on top of the limit: a text cut at 200 ends up with 201 characters.
    return Text::graphemePrefix(text, limit) + QStringLiteral("\u2026");
}

// Appends to the base's own path instead of replacing it: an empty path gives "/api/call", and
// "/x" and "/x/" both give "/x/api/call".
QUrl callURL(QUrl base) {
    QString path = base.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    base.setPath(path + QStringLiteral("api/call"));
    return base;
}

} // namespace

QUrl DesktopBridgeClient::defaultBaseURL() {
    return QUrl(OperatorWriteClient::defaultBase);
}

DesktopBridgeClient::DesktopBridgeClient(QUrl baseURL, TokenReader tokenReader, Transport transport,
                                         LedgerEnvironment environment)
    : baseURL_(std::move(baseURL)), tokenReader_(std::move(tokenReader)),
      transport_(std::move(transport)), environment_(std::move(environment)) {}

DesktopBridgeClient DesktopBridgeClient::live(LedgerEnvironment environment) {
    return DesktopBridgeClient(resolveBaseURL(environment.readVariables()),
                               defaultTokenReader(environment), urlSessionTransport(), environment);
}

QUrl DesktopBridgeClient::resolveBaseURL(const Environment &environment) {
    // Strict parsing rejects a malformed base rather than repairing it, and the default takes its
    // place. Whether the address may be used at all is decided later, in `performOn`.
    const QUrl url(OperatorWriteClient::resolveBase(environment), QUrl::StrictMode);
    return url.isValid() ? url : defaultBaseURL();
}

DesktopBridgeClient::TokenReader
DesktopBridgeClient::defaultTokenReader(LedgerEnvironment environment) {
    // The token is read anew at each call, so one that appears or changes while the client lives
    // is picked up by the next call. A token that cannot be read becomes nothing, whatever the
    // cause.
    return [environment]() -> std::optional<QString> {
        auto token = OperatorToken::readFromLadder(environment);
        return token ? std::optional(*token) : std::nullopt;
    };
}

DesktopBridgeClient::Transport DesktopBridgeClient::urlSessionTransport() {
    return
        [](DesktopBridgeRequest request, std::stop_token stop)
            -> QCoro::Task<std::optional<std::expected<LedgerHTTPResponse, DesktopBridgeError>>> {
            LedgerNetworkRequest exchange;
            exchange.url = request.url;
            exchange.headers = request.headers;
            exchange.body = request.body;
            // Seconds become whole milliseconds, with any remainder cut off: the usual 10 gives
            // 10000.
            exchange.timeout = std::chrono::milliseconds(qint64(request.timeout * 1000));
            exchange.maxBodyBytes = LedgerNetwork::replyCap;
            exchange.stop = stop;
            auto sending = LedgerNetwork::exchange(std::move(exchange));
            auto sent = co_await sending;
            if (sent)
                co_return std::move(*sent);
            // A superseded exchange is no failure, so it returns nothing, just as a stopped call
            // does. A reply that is not HTTP becomes a transport failure; the other two kinds
            // leave the switch and become network failures.
            switch (sent.error().kind) {
            case LedgerTransportFailure::Kind::superseded:
                co_return std::nullopt;
            case LedgerTransportFailure::Kind::notHTTP:
                co_return std::unexpected(DesktopBridgeError::transport(sent.error().description));
            case LedgerTransportFailure::Kind::cannotConnect:
            case LedgerTransportFailure::Kind::broken:
                break;
            }
            co_return std::unexpected(DesktopBridgeError::network(sent.error().description));
        };
}

QString DesktopBridgeClient::newRequestID() {
    return LedgerRequestID::make(LedgerRequestID::LetterCase::upper);
}

QByteArray DesktopBridgeClient::callBody(const QString &method, const JSONObject &params) {
    const JSONValue call =
        JSONValue::object({{"method", JSONValue(method.toStdString())}, {"params", params}});
    // The canonical form makes equal calls give equal bytes. The escaping adds a byte for each
    // "/", and the size check in `performOn` counts those too.
    return QByteArray::fromStdString(tarnwick::canonicalEscapingSolidus(call));
}

QCoro::Task<DesktopBridgeCall> DesktopBridgeClient::attach(QString externalId,
                                                           QString investigationId,
                                                           QString requestId,
                                                           std::stop_token stop) const {
    JSONObject params{{"externalId", JSONValue(externalId.toStdString())},
                      {"investigationId", JSONValue(investigationId.toStdString())},
                      {"requestId", JSONValue(requestId.toStdString())}};
    // The coroutine gets a copy of the client, so the returned task does not depend on this object
    // staying alive.
    return performOn(*this, QStringLiteral("attach_investigation"), std::move(params),
                     std::move(stop));
}

QCoro::Task<DesktopBridgeCall> DesktopBridgeClient::recordObservation(QString investigationId,
                                                                      QString summary,
                                                                      QString requestId,
                                                                      std::stop_token stop) const {
    // The kind is fixed: every observation sent through this client is an "agent_report".
    JSONObject params{{"investigationId", JSONValue(investigationId.toStdString())},
                      {"kind", JSONValue("agent_report")},
                      {"requestId", JSONValue(requestId.toStdString())},
                      {"summary", JSONValue(summary.toStdString())}};
    return performOn(*this, QStringLiteral("add_observation"), std::move(params), std::move(stop));
}

// Static, with all arguments by value, because the frame may outlive both the client and the
// caller's variables while it waits for the network.
QCoro::Task<DesktopBridgeCall> DesktopBridgeClient::performOn(DesktopBridgeClient self,
                                                              QString method, JSONObject params,
                                                              std::stop_token stop) {
    using Failure = std::unexpected<DesktopBridgeError>;
    if (stop.stop_requested())
        co_return std::nullopt;
    // Whitespace around the token, such as a final line break, would otherwise end up in the
    // Authorization header. A missing reader, no token and a blank token all give the same
    // failure.
    const QString token =
        Text::trimmed(self.tokenReader_ ? self.tokenReader_().value_or(QString()) : QString());
    if (token.isEmpty())
        co_return Failure(DesktopBridgeError::tokenUnavailable());
    QByteArray body = callBody(method, params);
    // The cap is inclusive: a body of 65536 bytes goes out and one of 65537 does not.
    if (body.size() > maxBodyBytes)
        co_return Failure(DesktopBridgeError::bodyTooLarge(body.size()));
    // This must come before the transport, since the request carries the bearer token and must not
    // go to an address that is not permitted.
    if (!LedgerNetwork::permitsBase(self.baseURL_))
        co_return Failure(DesktopBridgeError::transport(
            QStringLiteral("the bridge address must be https, or http on this machine")));

    DesktopBridgeRequest request{
        callURL(self.baseURL_),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}},
        std::move(body),
        10};
    auto sending = self.transport_(std::move(request), stop);
    auto answer = co_await sending;
    // A stop during the exchange wins over an answer that still arrived, so a caller that is
    // shutting down gets nothing to act on.
    if (!answer || stop.stop_requested())
        co_return std::nullopt;
    if (!*answer)
        co_return Failure(answer->error());
    const LedgerHTTPResponse &response = **answer;
    const std::optional<Envelope> envelope = decodeEnvelope(response.body);
    // The status alone is not enough: a 200 with "ok" false or with an unreadable body falls
    // through and is reported as HTTP 200.
    if (response.status == 200 && envelope && envelope->ok)
        co_return std::expected<void, DesktopBridgeError>();
    std::optional<QString> message = envelope ? envelope->message : std::nullopt;
    // The message comes from the other side and may be long, so it is cut here, before it is
    // stored in the error.
    if (message)
        message = shortened(*message, 300);
    co_return Failure(DesktopBridgeError::http(
        response.status, envelope ? envelope->error : std::nullopt, std::move(message)));
}

QString DesktopBridgeClient::failureReason(const DesktopBridgeError &error,
                                           const QString &operation,
                                           const LedgerEnvironment &environment) {
    // The texts are for display, on one pattern: the operation, a dash, then the reason. An HTTP
    // failure with status 409, code "conflict" and message "busy" ends in "bridge answered HTTP
    // 409 (conflict): busy".
    switch (error.kind) {
    case DesktopBridgeError::Case::bodyTooLarge:
        return operation + QStringLiteral(" — request body ") + QString::number(error.bytes) +
               QStringLiteral(" bytes exceeds the bridge's 64KB cap");
    case DesktopBridgeError::Case::http: {
        QString line =
            operation + QStringLiteral(" — bridge answered HTTP ") + QString::number(error.status);
        if (error.code)
            line += QStringLiteral(" (") + *error.code + u')';
        if (error.message)
            line += QStringLiteral(": ") + *error.message;
        return line;
    }
    case DesktopBridgeError::Case::transport:
        return operation + QStringLiteral(" — the bridge is unreachable: ") +
               shortened(error.text, 200);
    case DesktopBridgeError::Case::badResponse:
        return operation + QStringLiteral(" — unreadable bridge response: ") +
               shortened(error.text, 200);
    case DesktopBridgeError::Case::tokenUnavailable:
        // The path is worked out from the given environment when the text is built; the error
        // itself does not carry it.
        return operation + QStringLiteral(" — no intent token at ") +
               OperatorToken::path(environment.readVariables(), environment.readHome()) +
               QStringLiteral(" (the bridge door is closed; start `ostrel-app intent` to open "
                              "it)");
    case DesktopBridgeError::Case::network:
        break;
    }
    return operation + QStringLiteral(" — ") + shortened(error.text, 200);
}

} // namespace overbrow
