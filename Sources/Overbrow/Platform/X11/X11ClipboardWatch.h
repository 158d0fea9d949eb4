#pragma once

// The X server's clipboard as seen from a connection of its own: who owns it (the XFixes
// extension reports every change of owner) and which formats the owner offers, asked of the
// owner without waiting for it. The question goes out, and the answer comes back later as an
// event on this thread's loop; an owner that does not answer in time is given up on, and a
// newer question replaces one that is still unanswered. Only the server itself is ever waited
// for, never another client.

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace overbrow {

class X11ClipboardWatch : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(std::optional<QStringList> targets)>;

    // The display named by $DISPLAY, or the given name.
    explicit X11ClipboardWatch(std::optional<std::string> displayName = std::nullopt,
                               QObject *parent = nullptr);
    ~X11ClipboardWatch() override;

    // Connects and starts watching; false without an X server or without XFixes.
    bool open();
    bool isOpen() const { return connection_ != nullptr; }
    // The clipboard's owner window (0 for none), as last reported.
    std::uint32_t owner() const { return owner_; }
    // Whether the window was made by the client behind the given connection.
    static bool madeBy(std::uint32_t window, xcb_connection_t *client);

    // Asks the owner for the names of its formats (its "TARGETS", as it names them). `answer`
    // runs later on this thread, with the names, or with none when the clipboard has no owner,
    // the owner refused, the connection is lost or no answer came within `timeoutMs`. A
    // question still open is dropped, and its answer never runs.
    void requestTargets(Answer answer);
    static constexpr int timeoutMs = 2000;

signals:
    // Emitted after the clipboard got another owner or lost its owner, with the new owner
    // window (0 for none).
    void ownerChanged(std::uint32_t owner);

private:
    void readEvents();
    void handle(const void *event);
    void finish(std::optional<QStringList> targets);
    void dropRequest();
    QStringList atomNames(const std::uint32_t *atoms, int count);
    void close();

    std::optional<std::string> displayName_;
    xcb_connection_t *connection_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *timeout_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint8_t fixesEvent_ = 0;
    std::uint32_t clipboard_ = 0;
    std::uint32_t targets_ = 0;
    std::uint32_t property_ = 0;
    std::uint32_t owner_ = 0;
    // The window the open question's answer is sent to; a window of its own per question,
    // so that a late answer to a dropped one is told apart.
    std::uint32_t requestor_ = 0;
    Answer answer_;
};

} // namespace overbrow
