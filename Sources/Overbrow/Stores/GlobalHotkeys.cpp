/*
 * Keeps the table of chords, registers its wired rows with the hot-key service and turns a press
 * into requests to the app store. Installing sets the press handler first and then registers each
 * wired row under its index, which the service hands back as the id of a press. The static handler
 * looks that id up in the map of registered rows, and the row's action decides the tab that is
 * requested. Uninstalling undoes all of this and lets a later install run again. Failures are
 * collected as sentences, the form in which the status line takes its issues.
 */
#include "Overbrow/Stores/GlobalHotkeys.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Stores/AppStore.h"

namespace overbrow {

// The argument is not read because the enum has a single value; a second one needs a case here and
// in `fromRawValue`.
std::string_view HotkeyModifiers::rawValue(HotkeyModifierSet) {
    return "controlOption";
}

// The match is exact and case-sensitive, so an empty or unknown word gives nothing.
std::optional<HotkeyModifierSet> HotkeyModifiers::fromRawValue(std::string_view raw) {
    if (raw == "controlOption")
        return HotkeyModifierSet::controlOption;
    return std::nullopt;
}

// Built on the first call and then kept, so the reference stays valid. Row order matters:
// `wired()` keeps it, and `install()` uses the position there as the hot-key id.
const std::vector<RecoveredHotkey> &RecoveredHotkeyTable::all() {
    using D = RecoveredHotkey::Disposition;
    using namespace KeyCodes;
    constexpr auto co = HotkeyModifierSet::controlOption;
    // The third column is the text shown in messages and the fourth is the code that gets
    // registered, so the two have to change together. Code 0 is the key A, not a missing key.
    static const std::vector<RecoveredHotkey> table{
        {"ask-about-screen", "Ask about the screen", "A", a, co,
         D::deferred("Lens (ask about what is on screen) is not built \u2014 the shell never "
                     "reads the screen; deferred with the audit's Lens wave")},
        {"text-grab", "Text grab", "T", t, co,
         D::deferred("Lens text extraction is not built \u2014 no screen capture, no OCR; "
                     "deferred with the audit's Lens wave")},
        {"screenshot-shelf", "Screenshot to the shelf", "S", s, co,
         D::deferred("Screenshot capture is not built; the shelf accepts drops but never "
                     "captures \u2014 deferred with the audit's capture wave")},
        {"colour-picker", "Colour picker", "C", c, co,
         D::deferred("The colour picker does not exist; deferred with the audit's Lens wave")},
        {"kill-the-hog", "Kill the hog", "K", k, co,
         D::deferred("No CPU watchdog exists to identify 'the hog'; a kill shortcut with no "
                     "identification model would be dangerous \u2014 deferred")},
        {"bookmark", "Bookmark", "B", b, co, D::deferred("No bookmark store exists; deferred")},
        {"hold-to-talk", "Hold to talk", "V", v, co,
         D::deferred(DesktopWords::reword(
             "No on-device speech pipeline exists in this shell; a registered "
             "hold-to-talk that records nothing would swallow \u2303\u2325V system-wide "
             "for nothing \u2014 deferred-unregistered"))},
        {"talk-to-assistant", "Talk to the assistant", "Return", returnKey, co,
         D::wired(HotkeyWiredAction::openAskComposer)},
        {"search", "Search", "Space", space, co, D::wired(HotkeyWiredAction::openSearch)},
        {"show-approval", "Show approval", "P", p, co, D::wired(HotkeyWiredAction::showApproval)},
        {"tuck-window", "Tuck the front window", "\u2193", down, co,
         D::deferred(DesktopWords::reword(
             "The caught-window tuck (AXWindowSystem, \u00a71.3) is not built; "
             "DragCatch is a pasteboard shelf only. Registered-but-inert was rejected: "
             "swallowing \u2303\u2325\u2193 system-wide while the feature does not exist "
             "is worse than not registering"))},
        {"bring-window-back", "Bring a tucked window back", "\u2191", up, co,
         D::deferred("Same as tuck-window \u2014 the stash has no entries and no restore path; "
                     "deferred with the caught-window wave")},
    };
    return table;
}

// Copies in table order, which gives talk-to-assistant id 0, search id 1 and show-approval id 2 in
// `install()`.
std::vector<RecoveredHotkey> RecoveredHotkeyTable::wired() {
    std::vector<RecoveredHotkey> rows;
    for (const auto &row : all())
        if (row.disposition.kind == RecoveredHotkey::Disposition::Kind::wired)
            rows.push_back(row);
    return rows;
}

std::vector<std::pair<RecoveredHotkey, std::string>> RecoveredHotkeyTable::deferred() {
    std::vector<std::pair<RecoveredHotkey, std::string>> rows;
    for (const auto &row : all())
        if (row.disposition.kind == RecoveredHotkey::Disposition::Kind::deferred)
            rows.emplace_back(row, row.disposition.reason);
    return rows;
}

std::optional<HotkeyStatusPresentation>
HotkeyStatusPresentation::make(const std::vector<std::string> &issues, std::int64_t registeredCount,
                               std::int64_t wiredCount) {
    // Without issues there is a line only when every wired chord is registered, as with 3 of 3.
    // Before an install, 0 of 3 with no issues gives nothing rather than a false alarm.
    if (issues.empty()) {
        if (wiredCount > 0 && registeredCount == wiredCount)
            return HotkeyStatusPresentation{"All shortcuts registered", true, {}};
        return std::nullopt;
    }
    // With 2 of 3 registered and one issue this reads "2 of 3 shortcuts registered — 1 problem".
    // The problems are counted from the issues, not from the difference: a failed handler leaves 0
    // of 3 with a single problem.
    return HotkeyStatusPresentation{
        std::to_string(registeredCount) + " of " + std::to_string(wiredCount) +
            " shortcuts registered \u2014 " + std::to_string(issues.size()) +
            (issues.size() == 1 ? " problem" : " problems"),
        false, issues};
}

// The views point at string literals, so they stay valid after the call.
std::string_view display(ApprovalCardKey key) {
    switch (key) {
    case ApprovalCardKey::escape:
        return "Esc";
    case ApprovalCardKey::commandReturn:
        return "\u2318\u21a9";
    case ApprovalCardKey::commandDelete:
        return "\u2318\u232b";
    case ApprovalCardKey::optionReturn:
        return "\u2325\u21a9";
    case ApprovalCardKey::commandOptionReturn:
        return "\u2318\u2325\u21a9";
    }
    return {};
}

// Nothing means that the action carries no decision, which is the case for closing the card. Both
// "always" actions give the same session-wide decision.
std::optional<HookApprovalDecision> hookApprovalDecision(ApprovalCardAction action) {
    switch (action) {
    case ApprovalCardAction::close:
        return std::nullopt;
    case ApprovalCardAction::allow:
        return HookApprovalDecision::allowOnce();
    case ApprovalCardAction::deny:
        return HookApprovalDecision::deny(std::nullopt);
    case ApprovalCardAction::allowAlways:
    case ApprovalCardAction::allowAlwaysFromMainWindow:
        return HookApprovalDecision::allowAlwaysSession();
    }
    return std::nullopt;
}

// The registrar is never deleted, so its destructor does not run at exit. The store comes as a
// function, which puts off `AppStore::shared()` until the first press.
GlobalHotkeys &GlobalHotkeys::shared() {
    static GlobalHotkeys *hotkeys = new GlobalHotkeys(
        GlobalHotKeyService::system(), []() -> AppStore & { return AppStore::shared(); });
    return *hotkeys;
}

// The service is held by reference and must outlive this object, since the destructor still calls
// it.
GlobalHotkeys::GlobalHotkeys(GlobalHotKeyService &service, std::function<AppStore &()> store)
    : service_(service), store_(std::move(store)) {}

// The installed handler holds a raw `this`, so it has to be removed before the members go away.
GlobalHotkeys::~GlobalHotkeys() {
    uninstall();
}

void GlobalHotkeys::install() {
    if (installed_)
        return;
    // Set before anything can fail: a failed install is not retried by a second call.
    installed_ = true;
    const int handlerStatus = service_.installHandler([this](const HotKeyID &id) {
        const HotKeyPressedEvent event{id};
        handleHotKeyEvent(&event, this);
    });
    // Without a handler no press could arrive, so no chord is registered. `eventHandler_` stays
    // false, which keeps `uninstall()` from removing a handler that was never set.
    if (handlerStatus != GlobalHotKeyService::noErr) {
        issues_.push_back(DesktopWords::reword(
            "Global hotkey handler failed to install (OSStatus " + std::to_string(handlerStatus) +
            ") \u2014 " + "no global binding is registered; the notch itself still works"));
        return;
    }
    eventHandler_ = true;
    const auto rows = RecoveredHotkeyTable::wired();
    // The id is the index among the wired rows, not in the full table. A chord that fails adds an
    // issue and the loop goes on with the next one.
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const RecoveredHotkey &row = rows[i];
        GlobalHotKeyService::Ref ref = 0;
        const int status =
            service_.registerHotKey(row.keyCode, HotkeyModifiers::carbonFlags, {signature, i}, ref);
        if (status == GlobalHotKeyService::noErr) {
            hotKeyRefs_.push_back(ref);
            // Filled only after a successful registration, so `handleHotKeyEvent` finds rows for
            // registered chords alone.
            wiredRows_[i] = row;
            registeredIDs_.push_back(row.id);
        } else {
            issues_.push_back(DesktopWords::reword(
                row.title + " (\u2303\u2325" + row.key + ") could not be registered " +
                "(OSStatus " + std::to_string(status) +
                ") \u2014 the chord may be taken by another app"));
        }
    }
}

// The chords go before the handler that serves them. A second call finds no refs and no handler
// and leaves the service alone.
void GlobalHotkeys::uninstall() {
    for (const auto &ref : hotKeyRefs_)
        if (ref)
            service_.unregisterHotKey(*ref);
    hotKeyRefs_.clear();
    wiredRows_.clear();
    registeredIDs_.clear();
    if (eventHandler_) {
        service_.removeHandler();
        eventHandler_ = false;
    }
    installed_ = false;
}

// The event is checked before the receiver: an event without an id gives the parameter error even
// when `userData` is null.
int GlobalHotkeys::handleHotKeyEvent(const HotKeyPressedEvent *event, GlobalHotkeys *userData) {
    if (!event)
        return eventNotHandledErr;
    if (!event->directObject)
        return eventParameterNotFoundErr;
    if (!userData)
        return eventNotHandledErr;
    // The signature is not compared: the id alone picks the row.
    const auto row = userData->wiredRows_.find(event->directObject->id);
    // An id without a row performs nothing, yet the press is still reported as handled.
    if (row != userData->wiredRows_.end() &&
        row->second.disposition.kind == RecoveredHotkey::Disposition::Kind::wired)
        userData->perform(row->second.disposition.action);
    return GlobalHotKeyService::noErr;
}

// The store is fetched anew for each press. Search leads to the search tab; the other two actions
// both lead to the agents tab.
void GlobalHotkeys::perform(HotkeyWiredAction action) {
    AppStore &store = store_();
    store.requestOpenNotch();
    store.requestNotchTab(action == HotkeyWiredAction::openSearch ? NotchTab::search
                                                                  : NotchTab::agents);
}

} // namespace overbrow
