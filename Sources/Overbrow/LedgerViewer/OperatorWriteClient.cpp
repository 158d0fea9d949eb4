/*
 * Sends one operator write to the intent bridge and reduces whatever happens to sent, failed,
 * unconfirmed or, for a stopped write, no outcome. perform starts performOn on a copy of the
 * client; that prepares token and body off the caller's thread, checks the address, runs the
 * transport and hands the reply to outcome, which asks classify to sort refusals. A failure is
 * reported only where the write did not go out or the reply refuses it; an ambiguous end is
 * unconfirmed, because the write may have landed.
 */
#include "Overbrow/LedgerViewer/OperatorWriteClient.h"

#include "Overbrow/Agents/AgentTasks.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerParsing.h"
#include "Overbrow/LedgerViewer/LedgerReading.h"
#include "Overbrow/Platform/FileReads.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/JSONSolidus.h"

#include <QDir>
#include <QFile>

namespace overbrow {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

JSONValue text(const QString &value) {
    return JSONValue(value.toStdString());
}

// A missing member and one that is not a string both come back empty, which classify takes as no
// hint.
QString textMember(const JSONValue &object, std::string_view key) {
    const JSONValue *v = object[key];
    return v && v->stringValue() ? ledgerreading::fromJSON(*v->stringValue()) : QString();
}

// The record is all or nothing: if one of the three strings is missing there is none, yet the
// outcome stays sent. Only the status goes through cleanText; the id and the stamp are passed on
// without it.
std::optional<OperatorSentRecord> sentRecord(const JSONValue *result) {
    if (!result || !result->objectValue())
        return std::nullopt;
    const JSONValue *id = (*result)["id"];
    const JSONValue *status = (*result)["status"];
    const JSONValue *updatedAt = (*result)["updatedAt"];
    if (!id || !id->stringValue() || !status || !status->stringValue() || !updatedAt ||
        !updatedAt->stringValue())
        return std::nullopt;
    return OperatorSentRecord{
        ledgerreading::fromJSON(*id->stringValue()),
        LedgerParsing::cleanText(ledgerreading::fromJSON(*status->stringValue())),
        ledgerreading::fromJSON(*updatedAt->stringValue())};
}

// The folder part of a path, as a path's last component is taken off it.
QString folderOf(QString path) {
    // Trailing slashes go first, so "/data/ledger.db/" gives "/data" and not the file itself. The
    // size check leaves a lone "/" standing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // A bare name such as "ledger.db" has no folder and gives an empty string, while "/ledger.db"
    // gives "/", which would be lost if the text before the slash were taken.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// A variable that holds only white space counts as not set, so the search for the token file moves
// on to the next place.
bool isSet(const QString &value) {
    return !Text::trimmed(value).isEmpty();
}

QCoro::Task<std::expected<LedgerHTTPResponse, OperatorTransportError>>
sendWrite(OperatorWriteRequest request, std::stop_token stop) {
    LedgerNetworkRequest exchange;
    exchange.url = request.url;
    exchange.body = request.body;
    exchange.headers = {{"Content-Type", "application/json"},
                        {"Authorization", request.authorization.toUtf8()}};
    // The request counts in seconds and the exchange in whole milliseconds: 15 becomes 15000.
    exchange.timeout = std::chrono::milliseconds(qint64(request.timeout * 1000));
    exchange.maxBodyBytes = LedgerNetwork::replyCap;
    exchange.stop = stop;
    auto sending = LedgerNetwork::exchange(std::move(exchange));
    auto sent = co_await sending;
    if (sent)
        co_return std::move(*sent);
    // Only cannotConnect shows that nothing reached the bridge. After a broken exchange or a reply
    // that isn't HTTP the write may have been received, so both fall through to indeterminate.
    switch (sent.error().kind) {
    case LedgerTransportFailure::Kind::cannotConnect:
        co_return std::unexpected(OperatorTransportError::connectFailed);
    case LedgerTransportFailure::Kind::superseded:
        co_return std::unexpected(OperatorTransportError::superseded);
    case LedgerTransportFailure::Kind::broken:
    case LedgerTransportFailure::Kind::notHTTP:
        break;
    }
    co_return std::unexpected(OperatorTransportError::indeterminate);
}

} // namespace

QCoro::Task<std::expected<LedgerHTTPResponse, OperatorTransportError>>
URLSessionOperatorWriteTransport::operator()(OperatorWriteRequest request,
                                             std::stop_token stop) const {
    // sendWrite is a free function that takes its arguments by value, so the running task doesn't
    // depend on this transport object staying alive.
    return sendWrite(std::move(request), std::move(stop));
}

QString OperatorToken::path(const Environment &environment, const QString &home) {
    const QString named = environment.value(QStringLiteral("OSTREL_APP_INTENT_TOKEN"));
    if (isSet(named))
        return named;
    const QString db = environment.value(QStringLiteral("OSTREL_APP_DB"));
    if (isSet(db)) {
        // With "/data/ledger.db" the token file is "/data/intent-token". A database named without
        // a folder gives the bare filename, which is relative to the working directory.
        const QString folder = folderOf(db);
        return folder.isEmpty() ? filename : QDir(folder).filePath(filename);
    }
    return QDir(home).filePath(relative);
}

std::expected<QString, OperatorWriteFail> OperatorToken::read(const QString &path) {
    // Never waits on what sits at the name, and reads no more than a token file holds.
    const auto bytes = FileReads::readWhole(QFile::encodeName(path).toStdString(),
                                            FileReads::Links::follow, fileBytes);
    // Each way of failing gives tokenMissing with the path, so the user is told which file was
    // tried.
    if (!bytes)
        return std::unexpected(OperatorWriteFail::tokenMissing(path));
    // Strict decoding yields no text for malformed bytes instead of a token with replaced
    // characters. Trimming drops a line break at the end of the file, which would otherwise get
    // into the Authorization header.
    const auto text = Text::fromUtf8Strict(QByteArray::fromStdString(*bytes));
    const QString token = text ? Text::trimmed(*text) : QString();
    if (token.isEmpty())
        return std::unexpected(OperatorWriteFail::tokenMissing(path));
    return token;
}

std::expected<QString, OperatorWriteFail>
OperatorToken::readFromLadder(const LedgerEnvironment &environment) {
    return read(path(environment.readVariables(), environment.readHome()));
}

OperatorWriteClient::OperatorWriteClient(QString base, OperatorWriteTransport transport,
                                         TokenProvider tokenProvider)
    : base_(std::move(base)), transport_(std::move(transport)),
      tokenProvider_(std::move(tokenProvider)) {}

OperatorWriteClient OperatorWriteClient::live(LedgerEnvironment environment) {
    // The base is resolved once, here, but the token provider runs for each write. It holds its
    // own copy of the environment because it is called after this function has returned.
    return OperatorWriteClient(
        resolveBase(environment.readVariables()), URLSessionOperatorWriteTransport{},
        [environment] { return OperatorToken::readFromLadder(environment); });
}

QString OperatorWriteClient::resolveBase(const Environment &environment) {
    QString base = Text::trimmed(environment.value(QStringLiteral("OSTREL_APP_INTENT_URL")));
    if (base.isEmpty())
        base = defaultBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QByteArray OperatorWriteClient::wireBody(const OperatorWrite &write) {
    // The members shared by all kinds. "expected" carries the stamp of the record the user saw,
    // and the request id comes from the write, so sending the same write again gives the same
    // body. The keys are sorted on output, so the order of the set calls doesn't matter.
    JSONObject params{
        {"reason", text(write.reason)},
        {"requestId", text(write.requestId)},
        {"expected", JSONValue::object({{"updatedAt", text(write.expectedUpdatedAt)}})},
    };
    switch (write.kind.kind) {
    case OperatorWriteKind::Case::acceptDecision: {
        params.set("decisionId", text(write.kind.targetId));
        // A blank digest is left out altogether, not sent as an empty string.
        const QString digest = Text::trimmed(write.patchDigest.value_or(QString()));
        if (!digest.isEmpty())
            params.set("digest", text(digest));
        break;
    }
    case OperatorWriteKind::Case::retireDecision:
        params.set("decisionId", text(write.kind.targetId));
        break;
    case OperatorWriteKind::Case::promoteLesson:
        params.set("lessonId", text(write.kind.targetId));
        params.set("to", text(write.kind.to));
        if (write.verificationArtifactId && !write.verificationArtifactId->isEmpty())
            params.set("verificationArtifactId", text(*write.verificationArtifactId));
        break;
    }
    const JSONValue call =
        JSONValue::object({{"method", text(write.kind.method())}, {"params", std::move(params)}});
    return QByteArray::fromStdString(tarnwick::canonicalEscapingSolidus(call));
}

// The tests run from the most specific to the least, and their order decides: status 400 with the
// message "stale: record moved" is a conflict, and status 400 with the code "forbidden" is
// forbidden, though 400 alone means validation. Code and message are compared in lower case.
OperatorWriteFail::Case OperatorWriteClient::classify(int status, const QString &code,
                                                      const QString &message) {
    using Case = OperatorWriteFail::Case;
    const QString c = code.toLower();
    const QString m = message.toLower();
    // The colon or space after "stale" keeps longer words that merely begin with it from matching.
    if (c.contains(u"conflict") || status == 409 || m.startsWith(u"stale:") ||
        m.startsWith(u"stale ") || m.contains(u"requestid reused"))
        return Case::conflict;
    if (status == 401 || status == 403 || c.contains(u"forbidden") || c.contains(u"unauthorized") ||
        c.contains(u"denied"))
        return Case::forbidden;
    if (status == 404 || c.contains(u"not_found") || c.contains(u"notfound"))
        return Case::notFound;
    if (status == 400 || c.contains(u"validation") || c.contains(u"invalid"))
        return Case::validation;
    // What is left has neither a known status nor a known code, for example 422 with an empty
    // code.
    return Case::service;
}

OperatorWriteOutcome OperatorWriteClient::outcome(const LedgerHTTPResponse &response) {
    const int status = response.status;
    // A server error can come after the write was recorded, and a redirect isn't followed, so
    // neither shows whether it landed.
    if (status >= 500 || (status >= 300 && status <= 399))
        return OperatorWriteOutcome::unconfirmed();
    auto parsed =
        JSONValue::parseBytes(std::string_view(response.body.constData(), response.body.size()));
    const JSONObject *object = parsed ? parsed->objectValue() : nullptr;
    // From here on the status is 200 or a 4xx; others, such as 204, confirm nothing.
    if (status != 200 && (status < 400 || status > 499))
        return OperatorWriteOutcome::unconfirmed();
    // A 4xx refuses by its status alone, even with an unreadable body. A 200 needs the body to say
    // what happened.
    if (!object) {
        if (status == 200)
            return OperatorWriteOutcome::unconfirmed();
        return OperatorWriteOutcome::failed(classify(status, {}, {}));
    }
    // Without a boolean "ok" the object is read neither as success nor as refusal, whatever the
    // status.
    const JSONValue *ok = object->find("ok");
    if (!ok || !ok->boolValue())
        return OperatorWriteOutcome::unconfirmed();
    if (*ok->boolValue()) {
        if (status == 200)
            return OperatorWriteOutcome::sent(sentRecord(object->find("result")));
        // "ok" is true but the status is a 4xx; the two contradict each other, so neither is
        // believed.
        return OperatorWriteOutcome::unconfirmed();
    }
    // "ok" is false. This can arrive with status 200 too, and then the code and message alone
    // decide the kind.
    return OperatorWriteOutcome::failed(
        classify(status, textMember(*parsed, "error"), textMember(*parsed, "message")));
}

QCoro::Task<std::optional<OperatorWriteOutcome>>
OperatorWriteClient::perform(OperatorWrite write, std::stop_token stop) const {
    // The coroutine gets its own copy of the client, so the caller may destroy this object while
    // the write is under way.
    return performOn(*this, std::move(write), std::move(stop));
}

QCoro::Task<std::optional<OperatorWriteOutcome>>
OperatorWriteClient::performOn(OperatorWriteClient self, OperatorWrite write,
                               std::stop_token stop) {
    // The token file is read, and the body written, away from the caller's thread.
    TokenProvider provider = self.tokenProvider_;
    using Prepared = std::pair<std::expected<QString, OperatorWriteFail>, QByteArray>;
    // Provider and write are captured by copy because the work runs on another thread. A client
    // without a provider behaves as if the token were missing, with no path to name.
    auto preparing = AgentTasks::offThread<Prepared>([provider, write] {
        auto token = provider ? provider() : std::unexpected(OperatorWriteFail::tokenMissing({}));
        return Prepared(std::move(token), wireBody(write));
    });
    Prepared prepared = co_await preparing;
    // A write stopped before it went out has no outcome, whatever its token came to.
    if (stop.stop_requested())
        co_return std::nullopt;
    if (!prepared.first)
        co_return OperatorWriteOutcome::failed(prepared.first.error());
    // Strict parsing leaves a malformed base invalid instead of repairing it into some other
    // address.
    const QUrl url(self.base_ + QStringLiteral("/api/call"), QUrl::StrictMode);
    // Nothing has gone out at this point, so unreachable, whose text says so, is the right
    // failure.
    if (!LedgerNetwork::permitsBase(url))
        co_return OperatorWriteOutcome::failed(OperatorWriteFail::Case::unreachable);

    OperatorWriteRequest request{url, QStringLiteral("Bearer ") + *prepared.first,
                                 std::move(prepared.second), writeTimeout};
    auto sending = self.transport_(std::move(request), stop);
    auto sent = co_await sending;
    if (!sent) {
        // A failed connection is a definite failure, a stop has no outcome, and an indeterminate
        // end must stay unconfirmed so that the user retries under the same request id.
        switch (sent.error()) {
        case OperatorTransportError::connectFailed:
            co_return OperatorWriteOutcome::failed(OperatorWriteFail::Case::unreachable);
        case OperatorTransportError::superseded:
            co_return std::nullopt;
        case OperatorTransportError::indeterminate:
            co_return OperatorWriteOutcome::unconfirmed();
        }
    }
    // A stop that came in while the reply was on its way wins over the reply. An absent outcome
    // therefore doesn't prove that the bridge recorded nothing.
    if (stop.stop_requested())
        co_return std::nullopt;
    co_return outcome(*sent);
}

} // namespace overbrow
