#include "Overbrow/Platform/GlobalHotKeyService.h"

#include "Overbrow/Platform/X11/X11HotKeys.h"
#include "Overbrow/Platform/X11/X11Session.h"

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

} // namespace

GlobalHotKeyService &GlobalHotKeyService::system() {
    static GlobalHotKeyService *service =
        x11SessionAvailable() ? static_cast<GlobalHotKeyService *>(new X11HotKeys)
                              : static_cast<GlobalHotKeyService *>(new UnavailableHotKeys);
    return *service;
}

} // namespace overbrow
