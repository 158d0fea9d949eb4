#pragma once

// Where the assistant's API keys live. Writes and reads may wait on the keyring (it can ask
// the user to unlock it), so they are tasks; whether a key exists is answered at once.

#include "Overbrow/Assistant/AssistantProviderError.h"
#include "Overbrow/Assistant/AssistantProviderID.h"

#include <QCoroTask>
#include <QString>

#include <expected>
#include <optional>

namespace overbrow {

class AssistantKeyStoring {
public:
    virtual ~AssistantKeyStoring() = default;

    // Stores the key for the provider over any earlier one.
    virtual QCoro::Task<std::expected<void, AssistantFailure>> setKey(QString key,
                                                                      AssistantProviderID id) = 0;
    // Removes the provider's key; no key is no error.
    virtual QCoro::Task<std::expected<void, AssistantFailure>> clearKey(AssistantProviderID id) = 0;
    virtual bool hasKey(AssistantProviderID id) const = 0;
    // The stored key, or none (a lookup that fails gives none too).
    virtual QCoro::Task<std::optional<QString>> key(AssistantProviderID id) const = 0;
};

} // namespace overbrow
