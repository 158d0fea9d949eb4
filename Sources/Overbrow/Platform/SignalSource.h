#pragma once

// A signal of the process delivered as an event on the main thread, the way a dispatch signal
// source delivers it: while a source of a signal exists, the signal no longer takes its default
// action, and each arrival runs the handler of every source of that signal, in the order the
// sources were made. When the last source of a signal goes, the signal's earlier disposition
// comes back. All of the process's signal handling goes through these sources (one self-pipe,
// one reader), so listeners never replace one another. Make and destroy sources on the main
// thread.

#include <QObject>

#include <cstddef>
#include <functional>

namespace overbrow {

class SignalSource : public QObject {
    Q_OBJECT
public:
    SignalSource(int signalNumber, std::function<void()> handler, QObject *parent = nullptr);
    ~SignalSource() override;

    int signalNumber() const { return signalNumber_; }
    // False when the signal could not be caught (no pipe, or the system refused a handler);
    // such a source never runs its handler and the signal keeps its disposition.
    bool isActive() const { return active_; }

    // Puts the signal's default action back and sends the signal to this process again, so
    // that it ends the process as it would have without any source.
    static void raiseWithDefaultAction(int signalNumber);

    // How many active sources the signal has.
    static std::size_t sourcesOf(int signalNumber);

private:
    friend class SignalDispatcher;
    int signalNumber_;
    std::function<void()> handler_;
    bool active_ = false;
};

} // namespace overbrow
