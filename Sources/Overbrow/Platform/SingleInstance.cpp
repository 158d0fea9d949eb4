/*
 * Decides whether this launch becomes the running instance or hands its data to the one that
 * already is. claim() tries the session bus first and turns to a locked Unix socket in the runtime
 * folder when the bus can give no verdict. The winner keeps a bus object or a local server through
 * which later launches reach answer(); a later launch blocks until the reply comes or time runs
 * out. Over the socket, launch and answer each travel as one JSON line made by encode() and read
 * by decode(). Both channels try again, up to three times, when the holder disappears during the
 * handover.
 */
#include "Overbrow/Platform/SingleInstance.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace overbrow {

using tarnwick::JSONKeyRepeats;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

// The instance's face on the bus: one method, answered by the instance.
class SingleInstanceBusAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.vantrel.notch.Instance")
public:
    // A child of the instance it refers to, so it is deleted along with it and the reference stays
    // valid.
    explicit SingleInstanceBusAdaptor(SingleInstance &instance)
        : QObject(&instance), instance_(instance) {}

public slots:
    // Exported by ExportAllSlots under its own name, which must match the "Reopen" that
    // claimOnBus() calls.
    QVariantMap Reopen(const QVariantMap &launch) { return instance_.answer(launch); }

private:
    SingleInstance &instance_;
};

namespace {

// Neither a launch nor an answer is ever near this long.
constexpr qsizetype lineCap = 64 * 1024;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that only this user can reach: owned by it, closed to everyone else (and, for our
// own folder, not a link).
// Another user's folder (or one opened to others) could hold a socket that speaks for them.
std::optional<QString> notPrivate(const QString &folder, bool followLink) {
    // Gives the reason the folder is refused, or nothing when it passes. With followLink off,
    // lstat() sees a link as a link, which then fails the S_ISDIR test.
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    if ((followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return folder + QStringLiteral(": ") + errnoText(errno);
    // The mask 077 picks the group and other bits: mode 0700 leaves 0 and passes, while 0750
    // leaves 050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return folder + QStringLiteral(" is not a private folder of this user");
    return std::nullopt;
}

// What came of handing a launch over the socket.
struct SocketExchange {
    // Set only when a whole, readable answer arrived; otherwise reason says what happened.
    std::optional<QVariantMap> answer;
    // The other end closed before it answered: it was on its way out.
    bool closedEarly = false;
    QString reason;
};

// The later launch's side of the socket: sends one line, then reads until a newline. The
// descriptor stays the caller's to close.
SocketExchange exchange(int fd, const QVariantMap &launch) {
    const QByteArray request = SingleInstance::encode(launch);
    // send() may take only part of the request, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end this
    // process.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // EPIPE and ECONNRESET mean the holder went away, which lets claimInRuntimeFolder() try
        // again; other errors are final.
        if (n < 0)
            return {std::nullopt, errno == EPIPE || errno == ECONNRESET, errnoText(errno)};
        sent += n;
    }
    QByteArray line;
    // One deadline covers the whole answer, so an answer that trickles in does not renew the wait
    // with each piece.
    const QDeadlineTimer deadline(SingleInstance::answerTime);
    while (!line.contains('\n')) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return {std::nullopt, false, QStringLiteral("no answer in time")};
        char chunk[4096];
        // A failed poll() skips recv() and shares its error path, with errno still holding what
        // poll() set.
        const ssize_t n = ready < 0 ? -1 : ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {std::nullopt, errno == ECONNRESET, errnoText(errno)};
        if (n == 0)
            return {std::nullopt, true, QStringLiteral("the connection closed")};
        line.append(chunk, n);
        // Bounds the memory that a peer sending no newline can make this launch use.
        if (line.size() > lineCap)
            return {std::nullopt, false, QStringLiteral("an answer too long")};
    }
    // Anything after the first newline is dropped; the protocol has one line each way.
    std::optional<QVariantMap> answer = SingleInstance::decode(line.left(line.indexOf('\n')));
    if (!answer)
        return {std::nullopt, false, QStringLiteral("an answer that could not be read")};
    return {std::move(answer), false, {}};
}

} // namespace

// A channel that cannot be used is left empty, and claim() passes over it.
SingleInstance::Places SingleInstance::forThisUser() {
    Places places;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        places.bus = bus;
    // An unset variable reads as an empty string, which is not an absolute path, so the folder
    // stays empty.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        places.runtimeFolder = runtime;
    return places;
}

SingleInstance::SingleInstance(Places places, QObject *parent)
    : QObject(parent), places_(std::move(places)) {}

SingleInstance::~SingleInstance() {
    // The bus connection can outlive this object, so the name is given back explicitly instead of
    // waiting for the connection to end. A launch that never owned the name leaves it alone.
    if (onBus_ && places_.bus && places_.bus->interface())
        places_.bus->interface()->unregisterService(busName);
}

void SingleInstance::setAnswerer(std::function<QVariantMap(const QVariantMap &)> answerer) {
    answerer_ = std::move(answerer);
}

QVariantMap SingleInstance::answer(const QVariantMap &launch) const {
    // Without an answerer the reply is an empty map, which the other launch still takes as an
    // answer.
    return answerer_ ? answerer_(launch) : QVariantMap{};
}

SingleInstance::Claim SingleInstance::claim(const QVariantMap &launch) {
    QString busTrouble;
    if (places_.bus) {
        // Any claim from the bus is final, even Unanswered: going on to the socket while another
        // process holds the name could leave two instances running.
        if (std::optional<Claim> claimed = claimOnBus(launch, busTrouble))
            return *claimed;
    }
    // The runtime folder serves where the bus cannot: none, or one that will not give names.
    if (!places_.runtimeFolder.isEmpty())
        return claimInRuntimeFolder(launch);
    // busTrouble is empty when there was no bus to try; otherwise it carries the reason
    // claimOnBus() gave.
    return Unavailable{busTrouble.isEmpty() ? QStringLiteral("no session bus and no runtime folder")
                                            : busTrouble + QStringLiteral("; no runtime folder")};
}

// An empty result means the bus could not decide, with the reason in why, and lets claim() try the
// runtime folder. A result with a value settles the matter.
std::optional<SingleInstance::Claim> SingleInstance::claimOnBus(const QVariantMap &launch,
                                                                QString &why) {
    QDBusConnection &bus = *places_.bus;
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon) {
        why = QStringLiteral("the session bus does not answer");
        return std::nullopt;
    }
    // The method is in place before the name, so that whoever sees the name can call it.
    if (!adaptor_) {
        adaptor_ = new SingleInstanceBusAdaptor(*this);
        if (!bus.registerObject(objectPath, adaptor_, QDBusConnection::ExportAllSlots)) {
            why = QStringLiteral("the session bus refused the instance's object");
            return std::nullopt;
        }
    }
    // The owner may quit between our try and our call; then the name is free again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // DontQueueService makes a taken name fail at once. In the queue, this launch could become
        // the owner later, after it had already handed its data over.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
            daemon->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                    QDBusConnectionInterface::DontAllowReplacement);
        if (!registered.isValid()) {
            why = registered.error().message();
            return std::nullopt;
        }
        if (registered.value() == QDBusConnectionInterface::ServiceRegistered) {
            // Tells the destructor that there is a name to give back.
            onBus_ = true;
            return Claimed{Channel::sessionBus};
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(busName, objectPath, interfaceName, "Reopen");
        call << launch;
        // Blocks for up to 30000 ms, the same limit the socket exchange puts on its answer.
        const QDBusMessage reply = bus.call(call, QDBus::Block, int(answerTime.count()));
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
            return Answered{qdbus_cast<QVariantMap>(reply.arguments().constFirst())};
        // An owner that went away (killed, even) leaves the name free: claim again. One that
        // still holds it did not answer.
        const QDBusReply<bool> owned = daemon->isServiceRegistered(busName);
        if (!owned.isValid() || owned.value())
            return Unanswered{reply.errorMessage()};
    }
    // Reached after three rounds in which the name was taken when asked for, yet free again once
    // the call had failed.
    return Unanswered{QStringLiteral("the instance kept changing hands")};
}

// Its folder part must stay the same as the one claimInRuntimeFolder() creates and checks.
QString SingleInstance::socketPath(const QString &runtimeFolder) {
    return runtimeFolder + QStringLiteral("/TarnwickVantrel/instance.sock");
}

// Checks the folders first, then in each attempt takes the lock and tries to connect. A connection
// means there is a holder to talk to; a refused or missing socket means this launch may listen
// there itself.
SingleInstance::Claim SingleInstance::claimInRuntimeFolder(const QVariantMap &launch) {
    if (const std::optional<QString> why = notPrivate(places_.runtimeFolder, true))
        return Unavailable{*why};
    const QString folder = places_.runtimeFolder + QStringLiteral("/TarnwickVantrel");
    // An existing entry is fine here, because the notPrivate() check that follows judges whatever
    // is there, a link included.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return Unavailable{folder + QStringLiteral(": ") + errnoText(errno)};
    if (const std::optional<QString> why = notPrivate(folder, false))
        return Unavailable{*why};

    const QByteArray path = QFile::encodeName(socketPath(places_.runtimeFolder));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison keeps one byte for the closing zero: with the 108-byte sun_path of Linux, a
    // path of 107 bytes fits and one of 108 is refused.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return Unavailable{QStringLiteral("the runtime folder's path is too long for a socket")};
    // The closing zero is already there, since address was zero-initialized.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    for (int attempt = 0; attempt < 3; ++attempt) {
        // Every launch looks and listens under this lock in turn, so two launches at once never
        // both find the socket unanswered. The lock goes with its process, however it ends.
        const int lock = ::open(QFile::encodeName(folder + QStringLiteral("/instance.lock")),
                                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0)
            return Unavailable{folder + QStringLiteral("/instance.lock: ") + errnoText(errno)};
        // Closing the descriptor also drops the lock, so every return and continue below releases
        // it. The lock file itself is left in place: were it deleted, two launches could hold
        // locks on two different files of the same name.
        const auto closeLock = qScopeGuard([lock] { ::close(lock); });
        while (::flock(lock, LOCK_EX) != 0) {
            if (errno != EINTR)
                return Unavailable{folder + QStringLiteral("/instance.lock: ") + errnoText(errno)};
        }

        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (peer < 0)
            return Unavailable{errnoText(errno)};
        const auto closePeer = qScopeGuard([peer] { ::close(peer); });
        int connected;
        do
            connected =
                ::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        while (connected != 0 && errno == EINTR);
        // The lock is released before the exchange, which may wait 30 seconds for its answer;
        // other launches need not queue behind it.
        if (connected == 0) {
            ::flock(lock, LOCK_UN);
            const SocketExchange exchanged = exchange(peer, launch);
            if (exchanged.answer)
                return Answered{*exchanged.answer};
            if (!exchanged.closedEarly)
                return Unanswered{exchanged.reason};
            // Leaving the pass closes the old socket and lock descriptor; the next pass opens both
            // afresh and may find the place free.
            continue;
        }
        // ECONNREFUSED means a socket file without a listener, ENOENT no file at all. After any
        // other error it is not known that the place is free, so the file is not touched.
        if (errno != ECONNREFUSED && errno != ENOENT)
            return Unavailable{QString::fromLocal8Bit(path) + QStringLiteral(": ") +
                               errnoText(errno)};
        // Nobody listens: whatever is left at the path belonged to an application that ended.
        QLocalServer::removeServer(QString::fromLocal8Bit(path));
        // Listening starts while the lock is still held, so the next launch to get the lock finds
        // a socket that accepts.
        auto *server = new QLocalServer(this);
        if (!server->listen(QString::fromLocal8Bit(path))) {
            // The text is copied first because it comes from the server deleted on the next line.
            const QString why = server->errorString();
            delete server;
            return Unavailable{why};
        }
        server_ = server;
        // A launch can connect before the event loop runs; it then waits, within its own deadline,
        // until this slot is called.
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *peer = server_->nextPendingConnection())
                serve(peer);
        });
        return Claimed{Channel::runtimeSocket};
    }
    return Unanswered{QStringLiteral("the instance kept changing hands")};
}

// Handles one connection on the holder's side: check the user, collect one line, answer it, close.
// The socket deletes itself once disconnected.
void SingleInstance::serve(QLocalSocket *peer) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    // Only this user's own launches are answered.
    ucred credentials{};
    // The kernel records these credentials when the peer connects, so they do not rest on anything
    // the peer sends.
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0 ||
        credentials.uid != ::geteuid()) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    // A launch that never finishes its line is let go.
    QTimer::singleShot(answerTime, peer, [peer] { peer->abort(); });
    // A launch can arrive in several pieces, so the buffer is shared by successive readyRead calls
    // and freed with the connection's lambda.
    auto line = std::make_shared<QByteArray>();
    connect(peer, &QLocalSocket::readyRead, peer, [this, peer, line] {
        *line += peer->readAll();
        const qsizetype end = line->indexOf('\n');
        if (end < 0) {
            // The cap applies while the newline is still missing, so an endless line cannot grow
            // the buffer without limit.
            if (line->size() > lineCap)
                peer->abort();
            return;
        }
        const std::optional<QVariantMap> launch = decode(line->left(end));
        if (!launch) {
            peer->abort();
            return;
        }
        peer->write(encode(answer(*launch)));
        // Closes only after the pending answer has been written; abort() would throw it away.
        peer->disconnectFromServer();
    });
}

// Bools and strings are carried; a value of another type is left out without an error. The final
// newline marks the end of the message, which works because JSON strings must escape a newline
// inside them.
QByteArray SingleInstance::encode(const QVariantMap &map) {
    JSONObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::Bool)
            object.set(it.key().toStdString(), JSONValue(it.value().toBool()));
        else if (it.value().typeId() == QMetaType::QString)
            object.set(it.key().toStdString(), JSONValue(it.value().toString().toStdString()));
    }
    return QByteArray::fromStdString(JSONValue(std::move(object)).canonical()) + '\n';
}

// Takes the line without its newline. Stricter than encode(): a single number, null, array or
// nested object makes the whole line unreadable, so no launch or answer is half understood. An
// empty object is valid and gives an empty map, which differs from no result.
std::optional<QVariantMap> SingleInstance::decode(const QByteArray &line) {
    const auto parsed = JSONValue::parseBytes(std::string_view(line.constData(), line.size()),
                                              JSONKeyRepeats::refused);
    if (!parsed || !parsed->objectValue())
        return std::nullopt;
    QVariantMap map;
    for (const auto &[key, value] : *parsed->objectValue()) {
        if (const std::optional<bool> b = value.boolValue())
            map.insert(QString::fromStdString(key), *b);
        else if (const std::string *s = value.stringValue())
            map.insert(QString::fromStdString(key), QString::fromStdString(*s));
        else
            return std::nullopt;
    }
    return map;
}

} // namespace overbrow

#include "SingleInstance.moc"
