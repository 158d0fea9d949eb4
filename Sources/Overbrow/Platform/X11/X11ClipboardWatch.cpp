/*
 * Watches the X clipboard's owner and asks it for its formats without blocking on it. Opening
 * makes a private connection whose socket notifier drives the event reading; each event either
 * updates the owner and emits the change, or answers the open question. A question is a throwaway
 * window, a stored callback and a running timer, at most one at a time. Reply, refusal, time-out
 * and lost connection all end it through the same step, which clears that state before it runs the
 * callback.
 */
#include "Overbrow/Platform/X11/X11ClipboardWatch.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace overbrow {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t intern(xcb_connection_t *c, std::string_view name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The longest list of formats taken from an owner, in atoms.
constexpr std::uint32_t kMostTargets = 1024;

} // namespace

X11ClipboardWatch::X11ClipboardWatch(std::optional<std::string> displayName, QObject *parent)
    : QObject(parent), displayName_(std::move(displayName)) {
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

X11ClipboardWatch::~X11ClipboardWatch() {
    // Cleared first so that no callback can run into an owner that is being torn down; the
    // question simply ends unanswered.
    answer_ = {};
    close();
}

bool X11ClipboardWatch::open() {
    if (connection_)
        return true;
    xcb_connection_t *c = xcb_connect(displayName_ ? displayName_->c_str() : nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for and the
    // object still released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // XFixes expects a client to announce its version before any other request to the extension,
    // so this comes before the selection is watched.
    Reply<xcb_xfixes_query_version_reply_t> version(
        fixes && fixes->present
            ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr)
            : nullptr);
    if (!version) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    // The server assigns each extension its event numbers at run time, so the code to compare with
    // is the extension's base plus the event's offset.
    fixesEvent_ = std::uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    clipboard_ = intern(c, "CLIPBOARD");
    targets_ = intern(c, "TARGETS");
    property_ = intern(c, "OVERBROW_CLIPBOARD_TARGETS");
    xcb_xfixes_select_selection_input(c, root_, clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked only after subscribing: a change of owner from then on arrives as an event, so none
    // can slip in between unnoticed.
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
    owner_ = owner ? owner->owner : 0;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Events that came with the replies above wait in the connection's queue.
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
    return true;
}

void X11ClipboardWatch::close() {
    if (!connection_)
        return;
    // The notifier goes before the disconnect, which closes the descriptor it watches.
    delete notifier_;
    notifier_ = nullptr;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    // The window died with the connection, so a later dropRequest() must not try to destroy it. A
    // stored answer is left for the caller to finish or clear.
    requestor_ = 0;
}

bool X11ClipboardWatch::madeBy(std::uint32_t window, xcb_connection_t *client) {
    if (window == 0 || client == nullptr)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(client);
    // The server gives each client a range of ids: with base 0x02600000 and mask 0x001fffff,
    // window 0x02600007 without its mask bits is 0x02600000, a match.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void X11ClipboardWatch::requestTargets(Answer answer) {
    dropRequest();
    if (!connection_) {
        // Queued so that the callback does not run before this call has returned, just as with an
        // open connection.
        QMetaObject::invokeMethod(
            this, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // Without an owner the server itself answers at once that nothing was converted.
    requestor_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, requestor_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(connection_, requestor_, clipboard_, targets_, property_,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    answer_ = std::move(answer);
    timeout_->start(timeoutMs);
}

void X11ClipboardWatch::dropRequest() {
    timeout_->stop();
    answer_ = {};
    if (connection_ && requestor_ != 0) {
        // An answer that comes later goes to a window that is gone; the owner, not this
        // connection, hears of it.
        xcb_destroy_window(connection_, requestor_);
        xcb_flush(connection_);
    }
    requestor_ = 0;
}

void X11ClipboardWatch::finish(std::optional<QStringList> targets) {
    // Moved out before the cleanup, which empties answer_. The callback comes last because it may
    // ask a new question, whose state must not be wiped, or delete this object.
    Answer answer = std::move(answer_);
    dropRequest();
    if (answer)
        answer(std::move(targets));
}

void X11ClipboardWatch::readEvents() {
    // Slots and callbacks run from handle() may delete this object or lose the connection, so both
    // are checked again on every round.
    QPointer<X11ClipboardWatch> self(this);
    while (self && connection_) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection_);
        if (event == nullptr)
            break;
        handle(event);
        std::free(event);
    }
    if (self && connection_ && xcb_connection_has_error(connection_)) {
        // The server has gone: nothing more will come, and an open question has no answer.
        close();
        // With the connection already closed, the callback finds isOpen() false; without an open
        // question this does nothing more.
        finish(std::nullopt);
    }
}

void X11ClipboardWatch::handle(const void *raw) {
    const auto *event = static_cast<const xcb_generic_event_t *>(raw);
    // The top bit marks events sent by another client, as a selection owner's reply is: 0x9f
    // becomes 0x1f (31), SelectionNotify. Unmasked, those replies would never match.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == fixesEvent_) {
        const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(raw);
        if (notify->selection != clipboard_)
            return;
        // Stored before the signal, so that a slot calling owner() gets the new window.
        owner_ = notify->owner;
        emit ownerChanged(owner_);
        return;
    }
    if (type != XCB_SELECTION_NOTIFY)
        return;
    const auto *notify = static_cast<const xcb_selection_notify_event_t *>(raw);
    if (requestor_ == 0 || notify->requestor != requestor_ || notify->selection != clipboard_ ||
        notify->target != targets_)
        return;
    if (notify->property == XCB_ATOM_NONE) {
        finish(std::nullopt);
        return;
    }
    // The property is on a window of this connection: the server answers, not the owner.
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 1, requestor_, notify->property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMostTargets),
                               nullptr));
    // A list of atoms comes in 32-bit items; anything else (an incremental transfer among
    // them) is no list of formats.
    if (!property || property->format != 32) {
        finish(std::nullopt);
        return;
    }
    const auto *atoms = static_cast<const std::uint32_t *>(xcb_get_property_value(property.get()));
    // The length is in bytes and an atom takes four: 20 bytes are 5 atoms. They lie inside the
    // reply, which must outlive the lookup.
    const int count = xcb_get_property_value_length(property.get()) / 4;
    finish(atomNames(atoms, count));
}

// Sends all the requests before reading the first reply, so the wait is about one round trip
// instead of one per atom. An atom whose name cannot be fetched is skipped, so the list may be
// shorter than the count.
QStringList X11ClipboardWatch::atomNames(const std::uint32_t *atoms, int count) {
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_atom_name(connection_, atoms[i]));
    QStringList names;
    for (const xcb_get_atom_name_cookie_t &cookie : cookies) {
        Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection_, cookie, nullptr));
        if (!reply)
            continue;
        names.append(QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                         xcb_get_atom_name_name_length(reply.get())));
    }
    return names;
}

} // namespace overbrow
