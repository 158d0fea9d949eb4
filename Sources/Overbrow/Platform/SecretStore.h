#pragma once

// The user's keyring, as the places that keep a secret reach it: one secret per service and
// account. Writing, reading and removing may wait on the keyring (it can ask the user to
// unlock it); whether an item exists is asked without reading its secret or unlocking
// anything. Nothing here logs or returns a secret except read().

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace overbrow {

// Why the keyring refused: the keyring library's code and its own words (never the secret).
struct SecretStoreFailure {
    int code = 0;
    QString description;
    bool operator==(const SecretStoreFailure &) const = default;
};

// What a read found: the secret, or nothing (no item), or the keyring's refusal.
struct SecretStoreRead {
    std::optional<QByteArray> secret;
    std::optional<SecretStoreFailure> failure;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores the secret over the item's earlier one, in place: a refused write leaves the
    // earlier secret as it was.
    virtual QCoro::Task<std::expected<void, SecretStoreFailure>>
    write(QString service, QString account, QByteArray secret) = 0;
    virtual QCoro::Task<SecretStoreRead> read(QString service, QString account) = 0;
    // Removes the item; an item that is not there counts as removed.
    virtual QCoro::Task<std::expected<void, SecretStoreFailure>> remove(QString service,
                                                                        QString account) = 0;
    // Whether the item exists; false when the keyring cannot be asked.
    virtual bool has(const QString &service, const QString &account) const = 0;

    // The keyring of this process: the desktop session's Secret Service, unless another store
    // was installed in its place.
    static std::shared_ptr<SecretStore> shared();
    // Puts a store in place of the session's (tests and the gallery); none restores it.
    static void setShared(std::shared_ptr<SecretStore> store);
};

} // namespace overbrow
