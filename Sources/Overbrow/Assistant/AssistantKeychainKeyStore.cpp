/*
 * Keeps each provider's API key as one keyring item, addressed by the fixed service name plus the
 * provider's raw value. Storing, clearing and reading are coroutines that wait on the secret
 * store, while the existence check asks it with the same pair and answers at once. A refused write
 * or removal comes back as a failure with the keyring's code; a read without a secret comes back
 * as no key.
 */
#include "Overbrow/Assistant/AssistantKeychainKeyStore.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Platform/SecretStore.h"

namespace overbrow {

namespace {

// The refusal as the user reads it: the keyring's code, never its words (they may quote
// what was being stored).
AssistantFailure refusal(const char *what, const SecretStoreFailure &failure) {
    // Only the fixed phrase is reworded; the code is appended after it, so code 7 ends the message
    // with " (Secret Service error 7)".
    return AssistantProviderError::network(DesktopWords::reword(QString::fromLatin1(what)) +
                                           QStringLiteral(" (Secret Service error ") +
                                           QString::number(failure.code) + u')');
}

} // namespace

AssistantKeychainKeyStore::AssistantKeychainKeyStore()
    : AssistantKeychainKeyStore(SecretStore::shared()) {}

AssistantKeychainKeyStore::AssistantKeychainKeyStore(std::shared_ptr<SecretStore> secrets)
    : secrets_(std::move(secrets)) {}

QString AssistantKeychainKeyStore::service() {
    // Part of every item's address: keys stored under another text would no longer be found.
    return QStringLiteral("app.vantrel.assistant");
}

QCoro::Task<std::expected<void, AssistantFailure>>
AssistantKeychainKeyStore::setKey(QString key, AssistantProviderID id) {
    if (key.isEmpty())
        co_return std::unexpected(
            AssistantProviderError::notConfigured(QStringLiteral("an empty key cannot be stored")));
    // This copy lives in the coroutine's frame and keeps the secret store alive across the wait,
    // even if this object goes away meanwhile. Nothing after the co_await reads a member.
    const std::shared_ptr<SecretStore> secrets = secrets_;
    // The arguments are named: g++ 12 can mishandle temporaries in an awaited call.
    QString account = AssistantProviderIDs::rawValue(id);
    QByteArray secret = key.toUtf8();
    auto written = co_await secrets->write(service(), std::move(account), std::move(secret));
    if (!written)
        co_return std::unexpected(refusal("Keychain write failed", written.error()));
    co_return {};
}

QCoro::Task<std::expected<void, AssistantFailure>>
AssistantKeychainKeyStore::clearKey(AssistantProviderID id) {
    const std::shared_ptr<SecretStore> secrets = secrets_;
    QString account = AssistantProviderIDs::rawValue(id);
    auto removed = co_await secrets->remove(service(), std::move(account));
    if (!removed)
        co_return std::unexpected(refusal("Keychain delete failed", removed.error()));
    co_return {};
}

bool AssistantKeychainKeyStore::hasKey(AssistantProviderID id) const {
    return secrets_->has(service(), AssistantProviderIDs::rawValue(id));
}

QCoro::Task<std::optional<QString>> AssistantKeychainKeyStore::key(AssistantProviderID id) const {
    const std::shared_ptr<SecretStore> secrets = secrets_;
    QString account = AssistantProviderIDs::rawValue(id);
    const SecretStoreRead read = co_await secrets->read(service(), std::move(account));
    // The reason is dropped here, so a caller cannot tell a failed lookup from a missing key.
    if (!read.secret)
        co_return std::nullopt;
    co_return Text::fromUtf8Lossy(*read.secret);
}

} // namespace overbrow
