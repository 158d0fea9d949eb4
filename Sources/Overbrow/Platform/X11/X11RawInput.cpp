/*
 * Reads raw pointer and Escape input from a private X connection and hands it to the callbacks
 * moved, primaryButton and escape. open connects and checks the server, then select says which
 * events to send; without a connection select has no effect. readEvents drains the queue through
 * handle, which folds motion into one pending flag and flushes it before a button or Escape is
 * reported, so the order is kept. Since these callbacks may close or delete the object, readEvents
 * and handle check for both before going on.
 */
#include "Overbrow/Platform/X11/X11RawInput.h"

#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace overbrow {

namespace {

constexpr std::uint32_t kEscapeSymbol = 0xff1b;

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// XInput 2's events travel as generic events: a server without them never sends any.
bool hasGenericEvents(xcb_connection_t *c) {
    static constexpr char name[] = "Generic Event Extension";
    // sizeof counts the closing null, which is not part of the name: 24 bytes here, 23 sent.
    Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr));
    return reply && reply->present;
}

} // namespace

X11RawInput::X11RawInput(std::optional<std::string> displayName, QObject *parent)
    : QObject(parent), displayName_(std::move(displayName)) {}

X11RawInput::~X11RawInput() {
    close();
}

GlobalMonitoring X11RawInput::open() {
    if (connection_)
        return GlobalMonitoring::available;
    xcb_connection_t *c = xcb_connect(displayName_ ? displayName_->c_str() : nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that too has to be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return GlobalMonitoring::noX11;
    }
    // This data belongs to the connection's cache: it must not be freed, and it is gone after
    // xcb_disconnect.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_input_id);
    if (extension == nullptr || !extension->present || !hasGenericEvents(c)) {
        xcb_disconnect(c);
        return GlobalMonitoring::noXInput2;
    }
    // 2.1 and later deliver raw events also while another client holds a grab.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2) {
        xcb_disconnect(c);
        return GlobalMonitoring::noXInput2;
    }
    // Set only once every check has passed, so a failed open leaves isOpen false and can be tried
    // again.
    connection_ = c;
    opcode_ = extension->major_opcode;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    refreshMappings();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    readSoon();
    return GlobalMonitoring::available;
}

void X11RawInput::close() {
    if (!connection_)
        return;
    delete notifier_;
    notifier_ = nullptr;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    // Forgetting the selection matters: on a new connection the same interests would otherwise
    // look already selected and not be sent.
    selected_ = {};
    primaryHeld_ = false;
}

void X11RawInput::select(Interests interests) {
    if (!interests.any()) {
        close();
        return;
    }
    if (!connection_ || interests == selected_)
        return;
    std::uint32_t bits = 0;
    if (interests.motion)
        bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    // The button's state keeps moves told apart from drags.
    if (interests.buttons || interests.motion)
        bits |=
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    if (interests.escape)
        bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
    // The request wants the header followed directly by its mask words; the 1 in the header says
    // that one 32-bit word follows.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, bits};
    xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
    // Once the server has answered a request sent after it, the selection is in force: input
    // that follows is observed.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    selected_ = interests;
    readSoon();
}

// Runs at open and again on each mapping change. Each table is emptied before its request, so a
// failed reply leaves no stale entries: then no key counts as Escape, or isPrimary falls back to
// button 1.
void X11RawInput::refreshMappings() {
    xcb_connection_t *c = connection_;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    escapeKeys_.reset();
    Reply<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), std::uint8_t(count)), nullptr));
    if (keys && keys->keysyms_per_keycode > 0) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(keys.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(keys.get());
        for (int i = 0; i < count; ++i) {
            // Only the first symbol of each key is compared. With key codes from 8 and 7 symbols
            // per key, key code 9 is i = 1 and its symbol stands at 7.
            const int at = i * keys->keysyms_per_keycode;
            if (at < length && symbols[at] == kEscapeSymbol && first + i < 256)
                escapeKeys_.set(std::size_t(first + i));
        }
    }
    buttonMap_.clear();
    Reply<xcb_get_pointer_mapping_reply_t> buttons(
        xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr));
    if (buttons) {
        const std::uint8_t *map = xcb_get_pointer_mapping_map(buttons.get());
        buttonMap_.assign(map, map + xcb_get_pointer_mapping_map_length(buttons.get()));
    }
}

// The map's first entry is for button 1: with {3, 2, 1}, button 3 reads entry 2, which is 1, and
// is primary, while button 1 reads 3 and is not.
bool X11RawInput::isPrimary(std::uint32_t button) const {
    // Raw events carry the device's own button; the pointer mapping (a left-handed setup
    // swaps 1 and 3) says which one is the primary.
    if (button >= 1 && button <= buttonMap_.size())
        return buttonMap_[button - 1] == 1;
    return button == 1;
}

bool X11RawInput::focusIsOurs() {
    if (!ownsFocus)
        return false;
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // No answer counts as focus elsewhere, so the Escape is reported.
    return focus && ownsFocus(focus->focus);
}

void X11RawInput::readSoon() {
    // Events that arrived while a reply was awaited wait in the connection's queue, and the
    // socket no longer says so.
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11RawInput::flushMotion(bool &pending) {
    if (!pending)
        return;
    pending = false;
    if (moved)
        moved(primaryHeld_);
}

void X11RawInput::readEvents() {
    QPointer<X11RawInput> self(this);
    bool motionPending = false;
    while (self && connection_) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection_);
        if (event == nullptr)
            break;
        handle(event, motionPending);
        std::free(event);
    }
    // A null event means either an empty queue or a broken connection; only the error state tells
    // them apart.
    if (self && connection_ && xcb_connection_has_error(connection_)) {
        // The server has gone: nothing more will come.
        close();
        return;
    }
    if (self)
        flushMotion(motionPending);
}

void X11RawInput::handle(const void *raw, bool &motionPending) {
    const auto *event = static_cast<const xcb_generic_event_t *>(raw);
    // The top bit only marks an event made with SendEvent, so it is masked off before the type is
    // compared.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        refreshMappings();
        return;
    }
    if (type != XCB_GE_GENERIC)
        return;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(raw);
    if (generic->extension != opcode_)
        return;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
        if (selected_.motion)
            motionPending = true;
        return;
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const auto *button = static_cast<const xcb_input_raw_button_press_event_t *>(raw);
        if (!isPrimary(button->detail))
            return;
        const bool down = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
        // Moves before the button keep their place in front of it.
        QPointer<X11RawInput> self(this);
        flushMotion(motionPending);
        if (!self || !connection_)
            return;
        // Changed only after the flush, so moves before a press are still reported with false and
        // moves before a release with true.
        primaryHeld_ = down;
        if (selected_.buttons && primaryButton)
            primaryButton(down);
        return;
    }
    case XCB_INPUT_RAW_KEY_PRESS: {
        const auto *key = static_cast<const xcb_input_raw_key_press_event_t *>(raw);
        if (key->detail >= escapeKeys_.size() || !escapeKeys_.test(key->detail))
            return;
        QPointer<X11RawInput> self(this);
        flushMotion(motionPending);
        if (!self || !connection_)
            return;
        // focusIsOurs waits for a server reply, so it is asked last, only when an Escape could be
        // reported.
        if (selected_.escape && escape && !focusIsOurs())
            escape();
        return;
    }
    default:
        return;
    }
}

} // namespace overbrow
