#pragma once

// Global hot keys on an X11 session: each chord is a passive grab of its key with its
// modifiers on the root window, over a connection of its own, so the grab holds whatever
// window has the focus. The same chord is also grabbed with Caps Lock and Num Lock on, which
// the user does not count as other modifiers.

#include "Overbrow/Platform/GlobalHotKeyService.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace overbrow {

class X11HotKeys : public QObject, public GlobalHotKeyService {
public:
    // Uses the display named by $DISPLAY, or the given name.
    explicit X11HotKeys(std::optional<std::string_view> displayName = std::nullopt);
    ~X11HotKeys() override;

    int installHandler(Pressed pressed) override;
    void removeHandler() override;
    int registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                       Ref &ref) override;
    void unregisterHotKey(Ref ref) override;

    // The X key symbol of a macOS virtual key code of the chord table; 0 for other codes.
    static unsigned long keySymbol(std::uint32_t keyCode);
    // The X modifier mask of a Carbon modifier mask (control, option, shift, command).
    static unsigned int modifierMask(std::uint32_t carbonModifiers);

private:
    struct Grab {
        int keycode = 0;
        unsigned int modifiers = 0;
        HotKeyID id;
    };

    void readEvents();
    void ungrab(const Grab &grab);

    std::optional<std::string> displayName_;
    Display *display_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    Pressed pressed_;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
};

} // namespace overbrow
