#pragma once

// What the chat and the settings pane work with: the per-provider choices in the preferences,
// the keys in the keyring and the HTTP transport. The views take the standard ones unless they
// are given others.

#include "Overbrow/Assistant/AssistantConfigStore.h"

#include <memory>

namespace overbrow {

class AssistantKeyStoring;
class AssistantTransport;

struct AssistantServices {
    AssistantConfigStore configStore;
    std::shared_ptr<AssistantKeyStoring> keyStore;
    std::shared_ptr<AssistantTransport> transport;

    // The standard preferences, the keyring, and a transport of 30 seconds and 1 MiB.
    static AssistantServices standard();
};

} // namespace overbrow
