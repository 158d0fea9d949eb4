#pragma once

// The client of the outside dictation app Hex, driven only through its command-line tool
// `hex` (one child process per command): where the tool is, the runner of its commands, the
// reader of its status report, and the fixed argument lists the system sends.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace overbrow::Hex {

// How one command ended: the termination status (-1 when the child could not be started) and
// what it wrote, as UTF-8 (empty when the bytes are not UTF-8).
struct Result {
    int status = -1;
    QString output;
    QString error;
    bool operator==(const Result &) const = default;
};

// What the status report says.
struct State {
    QString version;
    bool microphoneReady = false;
    bool accessibilityReady = false;
    bool modelReady = false;
    bool operator==(const State &) const = default;

    // The standard output of `status --json`; none when it is not a report this system
    // understands.
    static std::optional<State> fromJSON(const QString &text);
};

using Runner = std::function<QCoro::Task<Result>(QString executable, QStringList arguments)>;
using Launcher = std::function<QCoro::Task<>()>;

// The runner of every Hex, Claude Code and Codex command and the launcher of Hex, replaceable
// as a whole (callers take them as arguments).
extern Runner run;
extern Launcher openInBackground;
// The places the tool is looked for, in order; a seam for tests.
extern std::function<QStringList()> candidates;

// The process runner: no shell, no search, the tool's environment, standard input from the
// null device, both pipes drained. No time limit, but it stops reading once the child has
// exited and a short grace has passed, so that a process the child left behind holding the
// pipes cannot keep its caller waiting.
QCoro::Task<Result> processRun(QString executable, QStringList arguments);
// The standard places: the app bundle's tool, then the user's, Homebrew's and ~/.local/bin.
QStringList standardCandidates(const QString &home);
// The first candidate that is an executable file; looked up afresh at every call, never on
// PATH.
std::optional<QString> toolPath();
// Where "Get Hex" leads.
QUrl websiteURL();

QStringList statusArguments();
QStringList dictationStartArguments();
QStringList dictationStopArguments();
QStringList dictationCancelArguments();
QStringList windowShowArguments();

} // namespace overbrow::Hex
