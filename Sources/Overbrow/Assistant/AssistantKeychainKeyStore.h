#pragma once

// The API keys in the user's keyring: one item per provider under the service
// "app.vantrel.assistant", the provider's raw value as its account, the key's UTF-8 bytes as
// its secret. It holds no state of its own: every call asks the keyring.

#include "Overbrow/Assistant/AssistantKeyStoring.h"

#include <memory>

namespace overbrow {

class SecretStore;

class AssistantKeychainKeyStore : public AssistantKeyStoring {
public:
    // Over the process's keyring.
    AssistantKeychainKeyStore();
    explicit AssistantKeychainKeyStore(std::shared_ptr<SecretStore> secrets);

    static QString service();

    // An empty key is refused and leaves the stored one; a refused write leaves it too.
    QCoro::Task<std::expected<void, AssistantFailure>> setKey(QString key,
                                                              AssistantProviderID id) override;
    QCoro::Task<std::expected<void, AssistantFailure>> clearKey(AssistantProviderID id) override;
    bool hasKey(AssistantProviderID id) const override;
    // Bytes that are not UTF-8 are read with replacement characters.
    QCoro::Task<std::optional<QString>> key(AssistantProviderID id) const override;

private:
    std::shared_ptr<SecretStore> secrets_;
};

} // namespace overbrow
