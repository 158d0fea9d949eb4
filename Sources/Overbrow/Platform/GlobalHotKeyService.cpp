#include "Overbrow/Platform/GlobalHotKeyService.h"

#include "Overbrow/Platform/X11/X11HotKeys.h"

#include <QtGlobal>

namespace overbrow {

namespace {

// Where no program may listen to the keys typed into others: every step says so.
class UnavailableHotKeys : public GlobalHotKeyService {
public:
    int installHandler(Pressed) override { return unavailable; }
    void removeHandler() override {}
    int registerHotKey(std::uint32_t, std::uint32_t, HotKeyID, Ref &) override {
        return unavailable;
    }
    void unregisterHotKey(Ref) override {}
};

bool waylandSession() {
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
}

} // namespace

GlobalHotKeyService &GlobalHotKeyService::system() {
    // A Wayland session's X server sees only the keys typed into its own clients, so a grab
    // there would look registered and never fire.
    static GlobalHotKeyService *service =
        waylandSession() || !qEnvironmentVariableIsSet("DISPLAY")
            ? static_cast<GlobalHotKeyService *>(new UnavailableHotKeys)
            : static_cast<GlobalHotKeyService *>(new X11HotKeys);
    return *service;
}

} // namespace overbrow
