#pragma once

// System-wide key chords. A chord is named as the notch shell's chord table names it: a key
// by its macOS virtual key code and the modifiers by their Carbon mask (control 4096, option
// 2048), so the table stays one table; each platform maps them to its own keys. Pressed chords
// reach the one installed handler on the main thread. Statuses follow the event manager's
// convention: 0 is success, any other number says why not.

#include <cstdint>
#include <functional>
#include <memory>

namespace overbrow {

struct HotKeyID {
    std::uint32_t signature = 0; // a four-character code
    std::uint32_t id = 0;
    bool operator==(const HotKeyID &) const = default;
};

class GlobalHotKeyService {
public:
    using Pressed = std::function<void(const HotKeyID &)>;
    using Ref = std::uint64_t;

    static constexpr int noErr = 0;
    // No display server that lets one program receive keys typed into others (no X11 session,
    // or a Wayland session whose X server sees only its own clients' keys).
    static constexpr int unavailable = -1;
    static constexpr std::uint32_t controlKey = 4096;
    static constexpr std::uint32_t optionKey = 2048;

    virtual ~GlobalHotKeyService() = default;

    virtual int installHandler(Pressed pressed) = 0;
    virtual void removeHandler() = 0;
    // On success `ref` names the registration for `unregisterHotKey`.
    virtual int registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                               Ref &ref) = 0;
    virtual void unregisterHotKey(Ref ref) = 0;

    // The chords of this session's display server: X11 grabs on the root window, or, where
    // there is no X11 session, a service whose every step reports `unavailable`.
    static GlobalHotKeyService &system();
};

} // namespace overbrow
