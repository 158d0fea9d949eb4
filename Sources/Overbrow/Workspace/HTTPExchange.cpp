/*
 * Sends one HTTP/1.1 request straight over a TCP or TLS socket and hands the answer, or a typed
 * failure, to an awaiting coroutine. The coroutine keeps the exchange in its own frame, starts it
 * and suspends; socket signals then feed one buffer, which is taken apart by phase: head, body,
 * trailers. The first result to reach finish() stands; it drops the socket and queues the
 * resumption. A redirect within the same origin resets the reading state and connects again
 * instead. A stop from another thread only queues a call to the exchange's thread.
 */
#include "Overbrow/Workspace/HTTPExchange.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <cctype>
#include <climits>
#include <coroutine>
#include <memory>

namespace overbrow {

namespace {

using Kind = HTTPExchangeFailure::Kind;

// The most bytes of a status line and its headers; a longer head does not read.
constexpr qsizetype kHeadCap = 64 * 1024;
// The most redirects followed for one request.
constexpr int kRedirectCap = 50;

HTTPExchangeFailure failure(Kind kind, QNetworkReply::NetworkError error, QString description) {
    return HTTPExchangeFailure{kind, error, std::move(description)};
}

HTTPExchangeFailure closedEarly() {
    return failure(Kind::broken, QNetworkReply::RemoteHostClosedError,
                   QStringLiteral("Connection closed"));
}

HTTPExchangeFailure unreadable() {
    return failure(Kind::broken, QNetworkReply::ProtocolFailure,
                   QStringLiteral("The server's answer could not be read."));
}

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Used for the method and for header names in both directions. An empty text is no token, so a
// header line without a name is refused.
bool isToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A header value may hold tabs but no line break or other control character: one that did
// would end the header and start another that its source never meant.
bool isFieldValue(QByteArrayView text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

int defaultPort(const QString &scheme) {
    return scheme == u"https" ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

QByteArray hostHeader(const QUrl &url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const QString scheme = url.scheme().toLower();
    if (url.port() != -1 && url.port() != defaultPort(scheme))
        host += ':' + QByteArray::number(url.port());
    return host;
}

QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::NetworkError:
        return QNetworkReply::TemporaryNetworkFailureError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Reads "HTTP/1.1 200 OK" to its status; none for anything else.
std::optional<int> statusOf(QByteArrayView line) {
    // Twelve characters are the shortest line accepted, such as "HTTP/1.1 204": the version at 5
    // to 7, a space at 8 and the status at 9 to 11. The check also keeps the fixed indexes below
    // within the line.
    if (!line.startsWith("HTTP/") || line.size() < 12)
        return std::nullopt;
    const QByteArrayView version = line.sliced(5, 3);
    if (!std::isdigit(static_cast<unsigned char>(version[0])) || version[1] != '.' ||
        !std::isdigit(static_cast<unsigned char>(version[2])) || line[8] != ' ')
        return std::nullopt;
    int status = 0;
    for (qsizetype i = 9; i < 12; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return std::nullopt;
        status = status * 10 + (line[i] - '0');
    }
    // Refuses a longer number such as "2000", whose fourth digit stands where the space belongs.
    if (line.size() > 12 && line[12] != ' ')
        return std::nullopt;
    return status;
}

// One exchange and the connections it makes (more than one only when it follows a redirect).
// Everything runs on the thread that made it.
class Exchange {
public:
    // The address is copied from the stored request, which works because request_ is declared
    // before url_ and so is initialised first.
    explicit Exchange(HTTPExchangeRequest request)
        : request_(std::move(request)), url_(request_.url), context_(new QObject) {}

    ~Exchange() {
        *alive_ = false;
        // Done while context_ still exists, because the socket's connections are removed by naming
        // it.
        dropSocket();
    }

    // The connected handlers hold this object's address, so it must stay where it was made.
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

    QObject *context() const { return context_.get(); }
    bool done() const { return result_.has_value(); }
    // Only to be called once done() is true; before that there is no value to read.
    HTTPExchangeResult result() const { return *result_; }

    void start() { connectTo(); }

    // Ends the exchange for a stop of the caller's.
    void stopNow() {
        if (!done())
            finish(
                std::unexpected(failure(Kind::stopped, QNetworkReply::OperationCanceledError, {})));
    }

    // Resumes `waiter` once the exchange is done, from the event loop rather than from inside
    // the handler that finished it, which must not see the exchange go away under it.
    void resumeWhenDone(std::coroutine_handle<> waiter) { waiter_ = waiter; }

private:
    // Where the reader stands within the answer. The last value is set only by a complete answer;
    // done() looks at the result instead, which a failure sets as well.
    enum class Phase { head, body, trailers, done };
    // How the end of the body is recognised: there is none, by a count of bytes, by a chunk of
    // size zero, or by the close of the connection.
    enum class Framing { none, length, chunked, untilClose };
    // The position within a chunked body, kept between reads because a chunk may be split over
    // packets anywhere.
    enum class Chunk { size, data, dataEnd };

    void connectTo() {
        const QString scheme = url_.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            return finish(std::unexpected(
                failure(Kind::cannotConnect, QNetworkReply::ProtocolUnknownError,
                        QStringLiteral("Protocol \"%1\" is unknown").arg(url_.scheme()))));
        if (!url_.isValid() || url_.host().isEmpty())
            return finish(
                std::unexpected(failure(Kind::cannotConnect, QNetworkReply::HostNotFoundError,
                                        QStringLiteral("The address names no host."))));
        // Built before there is a socket, so a request that is refused opens no connection.
        auto head = requestHead();
        if (!head)
            return finish(std::unexpected(head.error()));
        outgoing_ = std::move(*head);
        if (request_.body)
            outgoing_ += *request_.body;

        const bool tls = scheme == u"https";
        if (tls && !QSslSocket::supportsSsl())
            return finish(
                std::unexpected(failure(Kind::cannotConnect, QNetworkReply::SslHandshakeFailedError,
                                        QStringLiteral("TLS is not available on this system."))));
        // After a redirect the state still describes the previous answer and must be cleared
        // before new bytes come in.
        resetReading();
        socket_ = tls ? new QSslSocket : new QTcpSocket;
        // Connects directly, whatever proxy the application has set.
        socket_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QObject *context = context_.get();
        // Over TLS the request waits for the end of the handshake, not just for the connection;
        // written earlier, it would go ahead of the encrypted channel being ready.
        if (auto *secure = qobject_cast<QSslSocket *>(socket_))
            QObject::connect(secure, &QSslSocket::encrypted, context, [this] { write(); });
        else
            QObject::connect(socket_, &QAbstractSocket::connected, context, [this] { write(); });
        QObject::connect(socket_, &QIODevice::bytesWritten, context, [this] { progressed(); });
        QObject::connect(socket_, &QIODevice::readyRead, context, [this] { readAvailable(); });
        QObject::connect(socket_, &QAbstractSocket::errorOccurred, context,
                         [this](QAbstractSocket::SocketError error) { failed(error); });
        QObject::connect(socket_, &QAbstractSocket::disconnected, context, [this] { closed(); });
        // A count of zero or less means no time limit. The timer belongs to the context and is
        // used again after a redirect.
        if (request_.timeout.count() > 0) {
            if (!timer_) {
                timer_ = new QTimer(context);
                timer_->setSingleShot(true);
                QObject::connect(timer_, &QTimer::timeout, context, [this] {
                    finish(std::unexpected(failure(Kind::broken, QNetworkReply::TimeoutError,
                                                   HTTPExchange::timedOutDescription())));
                });
            }
            // The count is passed on as milliseconds, limited to what QTimer's int can hold.
            timer_->start(static_cast<int>(std::min<qint64>(request_.timeout.count(), INT_MAX)));
        }
        const quint16 port = static_cast<quint16>(url_.port(defaultPort(scheme)));
        if (auto *secure = qobject_cast<QSslSocket *>(socket_))
            secure->connectToHostEncrypted(url_.host(), port);
        else
            socket_->connectToHost(url_.host(), port);
    }

    std::expected<QByteArray, HTTPExchangeFailure> requestHead() const {
        const auto refused = [](const QString &why) {
            return std::unexpected(
                failure(Kind::cannotConnect, QNetworkReply::ProtocolInvalidOperationError, why));
        };
        if (!isToken(request_.verb))
            return refused(QStringLiteral("The request's method is not a valid HTTP method."));
        QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        // The fragment is left out; only the path and the query are sent.
        if (url_.hasQuery())
            target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
        QByteArray head =
            request_.verb + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url_) + "\r\n";
        bool userAgent = false;
        for (const auto &[name, value] : request_.headers) {
            // Checked before the headers below are left out, so a malformed value refuses the
            // request even under a name that would not be sent.
            if (!isToken(name) || !isFieldValue(value))
                return refused(QStringLiteral("A request header holds a line break."));
            const QByteArray lower = name.toLower();
            // These describe the connection and the framing, which this code decides itself. A
            // second copy from the caller could contradict the lines written here.
            if (lower == "host" || lower == "content-length" || lower == "connection" ||
                lower == "transfer-encoding")
                continue;
            userAgent = userAgent || lower == "user-agent";
            head += name + ": " + value + "\r\n";
        }
        // The agent string of Qt's own HTTP clients, which the peers have always seen.
        if (!userAgent)
            head += "User-Agent: Mozilla/5.0\r\n";
        if (request_.body)
            head += "Content-Length: " + QByteArray::number(request_.body->size()) + "\r\n";
        // Asks the server to close after its answer, since no connection is used twice. That close
        // also ends a body sent without a length.
        head += "Connection: close\r\n\r\n";
        return head;
    }

    void resetReading() {
        phase_ = Phase::head;
        framing_ = Framing::none;
        buffer_.clear();
        body_.clear();
        headers_.clear();
        status_ = 0;
        remaining_ = 0;
        chunk_ = Chunk::size;
        cut_ = false;
        answered_ = false;
        headBytes_ = 0;
    }

    // Restarts the timer with the interval it had, so the limit is on silence between two signs of
    // progress and not on the whole exchange. A slow answer may take longer in total.
    void progressed() {
        if (timer_ && !done())
            timer_->start();
    }

    // The request goes out here, once per connection; nothing ever writes it again.
    void write() {
        // Guards against a second signal; only a redirect, with its new socket, clears the flag.
        if (done() || written_)
            return;
        written_ = true;
        progressed();
        socket_->write(outgoing_);
    }

    void failed(QAbstractSocket::SocketError error) {
        if (done())
            return;
        // A close is the end of an answer read to the close, or an answer cut short.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return closed();
        // A refused connection and an unknown host come before anything was sent.
        const Kind kind = error == QAbstractSocket::ConnectionRefusedError ||
                                  error == QAbstractSocket::HostNotFoundError
                              ? Kind::cannotConnect
                              : Kind::broken;
        // The error text is taken from the socket while the arguments are built, before finish()
        // drops it.
        finish(std::unexpected(failure(kind, networkError(error), socket_->errorString())));
    }

    void closed() {
        if (done())
            return;
        readAvailable();
        if (done())
            return;
        if (phase_ == Phase::body && framing_ == Framing::untilClose)
            return complete();
        finish(std::unexpected(closedEarly()));
    }

    void readAvailable() {
        if (done() || !socket_)
            return;
        const QByteArray data = socket_->readAll();
        if (data.isEmpty())
            return;
        progressed();
        buffer_ += data;
        parse();
    }

    // Takes what the buffer holds as far as it goes.
    void parse() {
        // Each step returns true when another step may go on with the bytes at hand, and false
        // when it needs more or when the answer has ended.
        while (!done()) {
            switch (phase_) {
            case Phase::head:
                if (!parseHead())
                    return;
                break;
            case Phase::body:
                if (!parseBody())
                    return;
                break;
            case Phase::trailers:
                if (!parseTrailers())
                    return;
                break;
            case Phase::done:
                return;
            }
        }
    }

    // One line of the buffer without its line end; none while the line has not ended.
    std::optional<QByteArray> takeLine() {
        // The line feed alone decides, so lines that end without a carriage return are accepted as
        // well.
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    // A line of a head (the status line, a header, a trailer); none while it has not ended or
    // once the head has grown past its cap, which finishes the exchange.
    std::optional<QByteArray> takeHeadLine() {
        const qsizetype before = buffer_.size();
        auto line = takeLine();
        // An unfinished line counts as a whole for the test against the cap, so a line that never
        // ends is stopped too.
        headBytes_ += line ? before - buffer_.size() : before;
        if (headBytes_ > kHeadCap) {
            finish(std::unexpected(unreadable()));
            return std::nullopt;
        }
        // Taken back, because the same bytes are counted again when more of the line has come.
        if (!line)
            headBytes_ -= before;
        return line;
    }

    bool parseHead() {
        if (!answered_) {
            // The first bytes tell at once whether this is HTTP at all.
            const QByteArrayView prefix("HTTP/");
            // Compares only as many bytes as are there: "HT" passes and waits for more, while
            // "SSH-" fails at once without waiting for a line end.
            const qsizetype n = std::min(buffer_.size(), prefix.size());
            if (QByteArrayView(buffer_).first(n) != prefix.first(n)) {
                finish(std::unexpected(failure(Kind::notHTTP, QNetworkReply::ProtocolFailure,
                                               QStringLiteral("the response is not HTTP"))));
                return false;
            }
        }
        while (true) {
            const auto line = takeHeadLine();
            if (!line)
                return false;
            if (!answered_) {
                const auto status = statusOf(*line);
                if (!status) {
                    finish(std::unexpected(failure(Kind::notHTTP, QNetworkReply::ProtocolFailure,
                                                   QStringLiteral("the response is not HTTP"))));
                    return false;
                }
                answered_ = true;
                status_ = *status;
                continue;
            }
            if (line->isEmpty())
                return headEnded();
            // An indented line continues the header before it and is joined to it with one space.
            // Without an earlier header it falls through and is refused, as a name may not begin
            // with a space.
            if ((line->front() == ' ' || line->front() == '\t') && !headers_.isEmpty()) {
                headers_.back().second += ' ' + line->trimmed();
                continue;
            }
            const qsizetype colon = line->indexOf(':');
            if (colon <= 0 || !isToken(QByteArrayView(*line).first(colon))) {
                finish(std::unexpected(unreadable()));
                return false;
            }
            // Names are stored in lower case, and the lookups rely on that.
            headers_.push_back({line->left(colon).toLower(), line->mid(colon + 1).trimmed()});
        }
    }

    // Gathers the values of repeated headers and of comma lists alike, in the order they came. The
    // name must be given in lower case.
    QList<QByteArray> values(QByteArrayView name) const {
        QList<QByteArray> out;
        for (const auto &[key, value] : headers_)
            if (key == name)
                for (const QByteArray &part : value.split(','))
                    out << part.trimmed();
        return out;
    }

    bool headEnded() {
        // The count starts afresh, so an interim answer, the real head and the trailers each have
        // the whole cap.
        headBytes_ = 0;
        // An interim answer (100 Continue and its kind) comes before the real one.
        if (status_ >= 100 && status_ < 200 && status_ != 101) {
            // The phase is still the head, so returning true makes parse() read the next status
            // line from the same buffer.
            answered_ = false;
            headers_.clear();
            return true;
        }
        phase_ = Phase::body;
        const QList<QByteArray> codings = values("transfer-encoding");
        const QList<QByteArray> lengths = values("content-length");
        // These answers carry no body whatever their headers say, so waiting for one would hang
        // until the close or the time limit.
        if (status_ == 101 || status_ == 204 || status_ == 304) {
            framing_ = Framing::none;
        } else if (!codings.isEmpty()) {
            // Looked at before any length, so a transfer coding wins when both are present. With
            // "gzip, chunked" only the chunk framing is taken off and the body stays compressed.
            framing_ =
                codings.back().toLower() == "chunked" ? Framing::chunked : Framing::untilClose;
        } else if (!lengths.isEmpty()) {
            bool ok = true;
            qint64 length = -1;
            for (const QByteArray &text : lengths) {
                // Eighteen digits always fit a qint64. An empty value or a sign is refused too.
                bool digits = !text.isEmpty() && text.size() <= 18;
                for (const char c : text)
                    digits = digits && std::isdigit(static_cast<unsigned char>(c));
                const qint64 value = digits ? text.toLongLong() : -1;
                // Repeated lengths must agree: "5, 5" is read as 5, while "5, 6" makes the answer
                // unreadable.
                ok = ok && digits && (length < 0 || length == value);
                length = value;
            }
            if (!ok) {
                finish(std::unexpected(unreadable()));
                return false;
            }
            framing_ = length == 0 ? Framing::none : Framing::length;
            remaining_ = length;
        } else {
            framing_ = Framing::untilClose;
        }
        if (framing_ == Framing::none) {
            complete();
            // False, because complete() has either ended the exchange or begun the next
            // connection, and parse() must not go on in either case.
            return false;
        }
        return true;
    }

    // Keeps body bytes up to the cap; true when the cap cut the body.
    bool keep(QByteArrayView data) {
        const qint64 cap = request_.maxBodyBytes;
        // A body of exactly the cap is not cut. With a cap of 10 and 8 bytes held, 5 more would
        // make 13, so 2 are kept and the rest is dropped. A negative cap means no limit.
        if (cap >= 0 && body_.size() + data.size() > cap) {
            body_ += data.first(cap - body_.size());
            cut_ = true;
            // Ends the answer at once instead of reading the remainder; callers must then return
            // without touching the buffer or the count, which a redirect may have reset.
            complete();
            return true;
        }
        body_ += data;
        return false;
    }

    bool parseBody() {
        switch (framing_) {
        case Framing::none:
            complete();
            return false;
        case Framing::untilClose:
            if (!buffer_.isEmpty() && keep(buffer_))
                return false;
            buffer_.clear();
            return false;
        case Framing::length: {
            // Bytes beyond the announced length are not taken into the body.
            const qint64 take = std::min<qint64>(remaining_, buffer_.size());
            if (take > 0 && keep(QByteArrayView(buffer_).first(take)))
                return false;
            buffer_.remove(0, take);
            remaining_ -= take;
            if (remaining_ == 0)
                complete();
            return false;
        }
        case Framing::chunked:
            return parseChunk();
        }
        return false;
    }

    bool parseChunk() {
        switch (chunk_) {
        case Chunk::size: {
            // Limits a size line that does not end, since the cap on the head does not cover chunk
            // sizes.
            if (buffer_.indexOf('\n') < 0 && buffer_.size() > 1024) {
                finish(std::unexpected(unreadable()));
                return false;
            }
            const auto line = takeLine();
            if (!line)
                return false;
            // Anything after a semicolon is an extension and is ignored: "1a;x=1" is read as 1a,
            // which is 26 bytes.
            const qsizetype extension = line->indexOf(';');
            const QByteArray size = (extension < 0 ? *line : line->left(extension)).trimmed();
            // Fifteen hexadecimal digits are 60 bits, so the conversion below cannot overflow a
            // qint64.
            bool ok = !size.isEmpty() && size.size() <= 15;
            for (const char c : size)
                ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            if (!ok) {
                finish(std::unexpected(unreadable()));
                return false;
            }
            remaining_ = size.toLongLong(nullptr, 16);
            // The chunk of size zero ends the data; trailer lines and an empty line still follow.
            if (remaining_ == 0) {
                phase_ = Phase::trailers;
                return true;
            }
            chunk_ = Chunk::data;
            return true;
        }
        case Chunk::data: {
            const qint64 take = std::min<qint64>(remaining_, buffer_.size());
            if (take > 0 && keep(QByteArrayView(buffer_).first(take)))
                return false;
            buffer_.remove(0, take);
            remaining_ -= take;
            // The rest of this chunk comes with a later read, which continues here with the
            // remaining count.
            if (remaining_ > 0)
                return false;
            chunk_ = Chunk::dataEnd;
            return true;
        }
        case Chunk::dataEnd: {
            const auto line = takeLine();
            // Only a line end may follow a chunk's data.
            if ((!line && buffer_.size() >= 2) || (line && !line->isEmpty())) {
                finish(std::unexpected(unreadable()));
                return false;
            }
            if (!line)
                return false;
            chunk_ = Chunk::size;
            return true;
        }
        }
        return false;
    }

    // Trailers are read and dropped; the empty line after them completes the answer. They count
    // against the same cap as a head.
    bool parseTrailers() {
        while (true) {
            const auto line = takeHeadLine();
            if (!line)
                return false;
            if (line->isEmpty()) {
                complete();
                return false;
            }
        }
    }

    // No target means that the redirect answer itself goes to the caller, as happens when
    // redirects are switched off, when the status is another one or when the address lies in
    // another origin.
    std::optional<QUrl> redirectTarget() const {
        if (!request_.followSameOriginRedirects)
            return std::nullopt;
        if (status_ != 301 && status_ != 302 && status_ != 303 && status_ != 307 && status_ != 308)
            return std::nullopt;
        const QList<QByteArray> location = values("location");
        if (location.isEmpty())
            return std::nullopt;
        // The Location holds one address; it may itself hold commas.
        QByteArray text;
        // Read from the whole header value, not from the split list; the last of several wins.
        for (const auto &[key, value] : headers_)
            if (key == "location")
                text = value;
        const QUrl target = url_.resolved(QUrl::fromEncoded(text, QUrl::StrictMode));
        if (!target.isValid() || !sameOrigin(url_, target))
            return std::nullopt;
        return target;
    }

    void complete() {
        if (const auto target = redirectTarget()) {
            // Fifty redirects are followed; the next one ends the exchange, so two addresses that
            // point at each other cannot loop for ever.
            if (++redirects_ > kRedirectCap)
                return finish(
                    std::unexpected(failure(Kind::broken, QNetworkReply::TooManyRedirectsError,
                                            QStringLiteral("Too many redirects"))));
            // A 303 turns any method but HEAD into a GET, and 301 or 302 do so for a POST. In
            // other cases the method and body are repeated: a PUT answered with 301 stays a PUT.
            if (status_ == 303 || ((status_ == 301 || status_ == 302) && request_.verb == "POST")) {
                if (request_.verb != "HEAD")
                    request_.verb = "GET";
                request_.body.reset();
            }
            url_ = *target;
            // The old socket goes first, since connectTo() overwrites the pointer; the cleared
            // flag then lets the new connection write its request.
            dropSocket();
            written_ = false;
            return connectTo();
        }
        phase_ = Phase::done;
        finish(HTTPExchangeResponse{status_, body_, cut_});
    }

    void finish(HTTPExchangeResult result) {
        if (done())
            return;
        // Stored before the clean-up, so done() is already true for anything that runs because of
        // it.
        result_ = std::move(result);
        if (timer_)
            timer_->stop();
        dropSocket();
        // An exchange that fails inside start() has no waiter yet; await_ready() then finds it
        // done and the coroutine does not suspend.
        if (!waiter_)
            return;
        const std::coroutine_handle<> waiter = std::exchange(waiter_, {});
        // The shared flag outlives the exchange: if the coroutine is destroyed before this turn of
        // the loop, the handle is no longer valid and must not be resumed.
        QTimer::singleShot(0, [waiter, alive = alive_] {
            if (*alive)
                waiter.resume();
        });
    }

    void dropSocket() {
        if (!socket_)
            return;
        QAbstractSocket *socket = std::exchange(socket_, nullptr);
        // Comes before abort(), which can signal a disconnect itself. During a redirect the
        // exchange is not done, so closed() would take that signal for an answer cut short.
        socket->disconnect(context_.get());
        socket->abort();
        // Deleted later, because this is often reached from a handler of a signal that the socket
        // is still sending.
        socket->deleteLater();
    }

    HTTPExchangeRequest request_;
    QUrl url_;
    // Receiver of the socket and timer signals and of the queued stop, and parent of the timer;
    // when it goes, none of them can reach the exchange any more.
    std::unique_ptr<QObject> context_;
    QAbstractSocket *socket_ = nullptr;
    QTimer *timer_ = nullptr;
    QByteArray outgoing_;
    bool written_ = false;
    int redirects_ = 0;

    Phase phase_ = Phase::head;
    Framing framing_ = Framing::none;
    Chunk chunk_ = Chunk::size;
    QByteArray buffer_;
    qsizetype headBytes_ = 0;
    bool answered_ = false;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    qint64 remaining_ = 0;
    QByteArray body_;
    bool cut_ = false;

    std::optional<HTTPExchangeResult> result_;
    std::coroutine_handle<> waiter_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Lets the coroutine wait for the exchange; it holds a reference only, so the exchange must
// outlive the wait.
struct Finished {
    Exchange &exchange;
    bool await_ready() const { return exchange.done(); }
    void await_suspend(std::coroutine_handle<> waiter) { exchange.resumeWhenDone(waiter); }
    void await_resume() const {}
};

} // namespace

QString HTTPExchange::timedOutDescription() {
    return QStringLiteral("The request timed out.");
}

QCoro::Task<HTTPExchangeResult> HTTPExchange::send(HTTPExchangeRequest request) {
    // A stop requested beforehand ends here, without opening a connection.
    if (request.stop.stop_requested())
        co_return std::unexpected(
            failure(Kind::stopped, QNetworkReply::OperationCanceledError, {}));
    // Copied out first, because the request is moved into the exchange on the next line.
    const std::stop_token stop = request.stop;
    Exchange exchange(std::move(request));
    {
        // The stop may come from any thread; the exchange ends on its own, later. The callback
        // is gone before the exchange is (its end waits for a callback that runs), and a call
        // still queued for the context goes with the context.
        QObject *context = exchange.context();
        Exchange *target = &exchange;
        std::stop_callback onStop(stop, [context, target] {
            QMetaObject::invokeMethod(
                context, [target] { target->stopNow(); }, Qt::QueuedConnection);
        });
        exchange.start();
        co_await Finished{exchange};
    }
    co_return exchange.result();
}

} // namespace overbrow
