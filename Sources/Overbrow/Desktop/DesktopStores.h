#pragma once

// What the desktop main window's own pages read and write: the notch store, the approval
// centre, the follow-up queue, the seven-day history with the receipts, the local policy, the
// user defaults, the assistant's stores, the hot-key registrar and the awareness controller's
// interval. The window uses the process-wide ones; tests give their own.

#include <functional>

namespace overbrow {

class AppStore;
class ApprovalCenter;
class GlobalHotkeys;
class HistoryStore;
class LocalPolicyStore;
class NotificationHub;
class PromptQueue;
class ReceiptsStore;
class UserDefaults;
struct AssistantServices;

struct DesktopStores {
    AppStore &store;
    ApprovalCenter &center;
    PromptQueue &queue;
    HistoryStore &history;
    const ReceiptsStore &receipts;
    const LocalPolicyStore &policy;
    UserDefaults &defaults;
    NotificationHub &hub;
    const GlobalHotkeys &hotkeys;
    // The assistant's preferences, keyring and transport, made when a page needs them.
    std::function<AssistantServices()> assistant;
    // Has the awareness controller apply the stored check interval.
    std::function<void()> applyCheckSetting;

    // The process-wide stores around the shared notch store, or around `store`.
    static DesktopStores shared();
    static DesktopStores shared(AppStore &store);
};

} // namespace overbrow
