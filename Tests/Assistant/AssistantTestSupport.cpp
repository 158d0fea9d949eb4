#include "AssistantTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Support/Layouts.h"
#include "Support/Printers.h"
#include "Support/TempDir.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;
using testsupport::Fields;

namespace assistanttest {

tarnwick::JSONValue json(const QByteArray &text) {
    auto parsed = tarnwick::JSONValue::parseBytes(text.toStdString());
    EXPECT_TRUE(parsed.has_value()) << text.toStdString();
    return parsed ? *parsed : tarnwick::JSONValue();
}

QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
RecordingTransport::send(AssistantHTTPExchange exchange) {
    exchanges.push_back(exchange);
    if (held_)
        co_await qCoro(this, &RecordingTransport::released);
    if (answer)
        co_return answer(exchange);
    co_return AssistantHTTPResponse{200, "{}"};
}

void RecordingTransport::answerWith(int status, QByteArray body) {
    answer = [status, body](const AssistantHTTPExchange &) {
        return AssistantHTTPResponse{status, body};
    };
}

void RecordingTransport::release() {
    held_ = false;
    emit released();
}

namespace {

class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), Look::backdrop(true));
    }
};

} // namespace

std::unique_ptr<QWidget> host(QWidget *view, QSize size) {
    auto window = std::make_unique<Backdrop>();
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    window->resize(size);
    window->show();
    settle();
    return window;
}

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

QImage saveShot(QWidget *window, const QString &name) {
    settle();
    testsupport::settleLayouts(window);
    const QImage image = window->grab().toImage();
    const QString dir = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir + QStringLiteral("/screenshots"));
        image.save(dir + QStringLiteral("/screenshots/") + name + QStringLiteral(".png"));
    }
    return image;
}

QByteArray chatReply(const QString &text, const QString &model) {
    return QByteArray::fromStdString(
        tarnwick::JSONValue::object(
            {{"model", model.toStdString()},
             {"choices", tarnwick::JSONValue::array({tarnwick::JSONValue::object(
                             {{"message", tarnwick::JSONValue::object(
                                              {{"content", text.toStdString()}})}})})}})
            .canonical());
}

void FakeKeys::put(AssistantProviderID id, const QString &key) {
    secrets->items.insert(
        {AssistantKeychainKeyStore::service(), AssistantProviderIDs::rawValue(id)}, key.toUtf8());
}

std::optional<QString> FakeKeys::stored(AssistantProviderID id) const {
    const auto it = secrets->items.constFind(
        {AssistantKeychainKeyStore::service(), AssistantProviderIDs::rawValue(id)});
    if (it == secrets->items.cend())
        return std::nullopt;
    return QString::fromUtf8(*it);
}

ProviderStandIn::ProviderStandIn(QStringList arguments)
    : server_(QStringLiteral(OVERBROW_PYTHON3), QStringLiteral("assistant_provider.py"),
              std::move(arguments)) {}

QString ProviderStandIn::base(const QString &scenario) const {
    return QStringLiteral("http://127.0.0.1:%1/%2/v1").arg(port()).arg(scenario);
}

QList<tarnwick::JSONValue> ProviderStandIn::log() const {
    QList<tarnwick::JSONValue> out;
    for (const QByteArray &line : server_.logLines())
        out.push_back(json(line));
    return out;
}

} // namespace assistanttest

namespace overbrow {

void PrintTo(const AssistantProviderError &v, std::ostream *os) {
    Fields(os, "AssistantProviderError")("kind", v.kind)("text", v.text)("status",
                                                                         v.status)("body", v.body);
}

void PrintTo(const AssistantForeignError &v, std::ostream *os) {
    Fields(os, "AssistantForeignError")("description", v.description);
}

void PrintTo(const AssistantReply &v, std::ostream *os) {
    Fields(os, "AssistantReply")("text", v.text)("model", v.model)("usage", v.usage)("unverified",
                                                                                     v.unverified);
}

void PrintTo(const AssistantUsage &v, std::ostream *os) {
    Fields(os, "AssistantUsage")("inputTokens", v.inputTokens)("outputTokens", v.outputTokens);
}

void PrintTo(const AssistantConfig &v, std::ostream *os) {
    Fields(os, "AssistantConfig")("providerID", v.providerID)("model", v.model)("baseURL",
                                                                                v.baseURL);
}

void PrintTo(const AssistantReadiness &v, std::ostream *os) {
    Fields(os, "AssistantReadiness")("kind", v.kind)("providerID", v.providerID)("config",
                                                                                 v.config);
}

void PrintTo(const AssistantProbeResult &v, std::ostream *os) {
    Fields(os, "AssistantProbeResult")("ok", v.ok)("method", v.method)("detail", v.detail);
}

void PrintTo(const AssistantHTTPExchange &v, std::ostream *os) {
    QStringList headers;
    for (auto it = v.headers.cbegin(); it != v.headers.cend(); ++it)
        headers << it.key() + QStringLiteral(": ") + it.value();
    Fields(os, "AssistantHTTPExchange")("method", v.method)("url", v.url)(
        "headers", headers.join(QStringLiteral("; ")))("body", v.body);
}

void PrintTo(const AssistantHTTPResponse &v, std::ostream *os) {
    Fields(os, "AssistantHTTPResponse")("status", v.status)("body", v.body.left(200));
}

void PrintTo(const AssistantTurn &v, std::ostream *os) {
    Fields(os, "AssistantTurn")("role", v.role)("content", v.content);
}

void PrintTo(const AssistantChatModel::Row &v, std::ostream *os) {
    Fields(os, "Row")("sender", v.sender)("text", v.text)("modelLabel", v.modelLabel)("unverified",
                                                                                      v.unverified);
}

} // namespace overbrow
