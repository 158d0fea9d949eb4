#pragma once

// The notch shell's table of twelve system-wide chords on control+option, three of them wired
// to actions that open the notch at a tab and nine listed with why they are not registered;
// the registrar of the wired chords, the status line for the settings pane, and the words of
// an approval card's keys and actions. The registrar is touched on the main thread only.

#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Platform/GlobalHotKeyService.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace overbrow {

class AppStore;

enum class HotkeyModifierSet { controlOption };

namespace HotkeyModifiers {
inline constexpr std::string_view display = "\u2303\u2325";
inline constexpr std::uint32_t carbonFlags = 6144; // control 4096 + option 2048
std::string_view rawValue(HotkeyModifierSet set);
std::optional<HotkeyModifierSet> fromRawValue(std::string_view raw);
} // namespace HotkeyModifiers

enum class HotkeyWiredAction { openSearch, showApproval, openAskComposer };

struct RecoveredHotkey {
    struct Disposition {
        enum class Kind { wired, deferred };
        Kind kind = Kind::deferred;
        HotkeyWiredAction action = HotkeyWiredAction::openSearch; // for `wired`
        std::string reason;                                       // for `deferred`

        static Disposition wired(HotkeyWiredAction action) { return {Kind::wired, action, {}}; }
        static Disposition deferred(std::string reason) {
            return {Kind::deferred, HotkeyWiredAction::openSearch, std::move(reason)};
        }
        bool operator==(const Disposition &other) const {
            return kind == other.kind &&
                   (kind == Kind::wired ? action == other.action : reason == other.reason);
        }
    };

    std::string id;
    std::string title;
    std::string key;
    std::uint32_t keyCode = 0;
    HotkeyModifierSet modifiers = HotkeyModifierSet::controlOption;
    Disposition disposition;

    bool operator==(const RecoveredHotkey &) const = default;
};

namespace RecoveredHotkeyTable {
const std::vector<RecoveredHotkey> &all();
std::vector<RecoveredHotkey> wired();
std::vector<std::pair<RecoveredHotkey, std::string>> deferred();

namespace KeyCodes {
inline constexpr std::uint32_t a = 0, s = 1, c = 8, v = 9, b = 11, t = 17, p = 35, k = 40,
                               returnKey = 36, space = 49, down = 125, up = 126;
} // namespace KeyCodes
} // namespace RecoveredHotkeyTable

struct HotkeyStatusPresentation {
    std::string value;
    bool ok = false;
    std::vector<std::string> details;

    static std::optional<HotkeyStatusPresentation> make(const std::vector<std::string> &issues,
                                                        std::int64_t registeredCount,
                                                        std::int64_t wiredCount);
    bool operator==(const HotkeyStatusPresentation &) const = default;
};

enum class ApprovalCardKey {
    escape,
    commandReturn,
    commandDelete,
    optionReturn,
    commandOptionReturn
};
enum class ApprovalCardAction { close, allow, deny, allowAlways, allowAlwaysFromMainWindow };
std::string_view display(ApprovalCardKey key);
std::optional<HookApprovalDecision> hookApprovalDecision(ApprovalCardAction action);

// A pressed chord as the event manager hands it over: its direct-object hot-key id, when
// the event carried one.
struct HotKeyPressedEvent {
    std::optional<HotKeyID> directObject;
};

class GlobalHotkeys {
public:
    static constexpr std::uint32_t signature = 0x41525348; // 'ARSH'
    static constexpr int eventNotHandledErr = -9874;
    static constexpr int eventParameterNotFoundErr = -9870;

    // The one registrar, over this session's hot-key service and the notch store.
    static GlobalHotkeys &shared();
    GlobalHotkeys(GlobalHotKeyService &service, std::function<AppStore &()> store);
    ~GlobalHotkeys();
    GlobalHotkeys(const GlobalHotkeys &) = delete;
    GlobalHotkeys &operator=(const GlobalHotkeys &) = delete;

    void install();
    void uninstall();

    bool installed() const { return installed_; }
    const std::vector<std::string> &registeredIDs() const { return registeredIDs_; }
    const std::vector<std::string> &issues() const { return issues_; }
    const std::map<std::uint32_t, RecoveredHotkey> &wiredRows() const { return wiredRows_; }

    // The handler of pressed chords: the event manager's statuses (0 when handled).
    static int handleHotKeyEvent(const HotKeyPressedEvent *event, GlobalHotkeys *userData);

private:
    void perform(HotkeyWiredAction action);

    GlobalHotKeyService &service_;
    std::function<AppStore &()> store_;
    bool installed_ = false;
    std::vector<std::optional<GlobalHotKeyService::Ref>> hotKeyRefs_;
    bool eventHandler_ = false;
    std::map<std::uint32_t, RecoveredHotkey> wiredRows_;
    std::vector<std::string> registeredIDs_;
    std::vector<std::string> issues_;
};

} // namespace overbrow
