#pragma once

#include "Overbrow/Foundation/ChildProcess.h"
#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace overbrow {

// This Mac's sessions as one reading found them, and whether the tool's active profile is in
// remote mode.
struct TarnwickSessionReading {
    QList<TarnwickObservedSession> sessions;
    bool remote = false;
};

// The outside operations of the agent connector, each replaceable (tests put stand-ins here).
// `standard()` gives the application's.
struct TarnwickAgentIO {
    using Launch = std::function<std::expected<std::unique_ptr<ChildProcess>, QString>(
        const LaunchRequest &request)>;
    using Run = std::function<QCoro::Task<TarnwickCommandResult>(
        QString executable, QStringList arguments, Environment environment, double timeout)>;

    QString home;
    QString workingDirectory;
    Environment environment;
    // The product's command-line tool, or nothing. Blocks; the service calls it off the GUI
    // thread.
    std::function<std::optional<QString>()> tarnwick;
    // A program along a ":"-separated search path.
    std::function<std::optional<QString>(const QString &name, const QString &path)> executable;
    // A bounded run that never throws.
    Run run;
    Launch launch;
    std::function<QCoro::Task<bool>()> viewerIsUp;
    // Blocks; the service calls it off the GUI thread.
    std::function<TarnwickSessionReading(const QString &home, const Environment &environment)>
        sessions;
    TarnwickViewerClient viewer;

    static TarnwickAgentIO standard();
};

} // namespace overbrow
