#pragma once

// One running application per user. The first launch claims the user's instance and answers
// the later ones; a later launch hands the running one what it was started with and takes its
// answer back, so that only one tray icon, notch panel and hook socket ever exist.
//
// The claim is a well-known name on the session bus, which the bus gives back the moment its
// owner's connection ends, however the owner ended. Without a session bus (or where the bus
// will not give the name) it is a socket in the user's runtime folder, made and checked under
// a lock that every launch takes in turn; a socket left behind by a killed application
// refuses connections, and the next launch takes its place.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QLocalServer;
class QLocalSocket;

namespace overbrow {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The application's name on the bus, as its desktop entry is named.
    static inline const QString busName = QStringLiteral("app.vantrel.notch");
    static inline const QString objectPath = QStringLiteral("/app/vantrel/notch");
    static inline const QString interfaceName = QStringLiteral("app.vantrel.notch.Instance");
    // How long a later launch waits for the running one to answer: it may still be building
    // its windows.
    static constexpr std::chrono::milliseconds answerTime{30000};

    enum class Channel { sessionBus, runtimeSocket };

    // Where the claim is made.
    struct Places {
        // The session bus; none when there is none.
        std::optional<QDBusConnection> bus;
        // The user's runtime folder; empty when there is none.
        QString runtimeFolder;
    };
    // The session bus when it connects, and $XDG_RUNTIME_DIR when it is an absolute path.
    static Places forThisUser();

    // This launch holds the claim and now answers the later ones.
    struct Claimed {
        Channel channel;
    };
    // The running application answered this launch.
    struct Answered {
        QVariantMap answer;
    };
    // An application holds the claim but did not answer; why, in a few words.
    struct Unanswered {
        QString reason;
    };
    // Neither channel could be used; why, in a few words.
    struct Unavailable {
        QString reason;
    };
    using Claim = std::variant<Claimed, Answered, Unanswered, Unavailable>;

    explicit SingleInstance(Places places, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Claims the instance, or hands `launch` (bools and texts only) to the application that
    // holds it and waits for its answer. Blocks; made once, at start, before the event loop.
    Claim claim(const QVariantMap &launch);

    // What the claimed instance answers a later launch, on the GUI thread; the answer too
    // holds bools and texts only. Until one is set the answer is empty.
    void setAnswerer(std::function<QVariantMap(const QVariantMap &launch)> answerer);

    // The socket's path in a runtime folder.
    static QString socketPath(const QString &runtimeFolder);
    // The launch and the answer as the socket carries them: one line of a JSON object.
    static QByteArray encode(const QVariantMap &map);
    static std::optional<QVariantMap> decode(const QByteArray &line);

private:
    friend class SingleInstanceBusAdaptor;
    QVariantMap answer(const QVariantMap &launch) const;
    std::optional<Claim> claimOnBus(const QVariantMap &launch, QString &why);
    Claim claimInRuntimeFolder(const QVariantMap &launch);
    void serve(QLocalSocket *peer);

    Places places_;
    std::function<QVariantMap(const QVariantMap &)> answerer_;
    QObject *adaptor_ = nullptr;
    bool onBus_ = false;
    QLocalServer *server_ = nullptr;
};

} // namespace overbrow
