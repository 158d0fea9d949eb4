/*
 * Binds the desktop pages to the process-wide stores by filling one aggregate, mostly of
 * references, so a copy of it still points at the same objects. The assistant services and the
 * awareness controller sit behind callables instead, and neither is asked for until a page calls
 * them.
 */
#include "Overbrow/Desktop/DesktopStores.h"

#include "Overbrow/Assistant/AssistantServices.h"
#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/StoreAwarenessHost.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/GlobalHotkeys.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/LocalPolicyStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"

namespace overbrow {

DesktopStores DesktopStores::shared() {
    return shared(AppStore::shared());
}

// Only the notch store comes from the argument; the other members stay process-wide whichever
// store is passed.
DesktopStores DesktopStores::shared(AppStore &store) {
    // The initializers are positional, so they must follow the member order of the struct.
    return DesktopStores{
        store,
        ApprovalCenter::shared(),
        PromptQueue::shared(),
        HistoryStore::shared(),
        ReceiptsStore::defaultStore(),
        LocalPolicyStore::defaultStore(),
        UserDefaults::standard(),
        NotificationHub::shared(),
        GlobalHotkeys::shared(),
        [] { return AssistantServices::standard(); },
        [] {
            // The shared notch store's host, made on first use.
            if (const auto host = StoreAwarenessHost::of(AppStore::shared()))
                host->controller().applyCheckSetting();
        },
    };
}

} // namespace overbrow
