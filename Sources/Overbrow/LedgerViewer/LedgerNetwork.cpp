#include "Overbrow/LedgerViewer/LedgerNetwork.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace overbrow {

namespace {

// A jar that keeps nothing and offers nothing.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
};

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

std::unique_ptr<QNetworkAccessManager, DeleteLater> makeManager() {
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setCookieJar(new NoCookieJar(manager.get()));
    manager->setCache(nullptr);
    manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    manager->setStrictTransportSecurityEnabled(false);
    return manager;
}

// What the reply's handlers note while it runs.
struct Progress {
    QByteArray body;
    qint64 cap = 0;
    bool cut = false;     // more than `cap` bytes came; the rest was not waited for
    bool stopped = false; // the caller's stop aborted the exchange
};

void drain(QNetworkReply *reply, Progress &progress) {
    if (progress.cut)
        return;
    const qint64 room = progress.cap - progress.body.size();
    if (room > 0)
        progress.body += reply->read(room);
    if (progress.body.size() >= progress.cap && reply->bytesAvailable() > 0) {
        progress.cut = true;
        reply->abort();
    }
}

} // namespace

LedgerTransportFailure::Kind LedgerTransportFailure::kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
        return Kind::cannotConnect;
    default:
        return Kind::broken;
    }
}

bool LedgerNetwork::permitsBase(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    return host == u"127.0.0.1" || host == u"::1" || host == u"localhost";
}

QCoro::Task<LedgerTransportResult> LedgerNetwork::exchange(LedgerNetworkRequest request) {
    using Kind = LedgerTransportFailure::Kind;
    if (request.stop.stop_requested())
        co_return std::unexpected(LedgerTransportFailure{Kind::superseded, {}});

    auto manager = makeManager();
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.redirects);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                                QNetworkRequest::Manual);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply *reply =
        request.body ? manager->sendCustomRequest(networkRequest, request.verb, *request.body)
                     : manager->sendCustomRequest(networkRequest, request.verb);
    auto progress = std::make_shared<Progress>();
    progress->cap = request.maxBodyBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, progress] { drain(reply, *progress); });
    {
        // The stop may come from any thread; the abort runs on the reply's own, later, so
        // that whoever stops is never re-entered by the reply's end.
        QPointer<QNetworkReply> guarded(reply);
        std::stop_callback onStop(request.stop, [guarded, progress] {
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded, progress] {
                    if (guarded && guarded->isRunning()) {
                        progress->stopped = true;
                        guarded->abort();
                    }
                },
                Qt::QueuedConnection);
        });
        if (reply->isRunning())
            co_await qCoro(reply).waitForFinished();
    }

    if (progress->stopped || request.stop.stop_requested())
        co_return std::unexpected(LedgerTransportFailure{Kind::superseded, {}});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (progress->cut)
        co_return LedgerHTTPResponse{status.toInt(), progress->body};
    drain(reply, *progress);
    if (progress->cut)
        co_return LedgerHTTPResponse{status.toInt(), progress->body};

    // A reply that the network cut short (dropped, timed out) is the transport's failure even
    // once its status line had arrived: its body is only part of the answer. Errors from 200
    // up stand for the HTTP status itself, whose reply is read as it came.
    const QNetworkReply::NetworkError error = reply->error();
    // A redirect that the policy would not follow is the answer itself.
    if (error == QNetworkReply::InsecureRedirectError && status.isValid())
        co_return LedgerHTTPResponse{status.toInt(), progress->body};
    // The caller did not stop it, so a cancelled transfer is one that stalled past its time
    // limit: the network layer's own words for it ("Operation canceled") would blame the user.
    if (error == QNetworkReply::OperationCanceledError)
        co_return std::unexpected(
            LedgerTransportFailure{Kind::broken, QStringLiteral("The request timed out.")});
    if (error != QNetworkReply::NoError && static_cast<int>(error) < 200)
        co_return std::unexpected(
            LedgerTransportFailure{LedgerTransportFailure::kindOf(error), reply->errorString()});
    if (status.isValid())
        co_return LedgerHTTPResponse{status.toInt(), progress->body};
    if (error == QNetworkReply::NoError)
        co_return std::unexpected(
            LedgerTransportFailure{Kind::notHTTP, QStringLiteral("the response is not HTTP")});
    co_return std::unexpected(
        LedgerTransportFailure{LedgerTransportFailure::kindOf(error), reply->errorString()});
}

} // namespace overbrow
