#pragma once

// Shared pieces of the assistant tests: a transport that records every exchange and answers
// from a script (and can hold its answers back), the stand-in provider server on an ephemeral
// loopback port, a key store over a keyring in memory, and the printers of the assistant's
// records (every test file here includes this header, so each prints the same way).

#include "Overbrow/Assistant/AssistantChat.h"
#include "Overbrow/Assistant/AssistantChatModel.h"
#include "Overbrow/Assistant/AssistantConfig.h"
#include "Overbrow/Assistant/AssistantHTTP.h"
#include "Overbrow/Assistant/AssistantKeychainKeyStore.h"
#include "Overbrow/Assistant/AssistantProbe.h"
#include "Overbrow/Assistant/AssistantProviderError.h"
#include "Overbrow/Assistant/AssistantReadiness.h"
#include "Overbrow/Assistant/AssistantTransport.h"
#include "Support/FakeSecretStore.h"
#include "Support/StandInServer.h"
#include "Support/Wait.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <ostream>

namespace assistanttest {

// The task's result, awaited on a nested event loop (the result need not be default-made).
template <typename T> T await(QCoro::Task<T> task) {
    std::optional<T> out;
    QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await task); }());
    return std::move(*out);
}

using testsupport::waitUntil;

tarnwick::JSONValue json(const QByteArray &text);

// Answers each exchange with `answer(exchange)` (a 200 with "{}" when unset), after `release()`
// while held; records every exchange first.
class RecordingTransport : public QObject, public overbrow::AssistantTransport {
    Q_OBJECT
public:
    using Answer =
        std::function<std::expected<overbrow::AssistantHTTPResponse, overbrow::AssistantFailure>(
            const overbrow::AssistantHTTPExchange &)>;

    QCoro::Task<std::expected<overbrow::AssistantHTTPResponse, overbrow::AssistantFailure>>
    send(overbrow::AssistantHTTPExchange exchange) override;

    // A fixed answer to every exchange.
    void answerWith(int status, QByteArray body);
    void hold() { held_ = true; }
    void release();

    QList<overbrow::AssistantHTTPExchange> exchanges;
    Answer answer;

signals:
    // Emitted when held answers may go.
    void released();

private:
    bool held_ = false;
};

// A window painted with the dark backdrop of the notch that holds `view` at the given size and is
// shown; the view goes with it.
std::unique_ptr<QWidget> host(QWidget *view, QSize size);
// Lets layouts and posted events settle.
void settle();
// Saves the window's picture to screenshots/<name>.png in the build folder; answers it.
QImage saveShot(QWidget *window, const QString &name);

// A chat-completions reply with the text and the model.
QByteArray chatReply(const QString &text, const QString &model = QStringLiteral("m-1"));

// A key store over a keyring in memory (the store is reachable to seed or break it).
struct FakeKeys {
    std::shared_ptr<testsupport::FakeSecretStore> secrets =
        std::make_shared<testsupport::FakeSecretStore>();
    std::shared_ptr<overbrow::AssistantKeychainKeyStore> store =
        std::make_shared<overbrow::AssistantKeychainKeyStore>(secrets);

    void put(overbrow::AssistantProviderID id, const QString &key);
    std::optional<QString> stored(overbrow::AssistantProviderID id) const;
};

// The stand-in provider server (Tests/StandIns/assistant_provider.py).
class ProviderStandIn {
public:
    explicit ProviderStandIn(QStringList arguments = {});

    bool started() const { return server_.started(); }
    int port() const { return server_.port(); }
    // http://127.0.0.1:<port>/<scenario>/v1
    QString base(const QString &scenario) const;
    // The requests it received, oldest first: method, path, headers, body.
    QList<tarnwick::JSONValue> log() const;

private:
    testsupport::StandInServer server_;
};

} // namespace assistanttest

namespace overbrow {

void PrintTo(const AssistantProviderError &value, std::ostream *os);
void PrintTo(const AssistantForeignError &value, std::ostream *os);
void PrintTo(const AssistantReply &value, std::ostream *os);
void PrintTo(const AssistantUsage &value, std::ostream *os);
void PrintTo(const AssistantConfig &value, std::ostream *os);
void PrintTo(const AssistantReadiness &value, std::ostream *os);
void PrintTo(const AssistantProbeResult &value, std::ostream *os);
void PrintTo(const AssistantHTTPExchange &value, std::ostream *os);
void PrintTo(const AssistantHTTPResponse &value, std::ostream *os);
void PrintTo(const AssistantTurn &value, std::ostream *os);
void PrintTo(const AssistantChatModel::Row &value, std::ostream *os);

// Results of the assistant's operations (found through their value or error type).
template <typename T, typename E> void PrintTo(const std::expected<T, E> &value, std::ostream *os) {
    if (value)
        *os << "value " << ::testing::PrintToString(*value);
    else
        *os << "error " << ::testing::PrintToString(value.error());
}
template <typename E> void PrintTo(const std::expected<void, E> &value, std::ostream *os) {
    if (value)
        *os << "done";
    else
        *os << "error " << ::testing::PrintToString(value.error());
}

} // namespace overbrow
