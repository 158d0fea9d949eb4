#pragma once

// The client of the companion tool's intent bridge for the operator writes: the bridge's
// token read from its file at the moment a write goes out, the request body as sorted JSON,
// a 15-second exchange that follows no redirect, and one outcome for everything that can
// happen.

#include "Overbrow/Foundation/ChildProcess.h"
#include "Overbrow/LedgerViewer/LedgerEnvironment.h"
#include "Overbrow/LedgerViewer/LedgerNetwork.h"
#include "Overbrow/LedgerViewer/OperatorWrite.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

namespace overbrow {

struct OperatorWriteRequest {
    QUrl url;
    QString authorization; // the whole header value: "Bearer <token>"
    QByteArray body;
    double timeout = 15; // seconds
    bool operator==(const OperatorWriteRequest &) const = default;
};

enum class OperatorTransportError {
    connectFailed, // the request certainly did not reach the bridge
    indeterminate, // it may have
    superseded,    // the caller stopped the write before it ended; it has no outcome
};

using OperatorWriteTransport =
    std::function<QCoro::Task<std::expected<LedgerHTTPResponse, OperatorTransportError>>(
        OperatorWriteRequest request, std::stop_token stop)>;

// The write transport over the network: a session of its own per write, redirects refused, at
// most 1 MiB of the reply kept.
struct URLSessionOperatorWriteTransport {
    QCoro::Task<std::expected<LedgerHTTPResponse, OperatorTransportError>>
    operator()(OperatorWriteRequest request, std::stop_token stop) const;
};

// The intent bridge's token file, shared by the operator writes and the session bridge.
namespace OperatorToken {
inline const QString relative = QStringLiteral(".ostrel-app/intent-token");
inline const QString filename = QStringLiteral("intent-token");
// OSTREL_APP_INTENT_TOKEN (a path), else "intent-token" beside OSTREL_APP_DB, else
// ~/.ostrel-app/intent-token.
QString path(const Environment &environment, const QString &home);
// A token file longer than this is not read.
inline constexpr std::size_t fileBytes = 64 * 1024;
// The file's trimmed text; tokenMissing when it is missing, not a regular file (never waited
// on), longer than fileBytes, not UTF-8 or blank.
std::expected<QString, OperatorWriteFail> read(const QString &path);
std::expected<QString, OperatorWriteFail> readFromLadder(const LedgerEnvironment &environment);
} // namespace OperatorToken

class OperatorWriteClient {
public:
    using TokenProvider = std::function<std::expected<QString, OperatorWriteFail>()>;

    static inline const QString defaultBase = QStringLiteral("http://127.0.0.1:9420");
    static constexpr double writeTimeout = 15;

    OperatorWriteClient(QString base, OperatorWriteTransport transport,
                        TokenProvider tokenProvider);

    // The client of the needs-you section: the base from the environment, the network
    // transport and the token read from its file for every write.
    static OperatorWriteClient live(LedgerEnvironment environment = LedgerEnvironment::process());
    // OSTREL_APP_INTENT_URL trimmed, else `defaultBase`; trailing slashes removed.
    static QString resolveBase(const Environment &environment);

    const QString &base() const { return base_; }

    // Sends the write and returns its outcome; nothing only when `stop` ended it first.
    QCoro::Task<std::optional<OperatorWriteOutcome>> perform(OperatorWrite write,
                                                             std::stop_token stop = {}) const;

    static QByteArray wireBody(const OperatorWrite &write);
    static OperatorWriteOutcome outcome(const LedgerHTTPResponse &response);
    static OperatorWriteFail::Case classify(int status, const QString &code,
                                            const QString &message);

private:
    static QCoro::Task<std::optional<OperatorWriteOutcome>>
    performOn(OperatorWriteClient self, OperatorWrite write, std::stop_token stop);

    QString base_;
    OperatorWriteTransport transport_;
    TokenProvider tokenProvider_;
};

} // namespace overbrow
