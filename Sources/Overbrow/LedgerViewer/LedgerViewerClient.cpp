/*
 * Turns a ledger method call into an HTTP POST and the reply into records or one error. Each named
 * operation hands a method name, its parameters and a parser to read; postCall gets the token,
 * writes the body and sends both through sendTo, and unwrap takes the result out of the reply or
 * classifies the refusal. The health check uses sendTo directly and carries no token. Throughout,
 * an empty outer optional means that the caller's stop ended the call, while failures travel in
 * the result inside it.
 */
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerReading.h"
#include "Overbrow/Platform/FileReads.h"

#include <QDir>
#include <QFile>

namespace overbrow {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

constexpr auto kCallPath = "/api/call";

// The error code and message of a refusal body, when it is a JSON object with texts there.
std::pair<QString, QString> refusalTexts(const QByteArray &body) {
    auto parsed = JSONValue::parseBytes(std::string_view(body.constData(), body.size()));
    if (!parsed || !parsed->objectValue())
        return {};
    const JSONValue *code = (*parsed)["error"];
    const JSONValue *message = (*parsed)["message"];
    // A text that is absent or of another type becomes an empty string, so the refusal can still
    // be classified by its status.
    return {code && code->stringValue() ? ledgerreading::fromJSON(*code->stringValue()) : QString(),
            message && message->stringValue() ? ledgerreading::fromJSON(*message->stringValue())
                                              : QString()};
}

// The parameters are taken by value because the coroutine frame then owns them; references could
// dangle once the caller's statement has ended and the exchange is still pending.
QCoro::Task<LedgerCall<LedgerHTTPResponse>>
sendTo(LedgerViewerTransport transport, QString base, QString verb, QString path,
       std::optional<QByteArray> body, QMap<QString, QString> headers, std::stop_token stop) {
    if (stop.stop_requested())
        co_return std::nullopt;
    // The two texts are simply joined, so the base must not end in a slash, which resolveBase sees
    // to. StrictMode leaves a malformed URL invalid where tolerant parsing would try to correct
    // it.
    const QUrl url(base + path, QUrl::StrictMode);
    if (!LedgerNetwork::permitsBase(url))
        co_return LedgerResult<LedgerHTTPResponse>(std::unexpected(LedgerViewerError::unreachable));
    // Each exchange is started in a statement of its own and awaited after it, so that no
    // temporary of the call lives across the suspension.
    auto sending = transport(
        LedgerViewerRequest{std::move(verb), url, std::move(body), std::move(headers), stop});
    auto sent = co_await sending;
    if (!sent) {
        switch (sent.error().kind) {
        // Being superseded is no failure to show anyone, so it gives the empty optional and not an
        // error.
        case LedgerTransportFailure::Kind::superseded:
            co_return std::nullopt;
        case LedgerTransportFailure::Kind::notHTTP:
            co_return LedgerResult<LedgerHTTPResponse>(std::unexpected(LedgerViewerError::invalid));
        case LedgerTransportFailure::Kind::cannotConnect:
        case LedgerTransportFailure::Kind::broken:
            co_return LedgerResult<LedgerHTTPResponse>(
                std::unexpected(LedgerViewerError::unreachable));
        }
    }
    // The stop may have come while the reply was under way; a reply that arrived all the same is
    // dropped here, so the caller does not show an outdated result.
    if (stop.stop_requested())
        co_return std::nullopt;
    co_return LedgerResult<LedgerHTTPResponse>(std::move(*sent));
}

} // namespace

// A plain function and not a coroutine: it copies the settings into the exchange and hands back
// that exchange's task, so the transport object need not outlive the call.
QCoro::Task<LedgerTransportResult>
URLSessionLedgerTransport::operator()(LedgerViewerRequest request) const {
    LedgerNetworkRequest exchange;
    exchange.verb = request.method.toLatin1();
    exchange.url = request.url;
    exchange.body = request.body;
    // The content type goes out only with a body, so the GET of the health check has none.
    if (request.body)
        exchange.headers.push_back({"Content-Type", "application/json"});
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        exchange.headers.push_back({it.key().toLatin1(), it.value().toUtf8()});
    // The product is cut to whole milliseconds: 8 seconds give 8000, and 0.0005 seconds would give
    // 0.
    exchange.timeout = std::chrono::milliseconds(qint64(timeout * 1000));
    exchange.maxBodyBytes = maxBodyBytes;
    exchange.stop = request.stop;
    return LedgerNetwork::exchange(std::move(exchange));
}

QString ViewerToken::dbPath(const Environment &environment, const QString &home) {
    const QString db = Text::trimmed(environment.value(QStringLiteral("OSTREL_APP_DB")));
    // A variable that is blank after trimming counts as unset, and the path under the home
    // directory is used.
    if (!db.isEmpty())
        return db;
    return QDir(home).filePath(QStringLiteral(".ostrel-app/ledger.db"));
}

QString ViewerToken::filePath(const Environment &environment, const QString &home) {
    // The suffix is added to the whole name and does not replace the extension: ledger.db gives
    // ledger.db.viewer-token.
    return dbPath(environment, home) + QStringLiteral(".viewer-token");
}

std::optional<QString> ViewerToken::read(const Environment &environment, const QString &home) {
    const QString fromEnvironment =
        Text::trimmed(environment.value(QStringLiteral("OSTREL_APP_VIEWER_TOKEN")));
    // A token in the environment ends the search before the file is touched.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Never waits on what sits at the name, and reads no more than a token file holds.
    const auto bytes =
        FileReads::readWhole(QFile::encodeName(filePath(environment, home)).toStdString(),
                             FileReads::Links::follow, tokenFileBytes);
    if (!bytes)
        return std::nullopt;
    const auto text = Text::fromUtf8Strict(QByteArray::fromStdString(*bytes));
    if (!text)
        return std::nullopt;
    // Only the first line holds the token; later lines are never consulted.
    const QString token = Text::trimmed(text->section(u'\n', 0, 0));
    // A blank first line means no token, even when a later line has text.
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

LedgerViewerClient::LedgerViewerClient(QString base, LedgerViewerTransport transport,
                                       TokenReader tokenReader)
    : base_(std::move(base)), transport_(std::move(transport)),
      tokenReader_(std::move(tokenReader)) {}

LedgerViewerClient LedgerViewerClient::live(LedgerEnvironment environment) {
    // The base is resolved once, here, so a client keeps its address for life; only the token is
    // looked up again later.
    return LedgerViewerClient(resolveBase(environment.readVariables()),
                              URLSessionLedgerTransport{8, LedgerNetwork::replyCap},
                              defaultTokenReader(environment));
}

QString LedgerViewerClient::resolveBase(const Environment &environment) {
    QString base =
        Text::trimmedHorizontal(environment.value(QStringLiteral("OSTREL_APP_VIEWER_URL")));
    if (base.isEmpty())
        base = defaultBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

LedgerViewerClient::TokenReader
LedgerViewerClient::defaultTokenReader(LedgerEnvironment environment) {
    // The environment is captured by value because the reader outlives this call. Variables and
    // home are asked for at each run, so a replaced token file is noticed without building a new
    // client.
    return [environment] {
        return ViewerToken::read(environment.readVariables(), environment.readHome());
    };
}

QByteArray LedgerViewerClient::callBody(const QString &method, const JSONObject &params) {
    JSONObject call;
    call.set("method", JSONValue(method.toStdString()));
    call.set("params", JSONValue(params));
    return QByteArray::fromStdString(JSONValue(std::move(call)).canonical());
}

// Static, with the client passed by value: the coroutine owns its copy, so the client that started
// the call may be destroyed before the reply comes.
QCoro::Task<LedgerCall<LedgerHTTPResponse>> LedgerViewerClient::postCall(LedgerViewerClient self,
                                                                         QString method,
                                                                         JSONObject params,
                                                                         std::stop_token stop) {
    // The token file is read and the body written away from the caller's thread.
    TokenReader reader = self.tokenReader_;
    // The work runs on another thread and therefore gets copies of the reader, method and
    // parameters; it touches nothing else of the client. A client built without a reader is
    // treated like one that found no token.
    auto preparing =
        AgentTasks::offThread<std::pair<QString, QByteArray>>([reader, method, params] {
            const std::optional<QString> token = reader ? reader() : std::nullopt;
            return std::pair(Text::trimmed(token.value_or(QString())), callBody(method, params));
        });
    auto prepared = co_await preparing;
    // Without a token nothing is sent, and the caller sees the same error as for a viewer that
    // does not answer.
    if (prepared.first.isEmpty())
        co_return LedgerResult<LedgerHTTPResponse>(std::unexpected(LedgerViewerError::unreachable));
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + prepared.first);
    auto sending =
        sendTo(self.transport_, self.base_, QStringLiteral("POST"), QString::fromLatin1(kCallPath),
               std::move(prepared.second), std::move(headers), std::move(stop));
    co_return co_await sending;
}

LedgerResult<JSONValue> LedgerViewerClient::unwrap(const LedgerHTTPResponse &response) {
    // Only 200 counts as success. Any other status, even another 2xx such as 204, goes to classify
    // as a failure, with empty texts when the body holds none.
    if (response.status == 200)
        return LedgerParsing::parseEnvelope(response.body);
    const auto [code, message] = refusalTexts(response.body);
    return std::unexpected(LedgerParsing::classify(response.status, code, message));
}

QCoro::Task<LedgerCall<QList<LedgerInvestigation>>>
LedgerViewerClient::listInvestigations(int limit, std::stop_token stop) const {
    // The limit is sent as given; nothing here holds it to listPageLimit.
    return read<QList<LedgerInvestigation>>(QStringLiteral("list_investigations"),
                                            JSONObject{{"limit", JSONValue(limit)}},
                                            LedgerParsing::parseInvestigations, std::move(stop));
}

QCoro::Task<LedgerCall<InvestigationDetail>>
LedgerViewerClient::getInvestigation(QString id, std::stop_token stop) const {
    return read<InvestigationDetail>(QStringLiteral("get_investigation"),
                                     JSONObject{{"id", JSONValue(id.toStdString())}},
                                     LedgerParsing::parseInvestigationDetail, std::move(stop));
}

QCoro::Task<LedgerCall<NeedsPayload>>
LedgerViewerClient::needsAttention(std::stop_token stop) const {
    // The method takes no parameters, but the body still carries "params" as an empty object.
    return read<NeedsPayload>(QStringLiteral("needs_attention"), JSONObject(),
                              LedgerParsing::parseNeedsAttention, std::move(stop));
}

QCoro::Task<LedgerCall<LedgerLessonDetail>>
LedgerViewerClient::getLesson(QString id, std::stop_token stop) const {
    return read<LedgerLessonDetail>(QStringLiteral("get_lesson"),
                                    JSONObject{{"id", JSONValue(id.toStdString())}},
                                    LedgerParsing::parseLessonDetail, std::move(stop));
}

QCoro::Task<LedgerCall<QList<RecallHit>>> LedgerViewerClient::recall(QString query, int limit,
                                                                     std::stop_token stop) const {
    return read<QList<RecallHit>>(
        QStringLiteral("recall"),
        JSONObject{{"query", JSONValue(query.toStdString())}, {"limit", JSONValue(limit)}},
        LedgerParsing::parseRecall, std::move(stop));
}

QCoro::Task<LedgerCall<QList<NeedsLesson>>>
LedgerViewerClient::listLessons(int limit, std::stop_token stop) const {
    return read<QList<NeedsLesson>>(QStringLiteral("list_lessons"),
                                    JSONObject{{"limit", JSONValue(limit)}},
                                    LedgerParsing::parseLessons, std::move(stop));
}

namespace {

// A free function that owns its transport and base, so a health check under way does not depend on
// the client that started it.
QCoro::Task<LedgerCall<std::pair<QString, QString>>> healthOn(LedgerViewerTransport transport,
                                                              QString base, std::stop_token stop) {
    using Health = std::pair<QString, QString>;
    auto asking = sendTo(std::move(transport), std::move(base), QStringLiteral("GET"),
                         QStringLiteral("/health"), std::nullopt, {}, stop);
    auto answer = co_await asking;
    if (!answer)
        co_return std::nullopt;
    if (!*answer)
        co_return LedgerResult<Health>(std::unexpected(answer->error()));
    const LedgerHTTPResponse &response = **answer;
    auto parsed =
        JSONValue::parseBytes(std::string_view(response.body.constData(), response.body.size()));
    const JSONValue *ok = parsed ? (*parsed)["ok"] : nullptr;
    // Both status 200 and a JSON true under "ok" are required. Unlike unwrap, this does not look
    // into a refusal: every other answer is simply invalid.
    if (response.status != 200 || !ok || ok->boolValue() != true)
        co_return LedgerResult<Health>(std::unexpected(LedgerViewerError::invalid));
    // A missing or non-text version or database gives an empty string and does not fail the check.
    const auto text = [&](std::string_view key) {
        const JSONValue *v = (*parsed)[key];
        return v && v->stringValue() ? ledgerreading::fromJSON(*v->stringValue()) : QString();
    };
    co_return LedgerResult<Health>(Health{text("version"), text("db")});
}

} // namespace

QCoro::Task<LedgerCall<std::pair<QString, QString>>>
LedgerViewerClient::health(std::stop_token stop) const {
    return healthOn(transport_, base_, std::move(stop));
}

} // namespace overbrow
