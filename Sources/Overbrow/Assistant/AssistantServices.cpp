/*
 * Assembles the standard services. Each call creates a new key store and transport; copies of one
 * result share them through their pointers, while the results of two calls do not.
 */
#include "Overbrow/Assistant/AssistantServices.h"

#include "Overbrow/Assistant/AssistantKeychainKeyStore.h"
#include "Overbrow/Assistant/URLSessionAssistantTransport.h"
#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

AssistantServices AssistantServices::standard() {
    return {AssistantConfigStore(UserDefaults::standard()),
            std::make_shared<AssistantKeychainKeyStore>(),
            std::make_shared<URLSessionAssistantTransport>(
                URLSessionAssistantTransport::standardTimeout,
                URLSessionAssistantTransport::standardMaxBodyBytes)};
}

} // namespace overbrow
