/*
 * Turns hot key chords into key grabs on the X root window, and key presses back into callbacks.
 * installHandler opens a separate display connection and watches its socket; registerHotKey then
 * translates a chord, grabs it and records it in grabs_, which readEvents searches on each key
 * press. The handler has to come first: without an open display, registration is refused.
 * removeHandler releases the grabs and closes the connection, and the destructor calls it.
 */
#include "Overbrow/Platform/X11/X11HotKeys.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace overbrow {

namespace {

// Errors of a grab arrive asynchronously; the handler keeps the first one of the request
// being checked.
thread_local int g_grabError = 0;

int keepGrabError(Display *, XErrorEvent *event) {
    if (!g_grabError)
        g_grabError = event->error_code;
    return 0;
}

// The map holds eight rows of max_keypermod key codes, and a row's index is the modifier's bit:
// Num Lock found in row 4 gives 1 << 4, which is Mod2Mask. That is also the fallback when no row
// has it.
unsigned int numLockMask(Display *display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    unsigned int mask = 0;
    if (XModifierKeymap *map = XGetModifierMapping(display)) {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (numLock && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    mask = 1u << modifier;
        XFreeModifiermap(map);
    }
    return mask ? mask : Mod2Mask;
}

// The chord as typed with Caps Lock, Num Lock, both or neither.
std::array<unsigned int, 4> lockVariants(Display *display, unsigned int modifiers) {
    const unsigned int num = numLockMask(display);
    return {modifiers, modifiers | LockMask, modifiers | num, modifiers | LockMask | num};
}

} // namespace

X11HotKeys::X11HotKeys(std::optional<std::string_view> displayName) {
    if (displayName)
        displayName_ = std::string(*displayName);
}

X11HotKeys::~X11HotKeys() {
    removeHandler();
}

// The result is a symbol, not a position: code 40 gives XK_k, and registerHotKey then grabs
// whichever key the current layout has for k.
unsigned long X11HotKeys::keySymbol(std::uint32_t keyCode) {
    switch (keyCode) {
    case 0:
        return XK_a;
    case 1:
        return XK_s;
    case 8:
        return XK_c;
    case 9:
        return XK_v;
    case 11:
        return XK_b;
    case 17:
        return XK_t;
    case 35:
        return XK_p;
    case 36:
        return XK_Return;
    case 40:
        return XK_k;
    case 49:
        return XK_space;
    case 125:
        return XK_Down;
    case 126:
        return XK_Up;
    default:
        return 0;
    }
}

unsigned int X11HotKeys::modifierMask(std::uint32_t carbonModifiers) {
    // For example, 768 is 512 + 256 and gives ShiftMask | Mod4Mask.
    unsigned int mask = 0;
    if (carbonModifiers & controlKey)
        mask |= ControlMask;
    if (carbonModifiers & optionKey)
        mask |= Mod1Mask;
    if (carbonModifiers & 512) // shift
        mask |= ShiftMask;
    if (carbonModifiers & 256) // command: the Super key here
        mask |= Mod4Mask;
    return mask;
}

int X11HotKeys::installHandler(Pressed pressed) {
    // A repeated call keeps the open connection and the callback from the first one.
    if (display_)
        return noErr;
    display_ = XOpenDisplay(displayName_ ? displayName_->c_str() : nullptr);
    if (!display_)
        return unavailable;
    pressed_ = std::move(pressed);
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return noErr;
}

void X11HotKeys::removeHandler() {
    if (!display_)
        return;
    // Ungrabbing needs the display, and the notifier watches its socket, so both are dealt with
    // before XCloseDisplay.
    for (const auto &[ref, grab] : grabs_)
        ungrab(grab);
    grabs_.clear();
    delete notifier_;
    notifier_ = nullptr;
    XCloseDisplay(display_);
    display_ = nullptr;
    pressed_ = nullptr;
}

int X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                               Ref &ref) {
    if (!display_)
        return unavailable;
    const unsigned long symbol = keySymbol(keyCode);
    const int keycode = symbol ? XKeysymToKeycode(display_, symbol) : 0;
    if (!keycode)
        return BadValue;
    const Grab grab{keycode, modifierMask(modifiers), id};
    const Window root = DefaultRootWindow(display_);
    // Errors of earlier requests reach the previous handler here and are not taken for a failed
    // grab.
    XSync(display_, False);
    g_grabError = 0;
    // Xlib's default handler ends the process on an error, such as the one for a chord another
    // client has grabbed. The handler is process-wide, so the previous one is put back right after
    // the check.
    const auto previous = XSetErrorHandler(keepGrabError);
    for (const unsigned int variant : lockVariants(display_, grab.modifiers))
        XGrabKey(display_, keycode, variant, root, False, GrabModeAsync, GrabModeAsync);
    // Grabs are sent without a reply; this waits until the server has handled every variant, so
    // their errors are in.
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (const int error = std::exchange(g_grabError, 0)) {
        ungrab(grab); // drop the variants that did go through
        XSync(display_, False);
        return error;
    }
    ref = nextRef_++;
    grabs_.emplace(ref, grab);
    // Events read into Xlib's queue while waiting for the reply leave no data on the socket.
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
    return noErr;
}

void X11HotKeys::unregisterHotKey(Ref ref) {
    const auto found = grabs_.find(ref);
    if (found == grabs_.end() || !display_)
        return;
    ungrab(found->second);
    XSync(display_, False);
    grabs_.erase(found);
}

void X11HotKeys::ungrab(const Grab &grab) {
    const Window root = DefaultRootWindow(display_);
    for (const unsigned int variant : lockVariants(display_, grab.modifiers))
        XUngrabKey(display_, grab.keycode, variant, root);
}

void X11HotKeys::readEvents() {
    const unsigned int locks = LockMask | numLockMask(display_);
    const unsigned int counted = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    while (display_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress)
            continue;
        const int keycode = static_cast<int>(event.xkey.keycode);
        // Lock bits and mouse button bits are dropped: Control with Num Lock on Mod2 arrives as 20
        // and is compared as 4.
        const unsigned int state = event.xkey.state & ~locks & counted;
        for (const auto &[ref, grab] : grabs_)
            if (grab.keycode == keycode && grab.modifiers == state && pressed_)
                pressed_(grab.id);
    }
}

} // namespace overbrow
