/*
 * Stores, reads and removes secrets through qtkeychain jobs, awaited in coroutines, while has()
 * asks the Secret Service directly over D-Bus and blocks its caller. write(), read() and remove()
 * each build a job, await run() on it and then translate its error code. Their parameters are
 * taken by value, so they live in the coroutine across the suspension.
 */
#include "Overbrow/Platform/SecretServiceStore.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>

#include <memory>

namespace overbrow {

namespace {

struct DeleteLater {
    // The coroutine can resume from within the job's own finished signal, where deleting the job
    // outright would destroy the sender during its emission.
    void operator()(QObject *object) const { object->deleteLater(); }
};
template <typename J> using JobPtr = std::unique_ptr<J, DeleteLater>;

// Runs the job to its end. qtkeychain starts a job from the event loop, but the finished
// signal is watched from before the start all the same.
QCoro::Task<void> run(QKeychain::Job *job) {
    // The callers read error() after the job has finished and own it through JobPtr, so it must
    // not delete itself.
    job->setAutoDelete(false);
    // Without a usable keyring the job fails instead of storing the secret unencrypted.
    job->setInsecureFallback(false);
    bool done = false;
    const QMetaObject::Connection watch =
        QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    // If the signal already came during start(), awaiting it now would never resume.
    if (!done)
        co_await qCoro(job, &QKeychain::Job::finished);
    // The lambda refers to done in this coroutine's frame, so the connection must not outlive it.
    QObject::disconnect(watch);
}

SecretStoreFailure failureOf(const QKeychain::Job &job) {
    return {static_cast<int>(job.error()), job.errorString()};
}

} // namespace

QCoro::Task<std::expected<void, SecretStoreFailure>>
SecretServiceStore::write(QString service, QString account, QByteArray secret) {
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service));
    job->setKey(account);
    job->setBinaryData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::unexpected(failureOf(*job));
    co_return {};
}

QCoro::Task<SecretStoreRead> SecretServiceStore::read(QString service, QString account) {
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service));
    job->setKey(account);
    co_await run(job.get());
    // A missing item is no failure: both fields of the result stay empty.
    if (job->error() == QKeychain::EntryNotFound)
        co_return SecretStoreRead{};
    if (job->error() != QKeychain::NoError)
        co_return SecretStoreRead{std::nullopt, failureOf(*job)};
    co_return SecretStoreRead{job->binaryData(), std::nullopt};
}

QCoro::Task<std::expected<void, SecretStoreFailure>> SecretServiceStore::remove(QString service,
                                                                                QString account) {
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service));
    job->setKey(account);
    co_await run(job.get());
    // Removing an absent item reaches the wanted state, so EntryNotFound is a success here too.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return std::unexpected(failureOf(*job));
    co_return {};
}

bool SecretServiceStore::has(const QString &service, const QString &account) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes under which qtkeychain files an item: the account as "user" and the
    // service as "server".
    const QMap<QString, QString> attributes{{QStringLiteral("user"), account},
                                            {QStringLiteral("server"), service}};
    // QtDBus must know the map type before it can send it; the static registers it once.
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    call << QVariant::fromValue(attributes);
    // Holds the calling thread for up to 2000 ms. A timeout comes back as an error message, which
    // the check below turns into false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, presenceTimeoutMs);
    // SearchItems answers with two lists of paths, the unlocked and the locked items.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    // Unlocked and locked items alike: a locked keyring still holds the item.
    for (const QVariant &argument : reply.arguments()) {
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(argument);
        for (const QDBusObjectPath &path : paths)
            if (path.path() != u"/")
                return true;
    }
    return false;
}

} // namespace overbrow
