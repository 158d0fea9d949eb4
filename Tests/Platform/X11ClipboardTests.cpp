/*
 * Checks that the formats of another program's clipboard copy can be read without blocking on that
 * program. A second X client, served on its own thread, takes the CLIPBOARD selection and counts
 * the requests it gets; its replies wait for a call queued on Qt's event loop, or never come. The
 * fixture notes the change count first, so each test can tell the new copy from whatever was there
 * before. The tests then poll the status provider until the expected formats appear or the reader
 * has finished without them.
 */
#include "Overbrow/Awareness/WingSurfaces.h"
#include "Overbrow/Platform/PasteboardReader.h"

#include "Support/Wait.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace overbrow;
using testsupport::waitUntil;

namespace {

// Passing 0 for only-if-exists makes the server create a missing atom, so XCB_ATOM_NONE comes back
// only when the request itself failed. The reply is allocated by xcb and is the caller's to free;
// freeing null is harmless.
xcb_atom_t intern(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Another X client that takes the clipboard and offers plain text. It counts the questions
// for its formats and answers each only after the application's event loop has run since
// the question came (or never): a reader that waits for the answer on that loop's thread is
// not answered while it waits.
class ClipboardOwner {
public:
    enum class Answers { afterTheLoopRan, never };

    ClipboardOwner(const char *display, Answers answers) : answers_(answers) {
        // xcb_connect returns a connection object even on failure, so the error has to be asked
        // for, and the destructor disconnects in either case.
        c_ = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // A window that is never mapped, there only because a selection must belong to one. An
        // input-only window must have depth and border width 0.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = intern(c_, "CLIPBOARD");
        targets_ = intern(c_, "TARGETS");
        text_ = intern(c_, "UTF8_STRING");
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        // Taking a selection has no reply of its own. Asking for the owner confirms it and also
        // makes sure the server has handled the request before the constructor returns.
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
        owns_ = owner && owner->owner == window_;
        std::free(owner);
        if (!owns_ || ::pipe(wake_) != 0)
            return;
        // Started last, because serve() uses the connection, atoms and pipe set up above.
        thread_ = std::thread([this] { serve(); });
    }

    ~ClipboardOwner() {
        if (thread_.joinable()) {
            // The flag goes up before the wake-up, so the thread, which sleeps in poll() without a
            // timeout, finds it set when it returns. The join comes before the pipe and the
            // connection are closed, as the thread uses both.
            state_->stop = true;
            wake();
            thread_.join();
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
        xcb_disconnect(c_);
    }

    bool ready() const { return owns_; }
    int questions() const { return state_->questions.load(); }

private:
    // Held through a shared pointer, because a call queued on the event loop can run after the
    // owner is destroyed and still needs these flags.
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<int> questions{0};
        std::atomic<bool> loopRan{false};
    };

    void wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }

    void serve() {
        std::vector<xcb_selection_request_event_t> held;
        while (!state_->stop) {
            // Sleeps without a timeout until the X server sends something or wake() writes to the
            // pipe.
            pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents & POLLIN) {
                // One read may swallow several wake-ups; nothing is lost, since the flags and not
                // the bytes say what happened.
                char drained[16];
                [[maybe_unused]] const ssize_t n = ::read(wake_[0], drained, sizeof drained);
            }
            // Empties the whole queue: xcb may have read several events from the socket at once,
            // and poll() would not report those again.
            while (xcb_generic_event_t *event = xcb_poll_for_event(c_)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                    ++state_->questions;
                    // Copied, because the event is freed below while the request may wait for many
                    // rounds.
                    held.push_back(*reinterpret_cast<xcb_selection_request_event_t *>(event));
                    if (answers_ == Answers::afterTheLoopRan) {
                        // Cleared before the call is queued. The other way round, a quick event
                        // loop could set the flag first and have it wiped, and the request would
                        // stay unanswered.
                        state_->loopRan = false;
                        QMetaObject::invokeMethod(
                            qApp,
                            [state = state_, this] {
                                state->loopRan = true;
                                // After a stop the owner may be gone, so only the shared state may
                                // be touched. The tests destroy the owner on the thread that runs
                                // this call, so the flag cannot change between the check and
                                // wake().
                                if (!state->stop)
                                    wake();
                            },
                            Qt::QueuedConnection);
                    }
                }
                std::free(event);
            }
            // With Answers::never nothing sets loopRan, so the requests stay held until the thread
            // ends.
            if (state_->loopRan && !held.empty()) {
                for (const auto &request : held)
                    answer(request);
                held.clear();
            }
        }
    }

    // Replies to a request for TARGETS with the two atoms on offer, and refuses any other target
    // by naming no property, so the text itself is never handed over. The property is written
    // before the notification, because the requestor reads it once notified.
    void answer(const xcb_selection_request_event_t &request) {
        xcb_atom_t property = request.property;
        if (request.target == targets_) {
            const xcb_atom_t offered[] = {targets_, text_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, 2, offered);
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&notify));
        // xcb buffers requests; without the flush the reply could stay in this process while the
        // thread sleeps in poll().
        xcb_flush(c_);
    }

    Answers answers_;
    xcb_connection_t *c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, text_ = 0;
    bool owns_ = false;
    int wake_[2] = {-1, -1};
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

class X11Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no ClipboardOwner is made
        // without an X server.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no Xvfb here";
        // Made before the other program takes the clipboard, so that it sees it do so.
        before = PasteboardReader::shared().changeCount();
    }
    std::optional<ClipboardStatus> status() { return provider.currentStatus(); }

    const char *display = std::getenv("DISPLAY");
    qint64 before = 0;
    PasteboardStatusProvider provider;
};

} // namespace

// The wing reads the formats of another program's copy without waiting for that program:
// the program answers only once the loop has run, and it is asked once for its copy however
// often the wing looks.
TEST_F(X11Clipboard, AnotherProgramsFormatsAreReadOnceWithoutWaitingForIt) {
    ClipboardOwner owner(display, ClipboardOwner::Answers::afterTheLoopRan);
    ASSERT_TRUE(owner.ready());
    // The list must match exactly: one text kind, with nothing added for the TARGETS atom that the
    // owner also offers.
    ASSERT_TRUE(waitUntil([&] {
        const auto now = status();
        return now && now->changeCount > before &&
               now->kinds == QStringList{QStringLiteral("public.utf8-plain-text")};
    }));
    // Looks again with the event loop running in between, so that a repeated request would have
    // its chance to go out and be counted.
    for (int tick = 0; tick < 5; ++tick) {
        status();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(owner.questions(), 1);
}

// A program that never answers is asked once and given up on; every look meanwhile finds
// the formats unknown at once.
TEST_F(X11Clipboard, AProgramThatNeverAnswersHoldsNothingUp) {
    ClipboardOwner owner(display, ClipboardOwner::Answers::never);
    ASSERT_TRUE(owner.ready());
    PasteboardReader &reader = PasteboardReader::shared();
    // Waits for the change to be noticed first, so that the empty list below belongs to this
    // owner's copy.
    ASSERT_TRUE(waitUntil([&] { return reader.changeCount() > before; }));
    EXPECT_TRUE(status()->kinds.isEmpty());
    // Looking must go on returning while the answer is outstanding; formatsRead() turning true
    // marks the end of the attempt, after which the kinds are still empty.
    ASSERT_TRUE(waitUntil([&] {
        status();
        return reader.formatsRead();
    }));
    EXPECT_TRUE(status()->kinds.isEmpty());
    EXPECT_EQ(owner.questions(), 1);
}

// The application's own copy is read at hand.
TEST_F(X11Clipboard, TheApplicationsOwnCopyIsReadAtHand) {
    QGuiApplication::clipboard()->setText(QStringLiteral("copied here"));
    ASSERT_TRUE(waitUntil([&] {
        const auto now = status();
        return now && now->changeCount > before &&
               now->kinds.contains(QStringLiteral("public.utf8-plain-text"));
    }));
}
