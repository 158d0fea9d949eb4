#pragma once

// The reader of the companion tool's ledger viewer: one method call per POST to
// `<base>/api/call` as a small JSON envelope under the viewer's bearer token, the reply's
// envelope unwrapped, and every failure turned into one `LedgerViewerError`.

#include "Overbrow/Foundation/ChildProcess.h"
#include "Overbrow/LedgerViewer/LedgerEnvironment.h"
#include "Overbrow/LedgerViewer/LedgerNetwork.h"
#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace overbrow {

// What the client gets from one call: the result, or nothing when the caller's stop token
// ended the call first (a superseded call has no outcome; its reply is aborted).
template <typename T> using LedgerCall = std::optional<LedgerResult<T>>;

// One request as the viewer's transport sends it.
struct LedgerViewerRequest {
    QString method; // "POST" or "GET"
    QUrl url;
    std::optional<QByteArray> body;
    QMap<QString, QString> headers;
    std::stop_token stop;
};

// Sends one request and returns the viewer's HTTP answer or why there was none. The system
// sends through `URLSessionLedgerTransport`; tests stand other functions in for it.
using LedgerViewerTransport =
    std::function<QCoro::Task<LedgerTransportResult>(LedgerViewerRequest request)>;

// The viewer's transport over the network: a session of its own per request, no redirects
// followed, `timeout` seconds of silence at most, and at most `maxBodyBytes` of the reply.
struct URLSessionLedgerTransport {
    double timeout = 8;
    qint64 maxBodyBytes = LedgerNetwork::replyCap;
    QCoro::Task<LedgerTransportResult> operator()(LedgerViewerRequest request) const;
};

// Where the viewer's bearer token is found.
namespace ViewerToken {
// OSTREL_APP_DB, else ~/.ostrel-app/ledger.db; it only locates the token file.
QString dbPath(const Environment &environment, const QString &home);
// The database path followed by ".viewer-token".
QString filePath(const Environment &environment, const QString &home);
// A token file longer than this is not read.
inline constexpr std::size_t tokenFileBytes = 64 * 1024;
// OSTREL_APP_VIEWER_TOKEN when it holds one, else the first line of the token file (a name
// that is no regular file is never waited on).
std::optional<QString> read(const Environment &environment, const QString &home);
} // namespace ViewerToken

class LedgerViewerClient {
public:
    using TokenReader = std::function<std::optional<QString>()>;

    static inline const QString defaultBase = QStringLiteral("http://127.0.0.1:9419");
    static constexpr int listPageLimit = 50;
    static constexpr int recallLimit = 25;

    LedgerViewerClient(QString base, LedgerViewerTransport transport, TokenReader tokenReader);

    // The client as every page, control and host builds it: the base from the environment,
    // the 8-second transport capped at 1 MiB, and the token looked up afresh for every call.
    static LedgerViewerClient live(LedgerEnvironment environment = LedgerEnvironment::process());
    // OSTREL_APP_VIEWER_URL without surrounding spaces and tabs, else `defaultBase`; trailing
    // slashes removed.
    static QString resolveBase(const Environment &environment);
    static TokenReader defaultTokenReader(LedgerEnvironment environment);

    const QString &base() const { return base_; }

    QCoro::Task<LedgerCall<QList<LedgerInvestigation>>>
    listInvestigations(int limit, std::stop_token stop = {}) const;
    QCoro::Task<LedgerCall<InvestigationDetail>> getInvestigation(QString id,
                                                                  std::stop_token stop = {}) const;
    QCoro::Task<LedgerCall<NeedsPayload>> needsAttention(std::stop_token stop = {}) const;
    QCoro::Task<LedgerCall<LedgerLessonDetail>> getLesson(QString id,
                                                          std::stop_token stop = {}) const;
    QCoro::Task<LedgerCall<QList<RecallHit>>> recall(QString query, int limit,
                                                     std::stop_token stop = {}) const;
    QCoro::Task<LedgerCall<QList<NeedsLesson>>> listLessons(int limit,
                                                            std::stop_token stop = {}) const;
    // GET <base>/health, without a token: the viewer's version and database texts.
    QCoro::Task<LedgerCall<std::pair<QString, QString>>> health(std::stop_token stop = {}) const;

    // One method call whose result `parse` reads (off the calling thread): the lower step of
    // every operation above, and of further methods of the viewer.
    template <typename T>
    using Parser = std::function<LedgerResult<T>(const tarnwick::JSONValue &result)>;
    template <typename T>
    QCoro::Task<LedgerCall<T>> read(QString method, tarnwick::JSONObject params, Parser<T> parse,
                                    std::stop_token stop = {}) const;

    // The body of one call: {"method": ..., "params": {...}} as compact JSON.
    static QByteArray callBody(const QString &method, const tarnwick::JSONObject &params);

private:
    // Posts the call and returns the viewer's answer, whatever its status.
    static QCoro::Task<LedgerCall<LedgerHTTPResponse>> postCall(LedgerViewerClient self,
                                                                QString method,
                                                                tarnwick::JSONObject params,
                                                                std::stop_token stop);
    // The result of a 200 reply's envelope, or the failure that any other reply stands for.
    static LedgerResult<tarnwick::JSONValue> unwrap(const LedgerHTTPResponse &response);
    template <typename T>
    static QCoro::Task<LedgerCall<T>> readOn(LedgerViewerClient self, QString method,
                                             tarnwick::JSONObject params, Parser<T> parse,
                                             std::stop_token stop);

    QString base_;
    LedgerViewerTransport transport_;
    TokenReader tokenReader_;
};

} // namespace overbrow

#include "Overbrow/LedgerViewer/LedgerViewerClient.inl"
