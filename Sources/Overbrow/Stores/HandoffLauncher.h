#pragma once

// The seam between the compose store and the process of a handoff launch, and its one real
// conformer, which runs the command through the application's child runner.

#include "Overbrow/Stores/HandoffLaunch.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <stop_token>

namespace overbrow {

class HandoffAgentLaunching {
public:
    // The exit status and the tail of standard error.
    using ExitHandler = std::function<void(int status, QString standardErrorTail)>;
    virtual ~HandoffAgentLaunching() = default;
    // Starts the command; the error says why it could not start, and the handler is then never
    // called. Otherwise the handler runs exactly once, later, on the GUI thread. A stop
    // requested through `stop` ends the child (the termination request, then SIGKILL).
    virtual std::expected<void, QString> run(const HandoffLaunch::Command &command,
                                             std::stop_token stop, ExitHandler onExit) = 0;
};

class ProcessHandoffLauncher : public QObject, public HandoffAgentLaunching {
    Q_OBJECT
public:
    // How much of standard error is kept.
    static constexpr qsizetype tailCharacters = 2000;
    explicit ProcessHandoffLauncher(QObject *parent = nullptr);

    // Standard input and output on the null device, standard error read to its end and its
    // tail kept, no deadline.
    std::expected<void, QString> run(const HandoffLaunch::Command &command, std::stop_token stop,
                                     ExitHandler onExit) override;

    // UTF-8 with faults replaced; of a longer text its last 2000 characters.
    static QString stderrTail(const QByteArray &bytes);
};

} // namespace overbrow
