#pragma once

// The freedesktop Secret Service of the session bus (GNOME Keyring, KeePassXC and the like),
// through qtkeychain for the secrets themselves. Presence is a SearchItems call of its own on
// the attributes qtkeychain stores, which lists item paths only.

#include "Overbrow/Platform/SecretStore.h"

namespace overbrow {

class SecretServiceStore : public SecretStore {
public:
    QCoro::Task<std::expected<void, SecretStoreFailure>> write(QString service, QString account,
                                                               QByteArray secret) override;
    QCoro::Task<SecretStoreRead> read(QString service, QString account) override;
    QCoro::Task<std::expected<void, SecretStoreFailure>> remove(QString service,
                                                                QString account) override;
    bool has(const QString &service, const QString &account) const override;

    // How long has() waits for the Secret Service before it answers false.
    static constexpr int presenceTimeoutMs = 2000;
};

} // namespace overbrow
